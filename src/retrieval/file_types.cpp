/*
 * Decides which file names count as wanted files by their extension. A FileTypeSet holds
 * extensions as upper-cased text with a leading dot, taken from the classic list, the media list
 * or a user's list. Matches compares a name's tail with them after the same one-for-one
 * upper-casing the keyword scan uses. ParseTypeChoice reads what was typed (classic, media or a
 * comma list), and ForChoice turns that choice and the reading mode into a set.
 */
#include "file_types.h"

#include <algorithm>

#include "link_scanner.h"

namespace zamuro {
namespace {

const QStringList& ClassicExtensions() {
    // The list is built once on first call and returned by reference, so every caller shares it.
    // Entries are upper-case with a dot because Matches compares them with an upper-cased tail.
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
    // The media list begins with the classic one, so every classic type is also a media type.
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
                                                          };
    return list;
}

// An extension is a run of letters, digits and "_", "-", "+", possibly with
// inner dots ("tar.gz"); nothing that could name a path or a pattern.
bool IsExtension(QStringView ext) {
    // The caller strips one leading dot first, so "..png" still fails here, as do "tar." and
    // "a..b".
    if (ext.isEmpty() || ext.startsWith(u'.') || ext.endsWith(u'.') || ext.contains(u"..")) {
        return false;
    }
    for (const QChar c : ext) {
        // isLetterOrNumber also accepts non-ASCII letters and digits, not only ASCII.
        if (!c.isLetterOrNumber() && c != u'_' && c != u'-' && c != u'+' && c != u'.') {
            return false;
        }
    }
    return true;
}

}  // namespace

FileTypeSet FileTypeSet::Classic() {
    FileTypeSet set;
    // The set gets its own copy of the shared list, so later changes to one set do not reach
    // others.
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
        // Entries may have spaces and an optional dot. For example, {" png", ".PNG", "jpg"} gives
        // {".PNG", ".JPG"}, because duplicates are found after upper-casing.
        QStringView ext = QStringView(given).trimmed();
        if (ext.startsWith(u'.')) {
            ext = ext.sliced(1);
        }
        if (ext.isEmpty()) {
            continue;
        }
        const QString upper = QLatin1Char('.') + UpperCaseOneForOne(ext);
        if (!set.extensions_.contains(upper)) {
            set.extensions_.append(upper);
        }
    }
    return set;
}

// customTypes is read only for Custom.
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
    // With ModeDefault, whole-page reading gets the wider media list and every other mode gets the
    // classic one.
    return mode == ReadingMode::WholePage ? Media() : Classic();
}

bool FileTypeSet::Matches(QStringView name) const {
    // Upper-cased one for one, as the keyword scan compares; only the tail
    // that the longest extension can cover.
    qsizetype longest = 0;
    // An empty set gives longest 0, so the tail is empty and nothing matches.
    for (const QString& ext : extensions_) {
        longest = std::max(longest, ext.size());
    }
    // Names shorter than the longest extension are compared whole. Because each extension carries
    // its dot, "photo.jpeg" matches ".JPEG" while "filepng" does not match ".PNG".
    const QString tail = UpperCaseOneForOne(name.last(std::min(name.size(), longest)));
    for (const QString& ext : extensions_) {
        if (tail.endsWith(ext)) {
            return true;
        }
    }
    return false;
}

ParsedTypes ParseTypeChoice(QStringView text) {
    ParsedTypes parsed;
    const QStringView trimmed = text.trimmed();
    // The keywords are checked before the list, without regard to case, so " Media " selects the
    // media list.
    if (trimmed.compare(u"classic", Qt::CaseInsensitive) == 0) {
        parsed.choice = TypeChoice::Classic;
        return parsed;
    }
    if (trimmed.compare(u"media", Qt::CaseInsensitive) == 0) {
        parsed.choice = TypeChoice::Media;
        return parsed;
    }
    if (trimmed.isEmpty()) {
        // An empty text leaves the choice as ParsedTypes starts it and sets only the error.
        parsed.error = QStringLiteral(
            "the type list is empty; give classic, media or extensions separated by commas");
        return parsed;
    }
    // tokenize keeps empty parts, so "png,,jpg" or a trailing comma reaches IsExtension with an
    // empty entry and fails.
    for (QStringView item : trimmed.tokenize(u',')) {
        QStringView ext = item.trimmed();
        const QStringView written = ext;
        if (ext.startsWith(u'.')) {
            ext = ext.sliced(1);
        }
        if (!IsExtension(ext)) {
            // written is the entry before its dot is stripped, so "." gets the not-an-extension
            // message rather than the empty-entry one.
            parsed.error = written.isEmpty()
                               ? QStringLiteral("the type list \"%1\" has an empty entry")
                                     .arg(trimmed.toString())
                               : QStringLiteral(
                                     "\"%1\" is not a file extension (letters, digits, "
                                     "\"_\", \"-\" or \"+\")")
                                     .arg(written.toString());
            // On any bad entry, the entries read so far are dropped, so no partial list comes back
            // together with an error.
            parsed.customTypes.clear();
            return parsed;
        }
        // Duplicates are compared without regard to case and the first spelling is kept: "png,PNG"
        // gives ["png"].
        if (!parsed.customTypes.contains(ext.toString(), Qt::CaseInsensitive)) {
            parsed.customTypes.append(ext.toString());
        }
    }
    parsed.choice = TypeChoice::Custom;
    return parsed;
}

}  // namespace zamuro
