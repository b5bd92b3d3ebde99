/*
 * Tests how DecodePageText picks a charset and how it handles malformed input, along with
 * CharsetFromContentType, DetectPageCharset and DecodeTextAs. Each DecodeTable row encodes one
 * Japanese page into a real charset and names a charset through a meta tag, an HTTP header
 * charset, or neither. It then expects the decoded text to equal the original exactly. The rows
 * and plain tests fix the precedence: a byte-order mark beats meta, a known header charset beats
 * meta, an unknown header name falls back to meta, and a page naming none is detected from its
 * bytes. Bad bytes and unpaired surrogates must become U+FFFD without losing the text after them.
 */
#include "page_decoding.h"

#include <gtest/gtest.h>

#include <QStringEncoder>

namespace zamuro {
namespace {

// A Japanese passage long enough for a detector to be sure of its charset.
const QString kJapanese = QString::fromUtf8(
    "ザムロは、ウェブページに埋め込まれた画像や音楽、動画のファイルを一度に保存する道具です。"
    "アドレスを入力してボタンを押すだけで、ページの中から指定したタグの後ろにあるファイル名を"
    "探し出し、選んだフォルダに次々と保存していきます。日本語のページでも文字化けしません。");

// If Qt cannot encode the charset, the EXPECT names it, so the case fails visibly instead of
// comparing a decode of unusable bytes.
QByteArray Encode(const QString& text, const char* charset) {
    QStringEncoder encoder(charset);
    EXPECT_TRUE(encoder.isValid()) << charset;
    return encoder.encode(text);
}

// The head text changes from case to case. The body holds the long passage, which gives detection
// enough bytes, and a non-ASCII file name near the end.
QString Page(const QString& head) {
    return QStringLiteral("<html><head>") + head + QStringLiteral("</head><body><p>") + kJapanese +
           QStringLiteral("</p><embed src=\"曲.mid\"></body></html>");
}

// One decoding row; its name also becomes the test name.
struct DecodeCase {
    const char* name;
    const char* pageCharset;  // what the bytes really are
    const char* meta;         // the <head> content, may name a charset
    const char* header;       // the HTTP header's charset, may be empty
};

void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.name;
}

class DecodeTable : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTable, DecodesJapaneseCorrectly) {
    const DecodeCase& c = GetParam();
    const QString page = Page(QString::fromUtf8(c.meta));
    const QByteArray bytes = Encode(page, c.pageCharset);
    // The second argument is the header charset, and an empty string stands for a response that
    // named none.
    EXPECT_EQ(DecodePageText(bytes, c.header), page);
}

// "x-sjis" must be recognised as another name for Shift_JIS. A meta tag naming utf-16 in bytes
// that are really UTF-8 is expected to be read as UTF-8.
const DecodeCase kDecodeCases[] = {
    {"sjis_meta_charset", "Shift_JIS", "<meta charset=\"Shift_JIS\">", ""},
    {"sjis_http_equiv", "Shift_JIS",
     "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=x-sjis\">", ""},
    {"sjis_detected", "Shift_JIS", "<title>t</title>", ""},
    {"eucjp_meta", "EUC-JP", "<meta charset='euc-jp'>", ""},
    {"eucjp_detected", "EUC-JP", "<title>t</title>", ""},
    {"iso2022jp_detected", "ISO-2022-JP", "<title>t</title>", ""},
    {"utf8_detected", "UTF-8", "<title>t</title>", ""},
    {"header_wins_over_meta", "EUC-JP", "<meta charset=\"Shift_JIS\">", "EUC-JP"},
    {"unknown_header_falls_to_meta", "Shift_JIS", "<meta charset=\"Shift_JIS\">", "x-nonsense"},
    {"utf16_meta_means_utf8", "UTF-8", "<meta charset=\"utf-16\">", ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, DecodeTable, ::testing::ValuesIn(kDecodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Decoding, ByteOrderMarkWinsOverMeta) {
    const QString page = Page(QStringLiteral("<meta charset=\"Shift_JIS\">"));
    // The UTF-8 mark EF BB BF outweighs the Shift_JIS meta tag. The result must equal page
    // exactly, so the mark itself must not appear in it.
    EXPECT_EQ(DecodePageText(QByteArray("\xEF\xBB\xBF") + page.toUtf8()), page);
    // FF FE marks UTF-16LE, and the body after it is encoded in that order too.
    QByteArray utf16("\xFF\xFE");
    utf16 += Encode(page, "UTF-16LE");
    EXPECT_EQ(DecodePageText(utf16), page);
}

TEST(Decoding, InvalidBytesBecomeReplacementCharacters) {
    // FF and FE appear here in the middle of text declared as UTF-8, so they are invalid bytes and
    // not a byte-order mark.
    const QByteArray bytes = QByteArray(
                                 "<meta charset=utf-8><p>a\xFF\xFE"
                                 "b</p>") +
                             QString::fromUtf8("日本").toUtf8();
    const QString text = DecodePageText(bytes);
    // Only the presence of U+FFFD, the prefix and the suffix are checked, not how many replacement
    // characters appear.
    EXPECT_TRUE(text.contains(QChar(0xFFFD)));
    EXPECT_TRUE(text.startsWith(QStringLiteral("<meta charset=utf-8><p>a")));
    EXPECT_TRUE(text.endsWith(QString::fromUtf8("b</p>日本")));
}

TEST(Decoding, TruncatedShiftJisDoesNotStopEarly) {
    QByteArray bytes = Encode(Page(QStringLiteral("<meta charset=Shift_JIS>")), "Shift_JIS");
    bytes += '\x93';  // the first half of a two-byte character, then the end
    // Decoding must keep everything before the cut. The test does not fix what the stray final
    // byte turns into.
    const QString text = DecodePageText(bytes);
    EXPECT_TRUE(text.contains(kJapanese));
    EXPECT_TRUE(text.contains(QStringLiteral("</html>")));
}

TEST(Decoding, EmptyAndAsciiAreUtf8) {
    // Empty input gives an empty string, and plain ASCII is reported as UTF-8.
    EXPECT_EQ(DecodePageText(QByteArray()), QString());
    EXPECT_EQ(DetectPageCharset(QByteArray("<p>plain</p>")), QByteArray("UTF-8"));
}

TEST(Decoding, DecodeAsRefusesUnknownNames) {
    // An unknown charset gives an empty optional instead of a guess, while a known one decodes
    // exactly.
    EXPECT_FALSE(DecodeTextAs("abc", "no-such-charset").has_value());
    EXPECT_EQ(DecodeTextAs(Encode(kJapanese, "EUC-JP"), "EUC-JP"), kJapanese);
}

struct ContentTypeCase {
    const char* header;
    const char* charset;
};

// ContentTypeCase has no name field, so the header itself is printed, in quotes so that an empty
// header still shows.
void PrintTo(const ContentTypeCase& c, std::ostream* os) {
    *os << "\"" << c.header << "\"";
}

class ContentTypeTable : public ::testing::TestWithParam<ContentTypeCase> {};

TEST_P(ContentTypeTable, ExtractsCharset) {
    EXPECT_EQ(CharsetFromContentType(GetParam().header), QByteArray(GetParam().charset));
}

// The parameter name is matched in any case, quotes around the value are removed, and spaces
// around '=' and any later parameters are ignored. No charset gives an empty array. With no name
// generator, gtest numbers these tests.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContentTypeTable,
    ::testing::Values(ContentTypeCase{"text/html; charset=Shift_JIS", "Shift_JIS"},
                      ContentTypeCase{"text/html;CHARSET=\"euc-jp\"", "euc-jp"},
                      ContentTypeCase{"text/html; charset = utf-8 ; x=y", "utf-8"},
                      ContentTypeCase{"text/html", ""}, ContentTypeCase{"", ""}));

// UTF-16 pages with unpaired surrogates (a case the fuzzer found): each one
// becomes U+FFFD, a proper pair stays.
TEST(DecodePageText, UnpairedSurrogatesBecomeReplacementCharacters) {
    struct Case {
        const char* name;
        std::u16string units;
        std::u16string text;
    };
    // A high and a low surrogate that together form one emoji, and U+FFFD, which each unpaired
    // half should become.
    constexpr char16_t kHigh = 0xD83D;
    constexpr char16_t kLow = 0xDE00;
    constexpr char16_t kBad = 0xFFFD;
    // In "high then a pair", only the first unit is replaced. The decoder must not swallow the
    // next high surrogate, which still pairs with the low one after it.
    const Case cases[] = {
        {"lone high at the end", {u'a', kHigh}, {u'a', kBad}},
        {"lone low", {kLow, u'b'}, {kBad, u'b'}},
        {"high then a pair", {kHigh, kHigh, kLow}, {kBad, kHigh, kLow}},
        {"reversed pair", {kLow, kHigh}, {kBad, kBad}},
        {"proper pair", {u'x', kHigh, kLow, u'y'}, {u'x', kHigh, kLow, u'y'}},
    };
    for (const Case& c : cases) {
        // The byte-order mark is what chooses UTF-16LE, since no meta tag or header is given.
        QByteArray bytes("\xFF\xFE");  // UTF-16LE byte-order mark
        for (const char16_t unit : c.units) {
            // Each unit is written low byte first, so 0xD83D becomes 3D then D8.
            bytes += char(unit & 0xFF);
            bytes += char(unit >> 8);
        }
        EXPECT_EQ(DecodePageText(bytes), QString::fromStdU16String(c.text)) << c.name;
    }
}

}  // namespace
}  // namespace zamuro
