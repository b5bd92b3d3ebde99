/*
 * Checks CollectFileLinks, which scans page text for a keyword and takes the value after the next
 * equals sign when that value ends in an accepted extension. It also checks UpperCaseOneForOne,
 * the upper-casing the scan matches with. A table of ScanCase rows drives one parameterised test
 * that compares both the returned list and its count with the expected names. Two plain tests push
 * the number of values and the length of one value past 32767 and expect nothing to be lost or cut
 * short. Each row's name becomes its test name, and PrintTo prints only that name.
 */
#include "link_scanner.h"
#include "text_case.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace zamuro {
namespace {

// One table row. The name is also the generated test name, so it must be unique and made of
// letters, digits and underscores.
struct ScanCase {
    const char* name;
    QString page;
    QString keyword;
    QStringList expected;
};

// gtest calls this to show a parameter. Printing only the name keeps the QString members out of
// failure messages.
void PrintTo(const ScanCase& c, std::ostream* os) {
    *os << c.name;
}

class ScannerTable : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScannerTable, FindsExactlyTheExpectedLinks) {
    const ScanCase& c = GetParam();
    const FileLinks links = CollectFileLinks(c.page, c.keyword);
    // The count is checked apart from the list, so a result whose counter disagrees with its list
    // fails even when the names match.
    EXPECT_EQ(links.list, c.expected);
    EXPECT_EQ(links.count, c.expected.size());
}

// Builds twelve unquoted tags under the tag name X, so matching does not depend on the tag. The
// "twelve_extensions" row expects back only the ten names before k.bmp and l.mp3.
QString Twelve() {
    QString page;
    for (const char* name : {"a.jpg", "b.png", "c.swf", "d.mid", "e.rmi", "f.jar", "g.avi", "h.wav",
                             "i.txt", "j.gif", "k.bmp", "l.mp3"}) {
        // QLatin1StringView passes the ASCII name to arg without decoding it, giving for example
        // "<X SRC=a.jpg>".
        page += QStringLiteral("<X SRC=%1>").arg(QLatin1StringView(name));
    }
    return page;
}

// The rows fix how the scan reads a value. After a match it skips spaces, a double quote and
// leading slashes: " //img/x.gif" gives "img/x.gif". The value ends at a double quote, '>', space,
// tab or newline, but an apostrophe or '/' stays inside it, so 'a.gif' and a.gif/ fail the
// extension check. A value containing "CGI" as written is dropped, while "cgi-bin" is kept. The
// search resumes after the value, so a passed-over EMBED is not matched again, and a closing tag
// takes the next tag's '='.
const ScanCase kCases[] = {
    {"quoted", "<IMG SRC=\"a/b.gif\">", "SRC", {"a/b.gif"}},
    // The keyword is compared in upper case too, so any spelling finds the same.
    {"lower_keyword", "<IMG SRC=\"a/b.gif\">", "src", {"a/b.gif"}},
    {"mixed_keyword", "<IMG SRC=\"a/b.gif\">", "Src", {"a/b.gif"}},
    {"lower_page_stored_as_written",
     "<embed src=\"Music/Song.mid\" autostart=true>",
     "EMBED",
     {"Music/Song.mid"}},
    {"unquoted_pair", "<IMG SRC=a.Gif><IMG SRC=B.GIF>", "SRC", {"a.Gif", "B.GIF"}},
    {"upper_cgi_excluded", "<IMG SRC=\"/CGI-BIN/count.gif\">", "SRC", {}},
    {"lower_cgi_kept", "<IMG SRC=\"/cgi-bin/count.gif\">", "SRC", {"cgi-bin/count.gif"}},
    {"cgi_in_name", "<IMG SRC=\"LOGO_CGI.GIF\">", "SRC", {}},
    {"jpeg", "<IMG SRC=\"photo.jpeg\">", "SRC", {"photo.jpeg"}},
    {"applet_class", "<APPLET CODE=\"Game.class\">", "APPLET", {"Game.class"}},
    {"au", "<EMBED SRC=\"ring.au\">", "EMBED", {"ring.au"}},
    {"twelve_extensions",
     Twelve(),
     "SRC",
     {"a.jpg", "b.png", "c.swf", "d.mid", "e.rmi", "f.jar", "g.avi", "h.wav", "i.txt", "j.gif"}},
    {"query_suffix", "<IMG SRC=\"a.gif?v=2\">", "SRC", {}},
    {"text_ends_in_value", "<IMG SRC=a.gif", "SRC", {"a.gif"}},
    {"apostrophes_are_value_chars", "<IMG SRC='a.gif'>", "SRC", {}},
    {"self_closing_unquoted", "<IMG SRC=a.gif/>", "SRC", {}},
    {"lead_in_skipped", "<IMG SRC = \" //img/x.gif\">", "SRC", {"img/x.gif"}},
    {"keyword_prefix", "<IMG SRC-X=a.gif>", "SRC", {"a.gif"}},
    {"keyword_with_equals", "<IMG SRC=\"a.gif\">", "SRC=", {"a.gif"}},
    {"lowsrc_and_src", "<IMG LOWSRC=\"low.gif\" SRC=\"hi.gif\">", "SRC", {"low.gif", "hi.gif"}},
    {"equals_of_later_tag", "<EMBED><A HREF=\"x.gif\">", "EMBED", {"x.gif"}},
    {"passed_over_match_not_searched_again", "<EMBED><EMBED SRC=a.mid>", "EMBED", {"a.mid"}},
    {"closing_tag_takes_next_equals",
     "<EMBED SRC=\"a.mid\"></EMBED><IMG SRC=\"b.gif\">",
     "EMBED",
     {"a.mid", "b.gif"}},
    {"only_first_equals_counts",
     "<APPLET CODE=\"game.jar\" ARCHIVE=\"more.jar\"></APPLET><P ALIGN=LEFT>",
     "APPLET",
     {"game.jar"}},
    {"closing_tag_without_equals",
     "<APPLET CODE=\"game.jar\"></APPLET></BODY>",
     "APPLET",
     {"game.jar"}},
    {"empty_quoted_value", "<IMG SRC=\"\">", "SRC", {}},
    {"empty_value_before_gt", "<IMG SRC=>x", "SRC", {}},
    {"empty_keyword", "<A HREF=x.gif><B C=y.wav>", "", {"x.gif", "y.wav"}},
    {"empty_keyword_tail", "<A HREF=x.gif>tail", "", {"x.gif"}},
    {"no_equals_after_match", "abc SRC def", "SRC", {}},
    {"text_ends_at_equals", "<IMG SRC=", "SRC", {}},
    {"text_ends_in_lead_in", "<IMG SRC= \"/ ", "SRC", {}},
    {"empty_page", "", "SRC", {}},
    {"empty_page_empty_keyword", "", "", {}},
    {"japanese_name",
     QString::fromUtf8("<IMG SRC=\"画像.gif\">"),
     "SRC",
     {QString::fromUtf8("画像.gif")}},
    {"fullwidth_space_is_value_char",
     QString::fromUtf8("<IMG SRC=a\u3000b.gif>"),
     "SRC",
     {QString::fromUtf8("a\u3000b.gif")}},
    {"tab_and_newline_end_values",
     "<IMG SRC=a.gif\tALT=b.gif\nSRC=c.gif>",
     "SRC",
     {"a.gif", "c.gif"}},
    {"same_reference_twice", "<IMG SRC=a.gif><IMG SRC=a.gif>", "SRC", {"a.gif", "a.gif"}},
    {"value_is_only_extension", "<IMG SRC=.gif>", "SRC", {".gif"}},
    {"absolute_reference_whole", "<IMG SRC=\"http://h/x/y.png\">", "SRC", {"http://h/x/y.png"}},
    {"entities_not_decoded", "<IMG SRC=\"a&amp;b.gif\">", "SRC", {"a&amp;b.gif"}},
    {"unknown_extension", "<IMG SRC=\"a.bmp\">", "SRC", {}},
    // "ß" upper-cases to "SS" in full case mapping; the scan must not shift positions.
    {"one_for_one_upper_case", QString::fromUtf8("<p>ßßß</p><IMG SRC=x.gif>"), "SRC", {"x.gif"}},
    // A letter beyond ASCII whose upper case is an ASCII one matches it too:
    // "ſ" (long s) is "S".
    {"non_ascii_letter_upper_cases_to_ascii",
     QString::fromUtf8("<IMG \u017FRC=x.gif>"),
     "SRC",
     {"x.gif"}},
    {"non_ascii_keyword",
     QString::fromUtf8("<画像 ソース=a.gif>"),
     QString::fromUtf8("ソース"),
     {"a.gif"}},
};

// The lambda turns each row's name into the test name. gtest rejects duplicate or non-identifier
// names when it instantiates the suite.
INSTANTIATE_TEST_SUITE_P(Cases, ScannerTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Scanner, KeepsEveryValuePastThe16BitLimit) {
    // 32770 is three past 32767, the largest signed 16-bit value, so both the count and the list
    // indices must go beyond that limit.
    constexpr int kValues = 32770;
    QString page;
    // reserve is only a size hint. Each tag here runs to 19 code units, for example "<IMG
    // SRC=32769.gif>", and the string grows as needed.
    page.reserve(kValues * 16);
    for (int i = 0; i < kValues; ++i) {
        page += QStringLiteral("<IMG SRC=%1.gif>").arg(i);
    }
    const FileLinks links = CollectFileLinks(page, u"SRC");
    ASSERT_EQ(links.count, kValues);
    ASSERT_EQ(links.list.size(), kValues);
    // Indices 32766 and 32767 sit at the 16-bit edge. The last entry, "32769.gif", shows that
    // nothing was dropped or wrapped beyond it.
    EXPECT_EQ(links.list[32766], QStringLiteral("32766.gif"));
    EXPECT_EQ(links.list[32767], QStringLiteral("32767.gif"));
    EXPECT_EQ(links.list.last(), QStringLiteral("32769.gif"));
}

TEST(Scanner, MeasuresLongValuesWhole) {
    // 32767 and 32768 lie on either side of the signed 16-bit limit, and 100000 is also past
    // 65535.
    for (qsizetype length : {qsizetype(32767), qsizetype(32768), qsizetype(100000)}) {
        // length minus 4 x's plus ".gif" gives exactly length code units. For 32768, that is 32764
        // x's and ".gif".
        const QString value = QString(length - 4, u'x') + QStringLiteral(".gif");
        const FileLinks links =
            CollectFileLinks(QStringLiteral("<IMG SRC=") + value + QStringLiteral(">"), u"SRC");
        ASSERT_EQ(links.count, 1) << length;
        // The whole value must come back, so its size must equal the length; the "<< length"
        // message names the length that failed.
        EXPECT_EQ(links.list.first().size(), length);
    }
}

TEST(UpperCase, MapsEachCodeUnitToOne) {
    // The text is "a", then "ß" and the "ﬁ" ligature, which both grow under full case mapping,
    // then "z", "é", and an emoji stored as two surrogate units at indices 5 and 6.
    const QString text = QString::fromUtf8("aßﬁz\u00e9\U0001F600");
    const QString upper = UpperCaseOneForOne(text);
    // Equal sizes prove that "ß" and "ﬁ" each stayed one unit, which keeps "z" at index 3 and "é"
    // at 4 in both strings.
    ASSERT_EQ(upper.size(), text.size());
    EXPECT_EQ(upper[0], u'A');
    EXPECT_EQ(upper[3], u'Z');
    EXPECT_EQ(upper[4], QChar(0x00C9));
    // Surrogate halves pass through unchanged.
    EXPECT_EQ(upper.right(2), text.right(2));
}

}  // namespace
}  // namespace zamuro
