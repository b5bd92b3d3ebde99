/*
 * Builds the JSON objects that --json prints for each file found, stored, skipped or failed and
 * for the closing summary, and turns each object into one line. FileObject holds the fields that
 * every file object shares; FoundObject, ResultObject and LeftOutObject start from it and add the
 * fields of their status. JsonLine serializes an object and adds the extra escaping on top of what
 * QJsonDocument does.
 */
#include "json_lines.h"

#include <QJsonDocument>
#include <optional>

#include "download_archive.h"
#include "file_origin.h"
#include "picture_size.h"

namespace zamuro::cli {

namespace {

// Characters QJsonDocument writes as they are but that act on, or
// disguise text in, a terminal.
bool NeedsEscape(char32_t c) {
    // DEL, the C1 controls U+0080 to U+009F, and the Unicode bidirectional marks, embeddings,
    // overrides and isolates.
    return c == 0x7f || (c >= 0x80 && c <= 0x9f) || c == 0x061c || c == 0x200e || c == 0x200f ||
           (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

// The reasons of a left-out file in English: the archive's is said in
// Japanese to the window and the terminal.
QString EnglishReason(const QString& reason) {
    // Only the exact archive reason is translated; every other reason passes through unchanged.
    return reason == kArchivedReason ? QStringLiteral("already in the archive") : reason;
}

}  // namespace

QByteArray JsonLine(const QJsonObject& object) {
    const QString text = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    QString out;
    out.reserve(text.size() + 1);
    // These characters stand only inside strings, where \uXXXX means them.
    for (const QChar c : text) {
        if (NeedsEscape(c.unicode())) {
            out += QStringLiteral("\\u%1").arg(uint(c.unicode()), 4, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    out += u'\n';
    return out.toUtf8();
}

QJsonObject FileObject(const PlannedFile& file, const QString& status) {
    QJsonObject object{{QStringLiteral("type"), QStringLiteral("file")},
                       {QStringLiteral("reference"), file.reference},
                       {QStringLiteral("address"), file.fetchAddress},
                       {QStringLiteral("status"), status}};
    // A saved page scanned without --base has no address.
    if (!file.page.isEmpty()) {
        object.insert(QStringLiteral("page"), file.page);
    }
    if (const QString origin = FileOriginName(file.origin); !origin.isEmpty()) {
        object.insert(QStringLiteral("origin"), origin);
    }
    return object;
}

QJsonObject FoundObject(const PageFile& file, const QString& page) {
    PlannedFile planned;
    planned.reference = file.reference;
    planned.fetchAddress = file.address;
    planned.origin = file.origin;
    planned.page = page;
    return FileObject(planned, QStringLiteral("found"));
}

QJsonObject ResultObject(const FileResult& result) {
    // Indexed by the status's integer value, so the order must be stored, skipped, failed as the
    // values 0, 1 and 2.
    static const QString kStatus[] = {QStringLiteral("stored"), QStringLiteral("skipped"),
                                      QStringLiteral("failed")};
    QJsonObject object = FileObject(*result.file, kStatus[int(result.status)]);
    if (!result.path.isEmpty()) {
        object.insert(QStringLiteral("path"), result.path);
    }
    // Skipped and failed results carry a reason and stop here; bytes, hash and picture size are
    // added only for stored files.
    if (result.status != FileResult::Status::Stored) {
        object.insert(QStringLiteral("reason"), EnglishReason(result.reason));
        return object;
    }
    object.insert(QStringLiteral("bytes"), result.bytes);
    if (!result.sha256.isEmpty()) {
        object.insert(QStringLiteral("sha256"), QString::fromLatin1(result.sha256));
    }
    // The header only: a picture's size without decoding it.
    if (const std::optional<QSize> size = ReadPictureFileSize(result.path)) {
        object.insert(QStringLiteral("width"), size->width());
        object.insert(QStringLiteral("height"), size->height());
    }
    return object;
}

QJsonObject LeftOutObject(const PlannedFile& file, const QString& reason) {
    QJsonObject object = FileObject(file, QStringLiteral("skipped"));
    object.insert(QStringLiteral("reason"), EnglishReason(reason));
    return object;
}

QJsonObject SummaryObject(const JsonTotals& totals, int exitStatus) {
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("summary")},
                       {QStringLiteral("version"), kJsonVersion},
                       {QStringLiteral("pages"), totals.pages},
                       {QStringLiteral("stored"), totals.stored},
                       {QStringLiteral("skipped"), totals.skipped},
                       {QStringLiteral("failed"), totals.failed},
                       {QStringLiteral("bytes"), totals.bytes},
                       {QStringLiteral("exit"), exitStatus}};
}

}  // namespace zamuro::cli
