#pragma once

#include <QString>
#include <QStringView>

namespace zamuro {

// The upper-case form of a non-ASCII UTF-16 code unit, from a table built on
// first use: a single load per character keeps scans fast on pages full of
// non-ASCII text.
char16_t UpperOneForOneBeyondAscii(char16_t c);

// The one-for-one upper-case mapping the scans compare with: every UTF-16
// code unit maps to exactly one code unit, so positions agree with the original.
inline char16_t UpperOneForOne(char16_t c) {
    // ASCII needs no table: a page that holds nothing else never pays the
    // millisecond it takes to build.
    if (c < 0x80) {
        return c >= u'a' && c <= u'z' ? char16_t(c - (u'a' - u'A')) : c;
    }
    return UpperOneForOneBeyondAscii(c);
}

// The whole text through UpperOneForOne.
QString UpperCaseOneForOne(QStringView text);

}  // namespace zamuro
