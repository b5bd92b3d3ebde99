/*
 * Expands a folder template segment by segment into a "/"-joined path of sanitized folder names,
 * and pulls a page's title out of its HTML. Fields are substituted first and SafeName runs on the
 * result, so a host, title or date containing "/" can never add a level.
 */
#include "folder_template.h"

#include <QRegularExpression>
#include <QUrl>

#include "html_text.h"

namespace zamuro {

namespace {

// Longer names are refused by some file systems (255 bytes).
constexpr qsizetype kMaxNameLength = 100;

QString SafeName(const QString& text) {
    QString name;
    name.reserve(text.size());
    for (const QChar c : text) {
        // Path separators, characters Windows refuses in names, and control or format characters
        // each become "_"; simplified() then folds runs of blanks to one space and trims both
        // ends.
        const bool unsafe = c == u'/' || c == u'\\' || c.category() == QChar::Other_Control ||
                            c.category() == QChar::Other_Format || c == u':' || c == u'*' ||
                            c == u'?' || c == u'"' || c == u'<' || c == u'>' || c == u'|';
        name += unsafe ? QChar(u'_') : c;
    }
    name = name.simplified();
    if (name.size() > kMaxNameLength) {
        // A cut at 100 units can split a surrogate pair; the lone high surrogate is dropped, and
        // trimming removes a space left at the cut.
        name.truncate(kMaxNameLength);
        if (name.back().isHighSurrogate()) {
            name.chop(1);
        }
        name = name.trimmed();
    }
    // Leading dots would hide the folder or climb out of the download folder.
    while (name.startsWith(u'.')) {
        // Each leading dot becomes "_" in turn, so ".." ends as "__".
        name[0] = u'_';
    }
    return name.isEmpty() ? QStringLiteral("_") : name;
}

QString LastSegment(const QUrl& url) {
    const QStringList segments = url.path().split(u'/', Qt::SkipEmptyParts);
    return segments.isEmpty() ? url.host() : segments.back();
}

}  // namespace

QString ExpandFolderTemplate(const QString& folderTemplate, const QString& pageAddress,
                             const QString& pageTitle, const QDate& date) {
    const QUrl url(pageAddress);
    const QString host = url.host();
    const QString page = pageTitle.trimmed().isEmpty() ? LastSegment(url) : pageTitle;
    const QString day = date.toString(QStringLiteral("yyyy-MM-dd"));
    QStringList folders;
    for (const QString& part : folderTemplate.split(u'/', Qt::SkipEmptyParts)) {
        // One pass, so a title that reads "{date}" stays as written.
        static const QRegularExpression field(QStringLiteral("\\{(host|page|date)\\}"));
        QString out;
        qsizetype from = 0;
        for (auto it = field.globalMatch(part); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            // Text between matches is copied as written, each field is replaced by its value, and
            // the text after the last match is appended once the loop ends.
            out += part.mid(from, m.capturedStart() - from);
            const QString which = m.captured(1);
            out += which == u"host" ? host : which == u"page" ? page : day;
            from = m.capturedEnd();
        }
        out += part.mid(from);
        // A segment that expands to blanks only is dropped rather than becoming "_", so no blank
        // level appears.
        if (!out.trimmed().isEmpty()) {
            folders << SafeName(out);
        }
    }
    return folders.join(u'/');
}

QString PageTitle(QStringView page) {
    // Non-greedy and dot-matches-all: the first <title> element is taken even across lines, and
    // its inner text is decoded by HtmlText before blanks are folded.
    static const QRegularExpression title(
        QStringLiteral("<title\\b[^>]*>(.*?)</title\\s*>"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = title.match(page);
    if (!m.hasMatch()) {
        return {};
    }
    return HtmlText(m.captured(1)).simplified();
}

}  // namespace zamuro
