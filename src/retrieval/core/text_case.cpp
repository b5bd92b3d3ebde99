#include "text_case.h"

namespace zamuro {
namespace {

struct UpperTable {
    char16_t map[0x10000];
    UpperTable() {
        for (char32_t c = 0; c <= 0xFFFF; ++c) {
            // The simple mapping never lengthens a BMP character; a result
            // outside the BMP would, so such a character stays as it is.
            const char32_t up = QChar::toUpper(c);
            map[c] = up <= 0xFFFF ? char16_t(up) : char16_t(c);
        }
    }
};

}  // namespace

char16_t UpperOneForOneBeyondAscii(char16_t c) {
    static const UpperTable table;
    return table.map[c];
}

QString UpperCaseOneForOne(QStringView text) {
    QString out(text.size(), Qt::Uninitialized);
    const char16_t* src = text.utf16();
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    for (qsizetype i = 0, n = text.size(); i < n; ++i) {
        dst[i] = UpperOneForOne(src[i]);
    }
    return out;
}

}  // namespace zamuro
