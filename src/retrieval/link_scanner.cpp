#include "link_scanner.h"

#include <QStringMatcher>
#include <array>

namespace zamuro {
namespace {

// Tested against the upper-case form of a value, so the page's letter case does not matter.
constexpr std::array<QStringView, 13> kExtensions = {
    u".JPG", u".JPEG", u".PNG", u".SWF", u".MID", u".RMI", u".JAR",
    u".CLASS", u".AVI", u".AU", u".WAV", u".TXT", u".GIF",
};

constexpr bool IsBlank(char16_t c) { return c <= 0x20; }
constexpr bool IsLeadIn(char16_t c) { return IsBlank(c) || c == u'"' || c == u'/'; }
constexpr bool IsValueChar(char16_t c) { return c > 0x20 && c != u'"' && c != u'>'; }

bool HasAcceptedExtension(QStringView upperValue) {
    for (QStringView ext : kExtensions) {
        if (upperValue.endsWith(ext)) {
            return true;
        }
    }
    return false;
}

}  // namespace

QString UpperCaseOneForOne(QStringView text) {
    QString out(text.size(), Qt::Uninitialized);
    const char16_t* src = text.utf16();
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    for (qsizetype i = 0, n = text.size(); i < n; ++i) {
        const char16_t c = src[i];
        if (c < 0x80) {
            dst[i] = (c >= u'a' && c <= u'z') ? char16_t(c - 0x20) : c;
        } else {
            // The simple mapping of QChar never lengthens a character; a result
            // outside the BMP would, so such characters stay as they are.
            const char32_t up = QChar::toUpper(char32_t(c));
            dst[i] = up <= 0xFFFF ? char16_t(up) : c;
        }
    }
    return out;
}

FileLinks CollectFileLinks(QStringView page, QStringView keyword) {
    FileLinks result;
    const qsizetype length = page.size();
    if (length == 0) {
        return result;
    }
    const QString upper = UpperCaseOneForOne(page);
    const QString upperKeyword = UpperCaseOneForOne(keyword);
    const QStringMatcher matcher(upperKeyword, Qt::CaseSensitive);
    const char16_t* text = page.utf16();

    // Zero-based; the loop runs while at least two characters remain.
    qsizetype p = 0;
    while (p < length - 1) {
        if (!upperKeyword.isEmpty()) {
            p = matcher.indexIn(upper, p);
            if (p < 0) {
                break;
            }
        }
        // The first "=" from the match on, wherever it stands.
        p = page.indexOf(u'=', p);
        if (p < 0) {
            break;
        }
        ++p;
        while (p < length && IsLeadIn(text[p])) {
            ++p;
        }
        if (p >= length) {
            break;
        }
        qsizetype n = 0;
        while (p + n < length && IsValueChar(text[p + n])) {
            ++n;
        }
        // A value holds no U+0020, so trimming spaces would change nothing here.
        const QStringView value = page.sliced(p, n);
        if (!value.contains(u"CGI") && HasAcceptedExtension(QStringView(upper).sliced(p, n))) {
            result.list.append(value.toString());
        }
        p += n;
    }
    result.count = result.list.size();
    return result;
}

}  // namespace zamuro
