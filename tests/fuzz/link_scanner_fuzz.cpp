// The link scanner on any page and keyword. It never fails, and every entry it
// lists is a piece of the page, free of blanks, quotes and ">", that ends in a
// kept extension and holds no "CGI".
#include <QByteArrayView>
#include <QString>
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"
#include "link_scanner.h"
#include "text_case.h"

namespace {

constexpr std::array<QStringView, 13> kKept = {
    u".JPG",   u".JPEG", u".PNG", u".SWF", u".MID", u".RMI", u".JAR",
    u".CLASS", u".AVI",  u".AU",  u".WAV", u".TXT", u".GIF",
};

// The first byte picks how the rest is read: odd, as raw UTF-16 code units
// (lone surrogates and all); even, as UTF-8.
QString Text(QByteArrayView bytes, bool utf16) {
    if (utf16) {
        return QString(reinterpret_cast<const QChar*>(bytes.data()), bytes.size() / 2);
    }
    return QString::fromUtf8(bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const bool utf16 = (data[0] & 1) != 0;
    const QByteArrayView input(data + 1, qsizetype(size - 1));
    // The keyword is the first line, the page the rest.
    const qsizetype newline = input.indexOf('\n');
    const QString keyword = newline < 0 ? QString() : Text(input.first(newline), utf16);
    const QString page = Text(newline < 0 ? input : input.sliced(newline + 1), utf16);

    const zamuro::FileLinks links = zamuro::CollectFileLinks(page, keyword);

    FUZZ_CHECK(links.count == links.list.size());
    for (const QString& entry : links.list) {
        FUZZ_CHECK(!entry.isEmpty());
        FUZZ_CHECK(page.contains(entry));
        FUZZ_CHECK(!entry.contains(u"CGI"));
        FUZZ_CHECK(std::none_of(entry.begin(), entry.end(), [](QChar c) {
            return c.unicode() <= 0x20 || c == u'"' || c == u'>';
        }));
        const QString upper = zamuro::UpperCaseOneForOne(entry);
        FUZZ_CHECK(upper.size() == entry.size());
        FUZZ_CHECK(std::any_of(kKept.begin(), kKept.end(),
                               [&upper](QStringView ext) { return upper.endsWith(ext); }));
    }
    return 0;
}
