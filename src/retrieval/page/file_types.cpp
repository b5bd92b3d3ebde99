/*
 * Builds the set of file extensions a harvest keeps and reads the user's typed list of them.
 * Inside FileTypeSet every extension is upper case with a leading dot, the form Matches compares a
 * name's tail against. ReadTypeList holds the one grammar for typed lists and yields types without
 * the dot, which FromExtensions adds back. ParseTypeList and ParseTypeChoice wrap ReadTypeList;
 * ParseTypeChoice first tries the words classic and media.
 */
#include "file_types.h"

#include <QRegularExpression>
#include <algorithm>

#include "text_case.h"

namespace zamuro {
namespace {

const QStringList& ClassicExtensions() {
    // Built once, on the first call, and already in the upper-case dotted form Matches expects.
    static const QStringList list = {
        QStringLiteral(".JPG"), QStringLiteral(".JPEG"),  QStringLiteral(".PNG"),
        QStringLiteral(".SWF"), QStringLiteral(".MID"),   QStringLiteral(".RMI"),
        QStringLiteral(".JAR"), QStringLiteral(".CLASS"), QStringLiteral(".AVI"),
        QStringLiteral(".AU"),  QStringLiteral(".WAV"),   QStringLiteral(".TXT"),
        QStringLiteral(".GIF"),
    };
    return list;
}

const QStringList& MediaExtensions() {
    // The classic entries come first and the rest is appended after them. Order does not matter to
    // Matches, which stops at any hit.
    static const QStringList list = ClassicExtensions() + QStringList{
                                                              // pictures
                                                              QStringLiteral(".WEBP"),
                                                              QStringLiteral(".AVIF"),
                                                              QStringLiteral(".SVG"),
                                                              QStringLiteral(".BMP"),
                                                              QStringLiteral(".ICO"),
                                                              QStringLiteral(".TIF"),
                                                              QStringLiteral(".TIFF"),
                                                              QStringLiteral(".JFIF"),
                                                              QStringLiteral(".APNG"),
                                                              // video
                                                              QStringLiteral(".MP4"),
                                                              QStringLiteral(".M4V"),
                                                              QStringLiteral(".WEBM"),
                                                              QStringLiteral(".MOV"),
                                                              QStringLiteral(".MKV"),
                                                              QStringLiteral(".OGV"),
                                                              // audio
                                                              QStringLiteral(".MP3"),
                                                              QStringLiteral(".M4A"),
                                                              QStringLiteral(".AAC"),
                                                              QStringLiteral(".OGG"),
                                                              QStringLiteral(".OGA"),
                                                              QStringLiteral(".OPUS"),
                                                              QStringLiteral(".FLAC"),
                                                              QStringLiteral(".WEBA"),
                                                              // streams (HLS, DASH)
                                                              QStringLiteral(".M3U8"),
                                                              QStringLiteral(".MPD"),
                                                          };
    return list;
}

}  // namespace

FileTypeSet FileTypeSet::Classic() {
    FileTypeSet set;
    set.extensions_ = ClassicExtensions();
    return set;
}

FileTypeSet FileTypeSet::Media() {
    FileTypeSet set;
    set.extensions_ = MediaExtensions();
    return set;
}

FileTypeSet FileTypeSet::FromExtensions(const QStringList& extensions) {
    FileTypeSet set;
    for (const QString& given : extensions) {
        // Example: {" .jpg", "JPG", "."} gives just ".JPG". Blanks and one leading dot go, the
        // bare dot is skipped as empty, and the second JPG is a duplicate.
        QStringView ext = QStringView(given).trimmed();
        if (ext.startsWith(u'.')) {
            ext = ext.sliced(1);
        }
        if (ext.isEmpty()) {
            continue;
        }
        // Upper-cased the same way Matches upper-cases a name, so the stored and compared forms
        // agree.
        const QString upper = QLatin1Char('.') + UpperCaseOneForOne(ext);
        if (!set.extensions_.contains(upper)) {
            set.extensions_.append(upper);
        }
    }
    return set;
}

FileTypeSet FileTypeSet::ForChoice(TypeChoice choice, ReadingMode mode,
                                   const QStringList& customTypes) {
    switch (choice) {
        case TypeChoice::Classic:
            return Classic();
        case TypeChoice::Media:
            return Media();
        case TypeChoice::Custom:
            return FromExtensions(customTypes);
        case TypeChoice::ModeDefault:
            break;
    }
    // ModeDefault, and any value not listed, picks by mode: the whole page takes media and every
    // other mode takes classic. A Custom choice with no types gives an empty set, which matches no
    // name.
    return mode == ReadingMode::WholePage ? Media() : Classic();
}

bool FileTypeSet::Matches(QStringView name) const {
    // Upper-cased one for one, as the keyword scan compares; only the tail
    // that the longest extension can cover.
    qsizetype longest = 0;
    for (const QString& ext : extensions_) {
        longest = std::max(longest, ext.size());
    }
    // Example: with .JPG and .JPEG the longest is 5, so "photo.jpeg" is cut to ".jpeg",
    // upper-cased and found. A shorter name is taken whole. An empty set leaves longest at 0 and
    // matches nothing.
    const QString tail = UpperCaseOneForOne(name.last(std::min(name.size(), longest)));
    for (const QString& ext : extensions_) {
        if (tail.endsWith(ext)) {
            return true;
        }
    }
    return false;
}

TypeList ReadTypeList(QStringView text) {
    // A comma or semicolon with any blanks around it, or else a run of blanks, is one separator.
    // "jpg, .WEBP  mp4" splits into three entries, while "jpg,,png" or a leading comma leaves an
    // empty one.
    static const QRegularExpression kSeparator(QStringLiteral("\\s*[,;]\\s*|\\s+"));
    static const QRegularExpression kExtension(
        QStringLiteral("\\A[A-Za-z0-9_-]{1,%1}\\z").arg(kTypeListMaxLength));
    TypeList list;
    const QString trimmed = text.trimmed().toString();
    if (trimmed.isEmpty()) {
        list.error = QStringLiteral("the type list is empty");
        return list;
    }
    for (const QString& written : trimmed.split(kSeparator)) {
        const QString ext = written.startsWith(u'.') ? written.mid(1) : written;
        if (written.isEmpty()) {
            list.error = QStringLiteral("the type list \"%1\" has an empty entry").arg(trimmed);
        } else if (!kExtension.match(ext).hasMatch()) {
            list.error = QStringLiteral(
                             "\"%1\" is not a file extension (letters, digits, \"_\" or "
                             "\"-\", at most %2)")
                             .arg(written)
                             .arg(kTypeListMaxLength);
        }
        // The first bad entry ends the read with no types at all, never a partial list.
        if (!list.error.isEmpty()) {
            list.types.clear();
            return list;
        }
        // Upper-cased before the duplicate test, so "jpg JPG" keeps one entry.
        const QString upper = ext.toUpper();
        if (!list.types.contains(upper)) {
            list.types.append(upper);
        }
    }
    // Counted after duplicates are dropped, so repeated extensions do not count toward the limit.
    if (list.types.size() > kTypeListMaxCount) {
        list.error =
            QStringLiteral("the type list has more than %1 extensions").arg(kTypeListMaxCount);
        list.types.clear();
    }
    return list;
}

std::optional<QStringList> ParseTypeList(QStringView text) {
    TypeList list = ReadTypeList(text);
    if (!list.error.isEmpty()) {
        return std::nullopt;
    }
    // The error text is dropped; a caller that needs it uses ReadTypeList.
    return std::move(list.types);
}

ParsedTypes ParseTypeChoice(QStringView text) {
    ParsedTypes parsed;
    const QStringView trimmed = text.trimmed();
    // The two keywords match in any letter case. "classic, media" is not a keyword, so it is read
    // as a list of two extensions, CLASSIC and MEDIA.
    if (trimmed.compare(u"classic", Qt::CaseInsensitive) == 0) {
        parsed.choice = TypeChoice::Classic;
        return parsed;
    }
    if (trimmed.compare(u"media", Qt::CaseInsensitive) == 0) {
        parsed.choice = TypeChoice::Media;
        return parsed;
    }
    TypeList list = ReadTypeList(trimmed);
    if (!list.error.isEmpty()) {
        // Only an empty text gets the hint that names the keywords. On error, `choice` stays
        // ModeDefault and customTypes stays empty.
        parsed.error = trimmed.isEmpty()
                           ? list.error + QStringLiteral(
                                              "; give classic, media or extensions separated "
                                              "by commas")
                           : list.error;
        return parsed;
    }
    parsed.choice = TypeChoice::Custom;
    parsed.customTypes = std::move(list.types);
    return parsed;
}

}  // namespace zamuro
