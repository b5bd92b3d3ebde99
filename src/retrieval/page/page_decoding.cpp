#include "page_decoding.h"

#include <uchardet.h>

#include <QLatin1StringView>
#include <QStringDecoder>
#include <memory>

namespace zamuro {
namespace {

// Browsers look for a <meta> charset within the first 1024 bytes; pages in the
// wild put it a little later now and then, so look a bit further.
constexpr qsizetype kMetaWindow = 4096;
// Enough text for the detector to be sure, without reading a huge page whole.
constexpr qsizetype kDetectorWindow = 256 * 1024;

// Markup names are ASCII: a Latin-1 view compares them in any letter case.
qsizetype IndexOfNoCase(QByteArrayView hay, QByteArrayView needle, qsizetype from) {
    return QLatin1StringView(hay).indexOf(QLatin1StringView(needle), from, Qt::CaseInsensitive);
}

constexpr bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// The charset value that starts at `from` ("charset" already matched):
// optional blanks, "=", optional quote, then the name.
QByteArray CharsetValueAt(QByteArrayView text, qsizetype from) {
    qsizetype i = from;
    while (i < text.size() && IsSpace(text[i])) {
        ++i;
    }
    if (i >= text.size() || text[i] != '=') {
        return {};
    }
    ++i;
    while (i < text.size() && IsSpace(text[i])) {
        ++i;
    }
    if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
        ++i;
    }
    const qsizetype start = i;
    while (i < text.size()) {
        const char c = text[i];
        if (IsSpace(c) || c == '"' || c == '\'' || c == ';' || c == '>' || c == '/' || c == ',') {
            break;
        }
        ++i;
    }
    return text.sliced(start, i - start).toByteArray();
}

QByteArray CharsetFromMeta(QByteArrayView bytes) {
    const QByteArrayView head = bytes.first(std::min(bytes.size(), kMetaWindow));
    qsizetype pos = 0;
    while ((pos = IndexOfNoCase(head, "<meta", pos)) >= 0) {
        qsizetype end = head.indexOf('>', pos);
        if (end < 0) {
            end = head.size();
        }
        const QByteArrayView tag = head.sliced(pos, end - pos);
        // Covers both <meta charset=...> and the charset inside
        // <meta http-equiv="Content-Type" content="text/html; charset=...">.
        const qsizetype at = IndexOfNoCase(tag, "charset", 0);
        if (at >= 0) {
            QByteArray name = CharsetValueAt(tag, at + 7);
            if (!name.isEmpty()) {
                return name;
            }
        }
        pos = end;
    }
    return {};
}

QByteArray CharsetFromBom(QByteArrayView bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        return "UTF-8";
    }
    if (bytes.startsWith("\xFF\xFE")) {
        return "UTF-16LE";
    }
    if (bytes.startsWith("\xFE\xFF")) {
        return "UTF-16BE";
    }
    return {};
}

QByteArray CharsetFromDetector(QByteArrayView bytes) {
    const std::unique_ptr<std::remove_pointer_t<uchardet_t>, void (*)(uchardet_t)> detector(
        uchardet_new(), uchardet_delete);
    const QByteArrayView sample = bytes.first(std::min(bytes.size(), kDetectorWindow));
    if (uchardet_handle_data(detector.get(), sample.data(), size_t(sample.size())) != 0) {
        return {};
    }
    uchardet_data_end(detector.get());
    QByteArray name = uchardet_get_charset(detector.get());
    // Plain ASCII is read the same way by UTF-8, which also copes with a stray
    // non-ASCII byte after the detector's sample.
    if (name.compare("ASCII", Qt::CaseInsensitive) == 0) {
        return {};
    }
    return name;
}

bool IsKnownCharset(const QByteArray& name) {
    return !name.isEmpty() && QStringDecoder(name.constData()).isValid();
}

// A page that names a UTF-16 charset in its ASCII-readable <meta> is not UTF-16.
QByteArray FixMetaCharset(QByteArray name) {
    if (name.toLower().startsWith("utf-16")) {
        return "UTF-8";
    }
    return name;
}

// Qt's UTF-16 decoders pass an unpaired surrogate through; such text is not
// well-formed, so each becomes U+FFFD like any other invalid sequence.
void ReplaceUnpairedSurrogates(QString& text) {
    const qsizetype n = text.size();
    const QChar* units = text.constData();
    qsizetype i = 0;
    while (i < n && !units[i].isSurrogate()) {
        ++i;
    }
    if (i == n) {
        return;
    }
    QChar* out = text.data();
    for (; i < n; ++i) {
        const char16_t c = out[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(out[i + 1].unicode())) {
            ++i;
        } else if (QChar::isSurrogate(c)) {
            out[i] = QChar::ReplacementCharacter;
        }
    }
}

}  // namespace

QByteArray CharsetFromContentType(QByteArrayView contentType) {
    const qsizetype at = IndexOfNoCase(contentType, "charset", 0);
    if (at < 0) {
        return {};
    }
    return CharsetValueAt(contentType, at + 7);
}

QByteArray DetectPageCharset(QByteArrayView bytes, QByteArrayView headerCharset) {
    const QByteArray header = headerCharset.toByteArray().trimmed();
    if (IsKnownCharset(header)) {
        return header;
    }
    if (QByteArray bom = CharsetFromBom(bytes); !bom.isEmpty()) {
        return bom;
    }
    if (QByteArray meta = FixMetaCharset(CharsetFromMeta(bytes)); IsKnownCharset(meta)) {
        return meta;
    }
    if (QByteArray detected = CharsetFromDetector(bytes); IsKnownCharset(detected)) {
        return detected;
    }
    return "UTF-8";
}

std::optional<QString> DecodeTextAs(QByteArrayView bytes, QByteArrayView charset) {
    const QByteArray name = charset.toByteArray();
    QStringDecoder decoder(name.constData());
    if (!decoder.isValid()) {
        return std::nullopt;
    }
    return decoder.decode(bytes);
}

QString DecodePageText(QByteArrayView bytes, QByteArrayView headerCharset) {
    const QByteArray charset = DetectPageCharset(bytes, headerCharset);
    if (std::optional<QString> text = DecodeTextAs(bytes, charset)) {
        ReplaceUnpairedSurrogates(*text);
        return *std::move(text);
    }
    return QString::fromUtf8(bytes);
}

}  // namespace zamuro
