#include "local_names.h"

#include <QByteArray>
#include <QDir>

namespace zamuro {
namespace {

// InStr(pos, text, "/") with positions counted from 1; 0 when there is none.
qsizetype SlashAt(const QString& text, qsizetype pos) {
    return text.indexOf(u'/', pos - 1) + 1;
}

// The last "/" found by the scan loop of the local name:
// from `pos` on, while pos < length. Once a search finds nothing, every later
// one would find nothing too, so the loop can stop there.
qsizetype LastSlashFrom(const QString& text, qsizetype pos) {
    qsizetype last = 0;
    const qsizetype length = text.size();
    while (pos < length) {
        const qsizetype p = SlashAt(text, pos);
        if (p == 0) {
            break;
        }
        last = p;
        pos = p + 1;
    }
    return last;
}

// Length of the valid UTF-8 sequence at bytes[i] (overlong forms, surrogates
// and values past U+10FFFF are invalid), or 0.
int Utf8SequenceLength(const QByteArray& bytes, qsizetype i) {
    const auto at = [&](qsizetype k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char b0 = at(i);
    if (b0 < 0x80) {
        return 1;
    }
    int length = 0;
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        lo = b0 == 0xE0 ? 0xA0 : 0x80;
        hi = b0 == 0xED ? 0x9F : 0xBF;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        lo = b0 == 0xF0 ? 0x90 : 0x80;
        hi = b0 == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (i + length > bytes.size()) {
        return 0;
    }
    if (at(i + 1) < lo || at(i + 1) > hi) {
        return 0;
    }
    for (int k = 2; k < length; ++k) {
        if (at(i + k) < 0x80 || at(i + k) > 0xBF) {
            return 0;
        }
    }
    return length;
}

}  // namespace

bool NeedsSanitizing(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

QString SanitizeLocalName(QStringView name) {
    QString out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        // Only BMP characters need replacing; a surrogate pair passes whole.
        out += NeedsSanitizing(c.unicode()) ? QChar(u'_') : c;
    }
    return out;
}

QString LocalNameFromAddress(const QUrl& address) {
    const QString path = address.path(QUrl::FullyEncoded);
    const QString encoded = path.sliced(path.lastIndexOf(u'/') + 1);
    if (!encoded.contains(u'%')) {
        // The fully encoded form is printable ASCII: nothing to decode or replace.
        return encoded == u"." || encoded == u".." ? QString() : encoded;
    }
    // Every byte above 0x7F is percent-encoded in the fully encoded form, so
    // decoding all of it and encoding back what is not valid UTF-8 restores
    // exactly those bytes.
    const QByteArray bytes = QByteArray::fromPercentEncoding(encoded.toLatin1());
    QString name;
    name.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (b == '/' || b == '\\') {
            // A separator in a name would make it a path.
            name += QStringLiteral("%%1").arg(uint(b), 2, 16, QLatin1Char('0')).toUpper();
            ++i;
            continue;
        }
        const int length = Utf8SequenceLength(bytes, i);
        if (length == 0) {
            name += QStringLiteral("%%1").arg(uint(b), 2, 16, QLatin1Char('0')).toUpper();
            ++i;
            continue;
        }
        name += QString::fromUtf8(bytes.constData() + i, length);
        i += length;
    }
    if (name == u"." || name == u"..") {
        return {};  // names a folder, not a file
    }
    return SanitizeLocalName(name);
}

QString NumberedName(QStringView name, int number) {
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString suffix = QStringLiteral(" (%1)").arg(number);
    if (dot <= 0) {
        return name.toString() + suffix;
    }
    return name.first(dot).toString() + suffix + name.sliced(dot).toString();
}

QString RunLocalNames::Key(const QString& name) const {
    return caseSensitivity_ == Qt::CaseSensitive ? name : name.toCaseFolded();
}

bool RunLocalNames::IsTaken(const QString& name) const {
    return taken_.contains(Key(name));
}

QString RunLocalNames::Claim(const QString& name) {
    QString candidate = name;
    for (int n = 2; IsTaken(candidate); ++n) {
        candidate = NumberedName(name, n);
    }
    taken_.insert(Key(candidate));
    return candidate;
}

QString LocalName(const QString& reference) {
    const qsizetype last = LastSlashFrom(reference, 1);
    return reference.right(reference.size() - last);
}

std::optional<QString> LocalNameRefusal(const QString& localName) {
    if (localName.isEmpty()) {
        return QStringLiteral("the reference names no file");
    }
    if (localName == u"." || localName == u"..") {
        return QStringLiteral("\"%1\" is not a file name").arg(localName);
    }
    if (localName.contains(QChar(0))) {
        return QStringLiteral("the file name holds a NUL character");
    }
#ifdef Q_OS_WIN
    static const QString kForbidden = QStringLiteral("/\\:*?\"<>|");
#else
    static const QString kForbidden = QStringLiteral("/");
#endif
    for (const QChar c : localName) {
        if (kForbidden.contains(c)) {
            return QStringLiteral(
                       "the file name \"%1\" holds \"%2\", which this system does not "
                       "allow in a file name")
                .arg(localName, c);
        }
    }
    return std::nullopt;
}

QString TargetPath(const QString& folder, const QString& localName) {
    const QChar separator = QDir::separator();
    if (folder.endsWith(separator) || folder.endsWith(u'/')) {
        return folder + localName;
    }
    return folder + separator + localName;
}

}  // namespace zamuro
