#include "link_scanner.h"

#include <algorithm>
#include <array>

#include "file_types.h"
#include "text_case.h"

namespace zamuro {
namespace {

// Tested against the upper-case form of a value, so the page's letter case does not matter.
constexpr std::array<QStringView, 13> kExtensions = {
    u".JPG",   u".JPEG", u".PNG", u".SWF", u".MID", u".RMI", u".JAR",
    u".CLASS", u".AVI",  u".AU",  u".WAV", u".TXT", u".GIF",
};

constexpr bool IsBlank(char16_t c) {
    return c <= 0x20;
}
constexpr bool IsLeadIn(char16_t c) {
    return IsBlank(c) || c == u'"' || c == u'/';
}
constexpr bool IsValueChar(char16_t c) {
    return c > 0x20 && c != u'"' && c != u'>';
}

// The first position at or after `from` where the upper-case form of the text
// equals the (already upper-case) keyword; an empty keyword matches at `from`.
// Comparing through UpperOneForOne() on the fly spares a full upper-case copy of a page
// that may be hundreds of megabytes.
qsizetype FindKeyword(QStringView text, QStringView keyword, qsizetype from) {
    const qsizetype k = keyword.size();
    if (k == 0) {
        return from;
    }
    const char16_t* t = text.utf16();
    const char16_t* kw = keyword.utf16();
    const char16_t first = kw[0];
    for (qsizetype i = from, last = text.size() - k; i <= last; ++i) {
        if (UpperOneForOne(t[i]) != first) {
            continue;
        }
        qsizetype j = 1;
        while (j < k && UpperOneForOne(t[i + j]) == kw[j]) {
            ++j;
        }
        if (j == k) {
            return i;
        }
    }
    return -1;
}

bool HasAcceptedExtension(QStringView value) {
    const char16_t* end = value.utf16() + value.size();
    for (QStringView ext : kExtensions) {
        const qsizetype n = ext.size();
        if (value.size() < n) {
            continue;
        }
        const char16_t* tail = end - n;
        qsizetype i = n - 1;
        while (i >= 0 && UpperOneForOne(tail[i]) == ext.utf16()[i]) {
            --i;
        }
        if (i < 0) {
            return true;
        }
    }
    return false;
}

// The scan itself. `accepts` tests a value; `take` receives each accepted
// value with the position where the lead-in before it started.
template <typename Accepts, typename Take>
void Scan(QStringView page, QStringView keyword, Accepts accepts, Take take) {
    const qsizetype length = page.size();
    const QString upperKeyword = UpperCaseOneForOne(keyword);
    const char16_t* text = page.utf16();

    // Zero-based; the loop runs while at least two characters remain.
    qsizetype p = 0;
    while (p < length - 1) {
        p = FindKeyword(page, upperKeyword, p);
        if (p < 0) {
            break;
        }
        // The first "=" from the match on, wherever it stands.
        p = page.indexOf(u'=', p);
        if (p < 0) {
            break;
        }
        ++p;
        const qsizetype leadIn = p;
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
        if (accepts(value) && !value.contains(u"CGI")) {
            take(value, p, leadIn);
        }
        p += n;
    }
}

// The start of the slashes written right before position p, back to the
// lead-in's start (blanks and quotes before them are not part of the reference).
qsizetype SlashesBefore(QStringView page, qsizetype p, qsizetype leadIn) {
    while (p > leadIn && page[p - 1] == u'/') {
        --p;
    }
    return p;
}

QList<ScannedLink> ScanWith(QStringView page, QStringView keyword, auto accepts) {
    QList<ScannedLink> links;
    Scan(page, keyword, accepts, [&](QStringView value, qsizetype p, qsizetype leadIn) {
        const qsizetype from = SlashesBefore(page, p, leadIn);
        QString text = value.toString();
        // Mostly the same text: then shared rather than copied.
        QString asWritten =
            from == p ? text : page.sliced(from, p - from + value.size()).toString();
        links.append(ScannedLink{std::move(text), std::move(asWritten), p});
    });
    return links;
}

FileLinks CollectWith(QStringView page, QStringView keyword, auto accepts) {
    FileLinks result;
    Scan(page, keyword, accepts,
         [&](QStringView value, qsizetype, qsizetype) { result.list.append(value.toString()); });
    result.count = result.list.size();
    return result;
}

}  // namespace

FileLinks CollectFileLinks(QStringView page, QStringView keyword) {
    return CollectWith(page, keyword, HasAcceptedExtension);
}

FileLinks CollectFileLinks(QStringView page, QStringView keyword, const FileTypeSet& types) {
    return CollectWith(page, keyword, [&](QStringView value) { return types.Matches(value); });
}

QList<ScannedLink> ScanFileLinks(QStringView page, QStringView keyword) {
    return ScanWith(page, keyword, HasAcceptedExtension);
}

QList<ScannedLink> ScanFileLinks(QStringView page, QStringView keyword, const FileTypeSet& types) {
    return ScanWith(page, keyword, [&](QStringView value) { return types.Matches(value); });
}

}  // namespace zamuro
