/*
 * Tests local file naming. LocalNameFromAddress takes the last path segment of an address and
 * decodes percent escapes only where they form valid UTF-8 that does not make a separator.
 * NumberedName puts " (n)" before the last dot part, and RunLocalNames hands out names so that
 * repeats within one run get numbers. SanitizeLocalName and cli::EscapeForTerminal are checked on
 * the same control and bidirectional characters: the first replaces each with '_' and the second
 * writes it as an escape. Table rows feed parameterised tests named after each row.
 */
#include <gtest/gtest.h>

#include "../support/qstring_printer.h"

#include <QUrl>

#include "local_names.h"
#include "terminal_text.h"

namespace zamuro {
namespace {

// Address and expected are UTF-8 literals, turned into QStrings with fromUtf8 so that expectations
// like "猫.png" compare as text.
struct NameCase {
    const char* name;
    const char* address;
    const char* expected;
};

void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.name;
}

class LocalNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(LocalNameTest, LastSegmentDecoded) {
    const NameCase& c = GetParam();
    // QUrl parses the address first, and the query and fragment must not reach the name.
    EXPECT_EQ(LocalNameFromAddress(QUrl(QString::fromUtf8(c.address))),
              QString::fromUtf8(c.expected));
}

// Only valid UTF-8 is decoded. Lone or overlong bytes stay as %XX, and in a mix the valid part is
// decoded while a stray %FF stays. Encoded '/' and '\' stay encoded, because decoding them would
// put a separator inside the name. "%25" becomes '%'. Control and bidi characters turn into '_'
// after decoding. An address ending in '/' gives an empty name.
INSTANTIATE_TEST_SUITE_P(
    Cases, LocalNameTest,
    ::testing::Values(
        NameCase{"plain", "http://h/a/b.gif", "b.gif"},
        NameCase{"query_and_fragment_ignored", "http://h/a/photo.JPG?w=800#x", "photo.JPG"},
        NameCase{"space", "http://h/my%20cat.jpg", "my cat.jpg"},
        NameCase{"utf8", "http://h/%E7%8C%AB.png", "猫.png"},
        NameCase{"not_utf8_stays_encoded", "http://h/%82%A0x.png", "%82%A0x.png"},
        NameCase{"mixed_valid_and_invalid", "http://h/%E7%8C%AB%FF.png", "猫%FF.png"},
        NameCase{"overlong_stays_encoded", "http://h/%C0%AF.png", "%C0%AF.png"},
        NameCase{"encoded_slash_stays", "http://h/a%2Fb.png", "a%2Fb.png"},
        NameCase{"encoded_backslash_stays", "http://h/a%5Cb.png", "a%5Cb.png"},
        NameCase{"percent_sign", "http://h/100%25.png", "100%.png"},
        NameCase{"control_replaced", "http://h/a%01%7F.png", "a__.png"},
        NameCase{"bidi_override_replaced", "http://h/cod%E2%80%AEgnp.exe", "cod_gnp.exe"},
        NameCase{"folder_gives_empty", "http://h/dir/", ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct NumberCase {
    const char* name;
    const char* file;
    int number;
    const char* expected;
};

void PrintTo(const NumberCase& c, std::ostream* os) {
    *os << c.name;
}

class NumberedNameTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberedNameTest, NumberBeforeTheLastDotPart) {
    const NumberCase& c = GetParam();
    // The number goes before the last dot part, so "a.tar.gz" with 3 gives "a.tar (3).gz".
    EXPECT_EQ(NumberedName(QString::fromUtf8(c.file), c.number), QString::fromUtf8(c.expected));
}

// A dot at the start does not start an extension, so ".profile" gets the number at its end. A
// trailing dot leaves an empty extension, giving "name (2).".
INSTANTIATE_TEST_SUITE_P(
    Cases, NumberedNameTest,
    ::testing::Values(NumberCase{"with_extension", "name.ext", 2, "name (2).ext"},
                      NumberCase{"last_dot_part", "a.tar.gz", 3, "a.tar (3).gz"},
                      NumberCase{"no_dot", "name", 2, "name (2)"},
                      NumberCase{"leading_dot_only", ".profile", 2, ".profile (2)"},
                      NumberCase{"trailing_dot", "name.", 2, "name (2)."},
                      NumberCase{"two_digits", "p.gif", 12, "p (12).gif"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RunLocalNames, LaterFilesOfOneNameAreNumbered) {
    // RunLocalNames remembers every name it has handed out. Claim returns the requested name while
    // it is free, and otherwise the next numbered form.
    RunLocalNames names;
    EXPECT_EQ(names.Claim(QStringLiteral("a.jpg")), QStringLiteral("a.jpg"));
    EXPECT_EQ(names.Claim(QStringLiteral("a.jpg")), QStringLiteral("a (2).jpg"));
    EXPECT_EQ(names.Claim(QStringLiteral("b.jpg")), QStringLiteral("b.jpg"));
    // The numbering continues for each base name. Claiming "b.jpg" in between does not reset the
    // count for "a.jpg", so its third claim gets 3.
    EXPECT_EQ(names.Claim(QStringLiteral("a.jpg")), QStringLiteral("a (3).jpg"));
    // A page may name a file "a (2).jpg" itself: it too gets a free name.
    EXPECT_EQ(names.Claim(QStringLiteral("a (2).jpg")), QStringLiteral("a (2) (2).jpg"));
    // The default-constructed object compares names case-sensitively, so "A.JPG" is still free.
    EXPECT_EQ(names.Claim(QStringLiteral("A.JPG")), QStringLiteral("A.JPG"));
}

TEST(RunLocalNames, CaseInsensitiveFileSystems) {
    // With Qt::CaseInsensitive, "A.JPG" clashes with "a.jpg". The number is added to the spelling
    // that was requested, giving "A (2).JPG".
    RunLocalNames names(Qt::CaseInsensitive);
    EXPECT_EQ(names.Claim(QStringLiteral("a.jpg")), QStringLiteral("a.jpg"));
    EXPECT_EQ(names.Claim(QStringLiteral("A.JPG")), QStringLiteral("A (2).JPG"));
}

struct SanitizeCase {
    const char* name;
    // std::u16string lets the rows write single code units such as U+202E exactly. The two
    // expected strings are UTF-8.
    std::u16string text;
    const char* sanitized;
    const char* escaped;
};

void PrintTo(const SanitizeCase& c, std::ostream* os) {
    *os << c.name;
}

class SanitizeTest : public ::testing::TestWithParam<SanitizeCase> {};

TEST_P(SanitizeTest, ReplacesForNamesAndEscapesForTerminals) {
    const SanitizeCase& c = GetParam();
    const QString text = QString::fromStdU16String(c.text);
    EXPECT_EQ(SanitizeLocalName(text), QString::fromUtf8(c.sanitized));
    EXPECT_EQ(cli::EscapeForTerminal(text), QString::fromUtf8(c.escaped));
}

// The rows cover C0 including ESC, where the "[31m" after it stays plain text; DEL; C1 characters
// U+0085 and U+009B; the marks U+200E, U+200F and U+061C; embeddings and overrides from U+202A to
// U+202E; and isolates from U+2066 to U+2069. The neighbours U+200D, U+2065, U+206A and U+00A0 are
// kept, which shows where those ranges stop. An emoji's surrogate pair passes through both
// functions unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, SanitizeTest,
    ::testing::Values(
        SanitizeCase{"plain", u"猫 a.gif", "猫 a.gif", "猫 a.gif"},
        SanitizeCase{"c0", u"a\u0001\u001b[31mb.gif", "a__[31mb.gif", "a\\x01\\x1b[31mb.gif"},
        SanitizeCase{"del", u"a\u007f.gif", "a_.gif", "a\\x7f.gif"},
        SanitizeCase{"c1", u"a\u0085\u009b.gif", "a__.gif", "a\\x85\\x9b.gif"},
        SanitizeCase{"rlo", u"cod\u202Egnp.exe", "cod_gnp.exe", "cod\\u202egnp.exe"},
        SanitizeCase{"marks", u"\u200E\u200F\u061C", "___", "\\u200e\\u200f\\u061c"},
        SanitizeCase{"embeddings", u"\u202A\u202B\u202C\u202D", "____",
                     "\\u202a\\u202b\\u202c\\u202d"},
        SanitizeCase{"isolates", u"\u2066\u2067\u2068\u2069", "____",
                     "\\u2066\\u2067\\u2068\\u2069"},
        SanitizeCase{"neighbours_kept", u"\u200D\u2065\u206A\u00A0", "\u200D\u2065\u206A\u00A0",
                     "\u200D\u2065\u206A\u00A0"},
        SanitizeCase{"astral_kept", u"\U0001F600.png", "\U0001F600.png", "\U0001F600.png"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zamuro
