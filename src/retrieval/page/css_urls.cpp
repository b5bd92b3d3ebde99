/*
 * Scans CSS text in one forward pass for url(...) calls. Comments and quoted strings are skipped
 * whole, so text inside them is never taken for a call. Each call's argument, quoted or bare, is
 * collected with CSS escapes decoded by a local lambda that advances the same scan position. Hex
 * digits are read with HexDigitValue from address resolution.
 */
#include "css_urls.h"

#include "address_resolution.h"

namespace zamuro {
namespace {

constexpr bool IsCssSpace(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

}  // namespace

QStringList CssUrls(QStringView css) {
    QStringList urls;
    const qsizetype n = css.size();
    // Reads a CSS escape at css[i] == '\\'; appends what it stands for.
    const auto escape = [&](qsizetype& i, QString& out) {
        // A backslash at the very end of the text appends nothing.
        ++i;
        if (i >= n) {
            return;
        }
        qsizetype digits = 0;
        char32_t value = 0;
        // At most six hex digits; example: "\41 x" appends "A" and consumes the single space after
        // the digits.
        while (i < n && digits < 6 && HexDigitValue(css[i].unicode()) >= 0) {
            value = value * 16 + char32_t(HexDigitValue(css[i].unicode()));
            ++i;
            ++digits;
        }
        if (digits == 0) {
            // An escaped newline is a line continuation and vanishes; any other escaped character
            // is kept literally.
            if (css[i] != u'\n') {
                out += css[i];
            }
            ++i;
            return;
        }
        if (i < n && IsCssSpace(css[i])) {
            ++i;
        }
        // Zero, surrogates and values beyond U+10FFFF become U+FFFD.
        if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
            value = QChar::ReplacementCharacter;
        }
        const char32_t code[1] = {value};
        out += QString::fromUcs4(code, 1);
    };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = css[i];
        if (c == u'/' && i + 1 < n && css[i + 1] == u'*') {
            const qsizetype end = css.indexOf(u"*/", i + 2);
            // An unclosed comment runs to the end of the text.
            i = end < 0 ? n : end + 2;
            continue;
        }
        if (c == u'"' || c == u'\'') {
            // A string outside url(...) names nothing.
            for (++i; i < n && css[i] != c && css[i] != u'\n'; ++i) {
                if (css[i] == u'\\') {
                    ++i;
                }
            }
            ++i;
            continue;
        }
        // The preceding character must not continue an identifier, so "myurl(" or "-url(" are not
        // calls.
        const bool startsCall = (c == u'u' || c == u'U') && i + 4 <= n &&
                                css.sliced(i, 4).compare(u"url(", Qt::CaseInsensitive) == 0 &&
                                (i == 0 || !(css[i - 1].isLetterOrNumber() || css[i - 1] == u'-' ||
                                             css[i - 1] == u'_' || css[i - 1] == u'\\'));
        if (!startsCall) {
            ++i;
            continue;
        }
        i += 4;
        while (i < n && IsCssSpace(css[i])) {
            ++i;
        }
        QString url;
        if (i < n && (css[i] == u'"' || css[i] == u'\'')) {
            const QChar quote = css[i++];
            while (i < n && css[i] != quote && css[i] != u'\n') {
                if (css[i] == u'\\') {
                    escape(i, url);
                } else {
                    url += css[i++];
                }
            }
            ++i;
        } else {
            // A bare argument ends at whitespace or ")"; anything between that and ")" is dropped.
            while (i < n && css[i] != u')' && !IsCssSpace(css[i])) {
                if (css[i] == u'\\') {
                    escape(i, url);
                } else {
                    url += css[i++];
                }
            }
        }
        // Stops on the ")" itself; the outer loop steps past it as a non-call character.
        while (i < n && css[i] != u')') {
            ++i;
        }
        // Empty or all-blank arguments name nothing and are dropped.
        if (!url.trimmed().isEmpty()) {
            urls.append(url);
        }
    }
    return urls;
}

}  // namespace zamuro
