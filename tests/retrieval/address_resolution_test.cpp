/*
 * Tests address resolution with tables of cases, each turned into its own named test.
 * ResolveReference takes a page's final address and a reference as written, and must give a
 * fetchable flag and a fully encoded fetch address. DecodeCharacterReferences must decode entities
 * and numeric references in a single pass. ScanFileLinks must keep the slashes it steps over in
 * asWritten while its value, position and list match CollectFileLinks. Each suite gets its test
 * names from the row's name through the shared lambda, so a failing row is reported by name.
 */
#include <gtest/gtest.h>

#include "../support/qstring_printer.h"

#include <QUrl>

#include "address_resolution.h"
#include "link_scanner.h"

namespace zamuro {
namespace {

// One resolution row; a non-fetchable row can still expect address text, since a scheme such as
// data: or mailto: parses to a valid address that the harvest must skip.
struct ResolveCase {
    const char* name;
    const char* page;       // the page's final address
    const char* reference;  // as the page wrote it
    const char* expected;   // the fetch address, fully encoded; "" when none
    bool fetchable;
};

// googletest finds this by argument-dependent lookup and uses it when printing a parameter;
// without it, a failing row is shown as raw struct bytes.
void PrintTo(const ResolveCase& c, std::ostream* os) {
    *os << c.name;
}

class ResolveReferenceTest : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveReferenceTest, GivesTheAddressABrowserFetches) {
    const ResolveCase& c = GetParam();
    const ResolvedReference r =
        ResolveReference(QUrl(QString::fromUtf8(c.page)), QString::fromUtf8(c.reference));
    EXPECT_EQ(r.fetchable, c.fetchable);
    // An invalid address is compared as the empty string, which is how broken_address and
    // no_page_address_relative expect "no address at all".
    EXPECT_EQ(r.address.isValid() ? FetchAddressText(r.address) : QString(),
              QString::fromUtf8(c.expected));
}

// The mends: each of these went wrong with the page-folder rule.
INSTANTIATE_TEST_SUITE_P(
    Mends, ResolveReferenceTest,
    ::testing::Values(
        ResolveCase{"root_relative", "http://host/dir/page.html", "/img/a.gif",
                    "http://host/img/a.gif", true},
        ResolveCase{"scheme_relative", "http://host/dir/page.html", "//cdn.example/x.gif",
                    "http://cdn.example/x.gif", true},
        ResolveCase{"scheme_relative_keeps_https", "https://host/p", "//cdn.example/x.gif",
                    "https://cdn.example/x.gif", true},
        ResolveCase{"host_only_https_page", "https://host", "a.gif", "https://host/a.gif", true},
        ResolveCase{"after_redirect_to_folder", "http://h/gallery/", "a.gif",
                    "http://h/gallery/a.gif", true},
        ResolveCase{"without_final_slash", "http://h/gallery", "a.gif", "http://h/a.gif", true},
        ResolveCase{"amp_decoded", "http://host/dir/page.html", "Tom&amp;Jerry.gif",
                    "http://host/dir/Tom&Jerry.gif", true},
        ResolveCase{"numeric_references", "http://host/dir/", "a&#38;b&#x26;c.gif",
                    "http://host/dir/a&b&c.gif", true},
        ResolveCase{"legacy_name_before_equals_kept", "http://host/dir/", "x.php?a=1&copy=2.gif",
                    "http://host/dir/x.php?a=1&copy=2.gif", true},
        ResolveCase{"blanks_trimmed", "http://host/dir/", " \t a.gif \n", "http://host/dir/a.gif",
                    true},
        ResolveCase{"line_break_inside_removed", "http://host/dir/", "pics/\nlong.gif",
                    "http://host/dir/pics/long.gif", true},
        ResolveCase{"dot_segments", "http://host/a/b/c.html", "./../x/./y.gif",
                    "http://host/a/x/y.gif", true},
        ResolveCase{"absolute_other_host", "http://host/dir/", "https://other/y/b.wav",
                    "https://other/y/b.wav", true},
        ResolveCase{"absolute_upper_case_scheme", "http://host/dir/", "HTTP://other/y/b.wav",
                    "http://other/y/b.wav", true},
        ResolveCase{"query_only", "http://host/dir/p.html?a=1", "?b=2.gif",
                    "http://host/dir/p.html?b=2.gif", true},
        ResolveCase{"non_ascii_encoded", "http://host/dir/", "画像.gif",
                    "http://host/dir/%E7%94%BB%E5%83%8F.gif", true},
        ResolveCase{"space_and_del_encoded", "http://host/dir/", "a b\x7f.gif",
                    "http://host/dir/a%20b%7F.gif", true},
        ResolveCase{"percent_sign_encoded", "http://host/dir/", "100%.gif",
                    "http://host/dir/100%25.gif", true},
        ResolveCase{"data_skipped", "http://host/dir/", "data:image/gif;base64,R0lG",
                    "data:image/gif;base64,R0lG", false},
        ResolveCase{"javascript_skipped", "http://host/dir/", "javascript:void(0)",
                    "javascript:void(0)", false},
        ResolveCase{"mailto_skipped", "http://host/dir/", "mailto:a@b.example",
                    "mailto:a@b.example", false},
        ResolveCase{"ftp_skipped", "http://host/dir/", "ftp://host/a.gif", "ftp://host/a.gif",
                    false},
        ResolveCase{"broken_address", "http://host/dir/", "http://[bad/a.gif", "", false},
        ResolveCase{"no_page_address_relative", "", "a.gif", "", false},
        ResolveCase{"no_page_address_absolute", "", "http://h/x/../a.gif", "http://h/a.gif", true}),
    [](const auto& info) { return std::string(info.param.name); });

// Every row of the page-folder rule's tables where that rule gives a sound
// address: the browser's resolution gives the same one (with "./" and "../"
// resolved). The rows where it gave a wrong address are in the mends above and
// in OldRuleDepartures below.
INSTANTIATE_TEST_SUITE_P(
    OldRuleRows, ResolveReferenceTest,
    ::testing::Values(
        ResolveCase{"base_page_in_folder", "http://host/dir/page.html", "a.gif",
                    "http://host/dir/a.gif", true},
        ResolveCase{"base_folder", "http://host/dir/", "a.gif", "http://host/dir/a.gif", true},
        ResolveCase{"base_host_only", "http://host", "a.gif", "http://host/a.gif", true},
        ResolveCase{"base_short_address", "http://a", "a.gif", "http://a/a.gif", true},
        ResolveCase{"base_https_page", "https://host/x/y.htm", "a.gif", "https://host/x/a.gif",
                    true},
        ResolveCase{"ref_plain", "http://host/dir/", "a.mid", "http://host/dir/a.mid", true},
        ResolveCase{"ref_subfolder", "http://host/dir/", "snd/a.mid", "http://host/dir/snd/a.mid",
                    true},
        ResolveCase{"ref_parent", "http://host/dir/", "../a.mid", "http://host/a.mid", true},
        ResolveCase{"ref_absolute", "http://host/dir/", "http://other/y/b.wav",
                    "http://other/y/b.wav", true},
        ResolveCase{"ref_script_query", "http://host/dir/", "dl.php?f=pics/c.gif",
                    "http://host/dir/dl.php?f=pics/c.gif", true},
        ResolveCase{"ref_query_name", "http://host/dir/", "x.php?f=a.mid",
                    "http://host/dir/x.php?f=a.mid", true}),
    [](const auto& info) { return std::string(info.param.name); });

// Rows where the page-folder rule gave a syntactically valid address that is
// not the one a browser loads: a "/" inside the query taken for a folder, and
// the quirk that drops a doubled final "/".
INSTANTIATE_TEST_SUITE_P(OldRuleDepartures, ResolveReferenceTest,
                         ::testing::Values(ResolveCase{"slash_in_query",
                                                       "http://host/dir/page.html?x=1/2", "a.gif",
                                                       "http://host/dir/a.gif", true},
                                           ResolveCase{"doubled_final_slash", "http://host//",
                                                       "a.gif", "http://host//a.gif", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// One character-reference row: the text as the page wrote it, and the text after decoding.
struct DecodeCase {
    const char* name;
    const char* text;
    const char* expected;
};

void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.name;
}

class DecodeReferencesTest : public ::testing::TestWithParam<DecodeCase> {};

// "decoded_once" shows the single pass: "&amp;amp;" gives "&amp;", not "&".
TEST_P(DecodeReferencesTest, DecodesAsABrowserDoes) {
    EXPECT_EQ(DecodeCharacterReferences(QString::fromUtf8(GetParam().text)),
              QString::fromUtf8(GetParam().expected));
}

// Rows cover named, legacy (no semicolon), decimal and hex forms; &#150; maps through the
// Windows-1252 range to U+2013, and zero, a surrogate or anything above 0x10FFFF becomes U+FFFD.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeReferencesTest,
    ::testing::Values(DecodeCase{"none", "a/b.gif", "a/b.gif"},
                      DecodeCase{"named", "&lt;&gt;&quot;&apos;&amp;", "<>\"'&"},
                      DecodeCase{"nbsp", "a&nbsp;b", "a\u00a0b"},
                      DecodeCase{"unknown_name_kept", "&bogus;x", "&bogus;x"},
                      DecodeCase{"legacy_without_semicolon", "a&amp b", "a& b"},
                      DecodeCase{"legacy_before_letter_kept", "a&ampb", "a&ampb"},
                      DecodeCase{"decimal_and_hex", "&#x41;&#66;&#X43", "ABC"},
                      DecodeCase{"windows_1252_range", "&#150;", "\u2013"},
                      DecodeCase{"zero_and_surrogate", "&#0;&#xD800;", "\ufffd\ufffd"},
                      DecodeCase{"too_large", "&#x110000;", "\ufffd"},
                      DecodeCase{"astral", "&#x1F600;", "\U0001F600"},
                      DecodeCase{"lone_ampersand", "a & b &# &#x;", "a & b &# &#x;"},
                      DecodeCase{"decoded_once", "&amp;amp;", "&amp;"}),
    [](const auto& info) { return std::string(info.param.name); });

// The keyword scan reports each entry with the slashes it stepped over, so the
// harvest can resolve the reference as written; its list stays as it was.
struct AsWrittenCase {
    // Row name, which becomes the test name.
    const char* name;
    // The page text scanned with the keyword "SRC"; each row holds exactly one entry.
    const char* page;
    // The entry as the list reports it, with the leading slashes left out.
    const char* value;
    // The entry with those slashes kept, so "/img/a.gif" can resolve from the root rather than
    // from the page's folder.
    const char* asWritten;
};

void PrintTo(const AsWrittenCase& c, std::ostream* os) {
    *os << c.name;
}

class ScanAsWrittenTest : public ::testing::TestWithParam<AsWrittenCase> {};

// Checks one entry's value, asWritten and position, and that the list from CollectFileLinks is
// unchanged by the slashes.
TEST_P(ScanAsWrittenTest, KeepsTheLeadingSlashes) {
    const AsWrittenCase& c = GetParam();
    const QString page = QString::fromUtf8(c.page);
    // The keyword is matched against the markup, so "IMG SRC" and "img src" on the mixed page
    // below both count.
    const QList<ScannedLink> links = ScanFileLinks(page, u"SRC");
    // ASSERT stops the test before links[0] is read when the scan finds nothing.
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links[0].value, QString::fromUtf8(c.value));
    EXPECT_EQ(links[0].asWritten, QString::fromUtf8(c.asWritten));
    // position indexes the value inside the page, not asWritten; for "/img/a.gif" it points past
    // the slash.
    EXPECT_EQ(page.sliced(links[0].position, links[0].value.size()), links[0].value);
    // The list holds the value, without slashes, exactly as before asWritten existed.
    EXPECT_EQ(CollectFileLinks(page, u"SRC").list, QStringList{links[0].value});
}

// In slash_before_quote_not_taken the "/" sits before the opening quote, so it is not part of the
// reference and asWritten is just "a.gif".
INSTANTIATE_TEST_SUITE_P(
    Cases, ScanAsWrittenTest,
    ::testing::Values(AsWrittenCase{"plain", "<IMG SRC=\"a/b.gif\">", "a/b.gif", "a/b.gif"},
                      AsWrittenCase{"root", "<IMG SRC=\"/img/a.gif\">", "img/a.gif", "/img/a.gif"},
                      AsWrittenCase{"scheme_relative", "<IMG SRC=//cdn.example/x.gif>",
                                    "cdn.example/x.gif", "//cdn.example/x.gif"},
                      AsWrittenCase{"blanks_and_quote_before", "<IMG SRC = \" //img/x.gif\">",
                                    "img/x.gif", "//img/x.gif"},
                      AsWrittenCase{"slash_before_quote_not_taken", "<IMG SRC=/\"a.gif\">", "a.gif",
                                    "a.gif"},
                      AsWrittenCase{"reference_kept", "<IMG SRC=\"Tom&amp;Jerry.gif\">",
                                    "Tom&amp;Jerry.gif", "Tom&amp;Jerry.gif"}),
    [](const auto& info) { return std::string(info.param.name); });

// Checks that the entries of ScanFileLinks and of CollectFileLinks are the same, in the same
// order, when some candidates are dropped.
TEST(ScanAsWritten, SameEntriesAsTheListOnAMixedPage) {
    // Five candidates: "/CGI/x.gif" is dropped for holding "CGI" and "c.bmp" for its extension,
    // leaving three.
    const QString page = QStringLiteral(
        "<IMG SRC=/a.gif><IMG SRC=\"/CGI/x.gif\"><img src=//h/b.JPG><IMG SRC=c.bmp>"
        "<IMG SRC=\"d.wav\">");
    // The scan's values are collected in order to compare with the list as a whole.
    const QList<ScannedLink> links = ScanFileLinks(page, u"SRC");
    QStringList values;
    for (const ScannedLink& link : links) {
        values.append(link.value);
    }
    // Comparing whole lists checks both the order and the count.
    EXPECT_EQ(values, CollectFileLinks(page, u"SRC").list);
    // Three entries must be left before indexing; "b.JPG" counts because the extension is matched
    // without regard to case.
    ASSERT_EQ(links.size(), 3);
    EXPECT_EQ(links[0].asWritten, QStringLiteral("/a.gif"));
    // Two leading slashes are kept here, as written.
    EXPECT_EQ(links[1].asWritten, QStringLiteral("//h/b.JPG"));
    // An entry with no slash before it has an asWritten equal to its value.
    EXPECT_EQ(links[2].asWritten, QStringLiteral("d.wav"));
}

}  // namespace
}  // namespace zamuro
