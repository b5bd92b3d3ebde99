/*
 * Checks which file names a FileTypeSet keeps for each type choice and reading mode, how
 * ParseTypeChoice turns typed text into a choice or an error, and that CollectFileLinks filters by
 * whatever set it is handed. Two table-driven suites run MatchCase rows through
 * FileTypeSet::ForChoice and ParseCase rows through ParseTypeChoice. Plain tests pin the size of
 * the Classic set and the extra extensions Media adds. The rows show that matching ignores case
 * and compares the ending after a dot. ModeDefault picks Classic for keyword reading and Media for
 * whole-page reading.
 */
#include <gtest/gtest.h>

#include "../support/qstring_printer.h"

#include "file_types.h"
#include "link_scanner.h"

namespace zamuro {
namespace {

// One row of the matching table: a choice and mode, a custom list that only Custom rows use, a
// file name, and whether the set built from them should keep that name.
struct MatchCase {
    const char* name;
    TypeChoice choice;
    ReadingMode mode;
    QStringList custom;
    const char* file;
    bool kept;
};

// Prints only the row's name, so a failing row is named instead of being shown as gtest's byte
// dump of the struct.
void PrintTo(const MatchCase& c, std::ostream* os) {
    *os << c.name;
}

class TypeSetTest : public ::testing::TestWithParam<MatchCase> {};

// Builds the set from the row's choice, mode and custom list, then asks whether the file name
// matches it.
TEST_P(TypeSetTest, KeepsTheNamesOfItsTypes) {
    const MatchCase& c = GetParam();
    EXPECT_EQ(FileTypeSet::ForChoice(c.choice, c.mode, c.custom).Matches(QString::fromUtf8(c.file)),
              c.kept);
}

// Short aliases keep each table row on one line.
constexpr auto kKeyword = ReadingMode::Keyword;
constexpr auto kWhole = ReadingMode::WholePage;

// The rows show that matching ignores case (A.JpEg) and compares whole extensions, so a.aux is not
// taken for .au. A name that is only an extension still matches, but a bare word such as mp4 or
// xpdf never does. Custom entries match with or without their leading dot, and an entry with an
// inner dot such as tar.gz matches the full ending in any case.
INSTANTIATE_TEST_SUITE_P(
    Cases, TypeSetTest,
    ::testing::Values(
        MatchCase{"classic_gif", TypeChoice::Classic, kWhole, {}, "a.gif", true},
        MatchCase{"classic_any_case", TypeChoice::Classic, kWhole, {}, "A.JpEg", true},
        MatchCase{"classic_no_webp", TypeChoice::Classic, kWhole, {}, "a.webp", false},
        MatchCase{"classic_au_not_aux", TypeChoice::Classic, kWhole, {}, "a.aux", false},
        MatchCase{"classic_only_extension", TypeChoice::Classic, kWhole, {}, ".gif", true},
        MatchCase{"media_webp", TypeChoice::Media, kKeyword, {}, "a.WEBP", true},
        MatchCase{"media_opus", TypeChoice::Media, kKeyword, {}, "s.opus", true},
        MatchCase{"media_keeps_classic", TypeChoice::Media, kKeyword, {}, "g.class", true},
        MatchCase{"media_no_html", TypeChoice::Media, kKeyword, {}, "index.html", false},
        MatchCase{"media_no_bare_word", TypeChoice::Media, kKeyword, {}, "mp4", false},
        MatchCase{
            "default_keyword_is_classic", TypeChoice::ModeDefault, kKeyword, {}, "a.mp4", false},
        MatchCase{
            "default_whole_page_is_media", TypeChoice::ModeDefault, kWhole, {}, "a.mp4", true},
        MatchCase{"custom_with_dot", TypeChoice::Custom, kWhole, {".pdf", "ZIP"}, "r.PDF", true},
        MatchCase{"custom_without_dot", TypeChoice::Custom, kWhole, {".pdf", "ZIP"}, "r.zip", true},
        MatchCase{"custom_only_those", TypeChoice::Custom, kWhole, {".pdf", "ZIP"}, "a.gif", false},
        MatchCase{"custom_needs_the_dot", TypeChoice::Custom, kWhole, {"pdf"}, "xpdf", false},
        MatchCase{"custom_inner_dot", TypeChoice::Custom, kWhole, {"tar.gz"}, "a.TAR.GZ", true}),
    [](const auto& info) { return std::string(info.param.name); });

// Media must hold every Classic extension. The contains checks against upper-case, dot-led strings
// such as .WEBP show the form in which extensions are stored.
TEST(TypeSet, MediaHoldsClassicAndTheListedTypes) {
    const FileTypeSet mediaSet = FileTypeSet::Media();
    const FileTypeSet classicSet = FileTypeSet::Classic();
    const QStringList& media = mediaSet.extensions();
    for (const QString& ext : classicSet.extensions()) {
        EXPECT_TRUE(media.contains(ext)) << ext.toStdString();
    }
    // Pins the Classic count at 13 so an added or dropped extension is noticed; Media is checked
    // only for containment and may hold more.
    EXPECT_EQ(classicSet.extensions().size(), 13);
    for (const char* ext : {".WEBP", ".AVIF", ".SVG", ".BMP",  ".ICO",  ".TIF",  ".TIFF", ".JFIF",
                            ".APNG", ".MP4",  ".M4V", ".WEBM", ".MOV",  ".MKV",  ".OGV",  ".MP3",
                            ".M4A",  ".AAC",  ".OGG", ".OGA",  ".OPUS", ".FLAC", ".WEBA"}) {
        EXPECT_TRUE(media.contains(QString::fromLatin1(ext))) << ext;
    }
}

// One row for ParseTypeChoice: the input text, the expected choice and normalised custom list, and
// whether an error is expected. The choice and list are compared only when no error is expected.
struct ParseCase {
    const char* name;
    const char* text;
    TypeChoice choice;
    QStringList custom;
    bool error;
};

void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.name;
}

class ParseTypesTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTypesTest, ReadsTheChoiceOrSaysWhatIsWrong) {
    const ParseCase& c = GetParam();
    const ParsedTypes parsed = ParseTypeChoice(QString::fromUtf8(c.text));
    // An error is signalled by a non-empty error string, which is streamed on failure so the
    // message shows.
    EXPECT_EQ(!parsed.error.isEmpty(), c.error) << parsed.error.toStdString();
    if (!c.error) {
        EXPECT_EQ(parsed.choice, c.choice);
        EXPECT_EQ(parsed.customTypes, c.custom);
    }
}

// The words classic and media are recognised in any case. Any other text is read as a list whose
// entries are upper-cased, lose one leading dot and are kept once in first-seen order. Commas,
// semicolons and runs of spaces all separate entries. Empty or blank text, empty entries (a
// doubled or trailing comma), a lone dot, path or wildcard characters, an inner dot, full-width
// letters and a 17-letter entry are errors. ForChoice accepts tar.gz even though parsing refuses
// it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseTypesTest,
    ::testing::Values(
        ParseCase{"classic", "classic", TypeChoice::Classic, {}, false},
        ParseCase{"media_any_case", "MEDIA", TypeChoice::Media, {}, false},
        ParseCase{"list", "jpg,.PNG, webp", TypeChoice::Custom, {"JPG", "PNG", "WEBP"}, false},
        ParseCase{"duplicates_once", "jpg,JPG,.jpg", TypeChoice::Custom, {"JPG"}, false},
        ParseCase{"single", ".pdf", TypeChoice::Custom, {"PDF"}, false},
        ParseCase{"as_the_window_writes_it",
                  "jpg; png  webp",
                  TypeChoice::Custom,
                  {"JPG", "PNG", "WEBP"},
                  false},
        ParseCase{"empty", "", TypeChoice::ModeDefault, {}, true},
        ParseCase{"blank", "  ", TypeChoice::ModeDefault, {}, true},
        ParseCase{"only_comma", ",", TypeChoice::ModeDefault, {}, true},
        ParseCase{"empty_entry", "jpg,,png", TypeChoice::ModeDefault, {}, true},
        ParseCase{"only_dot", "jpg,.", TypeChoice::ModeDefault, {}, true},
        ParseCase{"path", "../x", TypeChoice::ModeDefault, {}, true},
        ParseCase{"pattern", "*.jpg", TypeChoice::ModeDefault, {}, true},
        ParseCase{"trailing_comma", "jpg,", TypeChoice::ModeDefault, {}, true},
        ParseCase{"inner_dot", "tar.gz", TypeChoice::ModeDefault, {}, true},
        ParseCase{"non_ascii", "ｊｐｇ", TypeChoice::ModeDefault, {}, true},
        ParseCase{"too_long", "abcdefghijklmnopq", TypeChoice::ModeDefault, {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// CollectFileLinks with Classic gives the same list as its two-argument form. Media adds b.webp,
// and a custom pdf set keeps only c.PDF, in the case written in the page.
TEST(TypeSet, KeywordScanWithAnotherSet) {
    const QString page = QStringLiteral("<IMG SRC=a.gif><IMG SRC=b.webp><IMG SRC=c.PDF>");
    EXPECT_EQ(CollectFileLinks(page, u"SRC", FileTypeSet::Classic()).list,
              CollectFileLinks(page, u"SRC").list);
    EXPECT_EQ(CollectFileLinks(page, u"SRC", FileTypeSet::Media()).list,
              (QStringList{"a.gif", "b.webp"}));
    EXPECT_EQ(CollectFileLinks(page, u"SRC", FileTypeSet::FromExtensions({"pdf"})).list,
              QStringList{"c.PDF"});
}

}  // namespace
}  // namespace zamuro
