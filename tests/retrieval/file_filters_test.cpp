// Files left out by name and address, as wget's --accept/--reject and
// --accept-regex/--reject-regex say it, and the plan that shows them.
#include <gtest/gtest.h>

#include <string>

#include "file_filters.h"
#include "harvest_plan.h"
#include "terminal_text.h"

namespace zamuro {
namespace {

struct FilterCase {
    const char* name;
    FileFilters filters;
    const char* file;
    const char* address;
    const char* refusal;  // empty: taken
};

void PrintTo(const FilterCase& c, std::ostream* os) {
    *os << c.name;
}

class FileFilterTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FileFilterTest, TakesOrSaysWhy) {
    QString error;
    const std::optional<FileFilter> filter = FileFilter::Make(GetParam().filters, error);
    ASSERT_TRUE(filter) << error.toStdString();
    const std::optional<FilterRefusal> refusal =
        filter->Refusal(QString::fromUtf8(GetParam().file), QString::fromUtf8(GetParam().address));
    EXPECT_EQ(refusal ? cli::FilterRefusalText(*refusal) : QString(),
              QString::fromUtf8(GetParam().refusal));
}

FileFilters Accept(QStringList patterns) {
    FileFilters f;
    f.accept = std::move(patterns);
    return f;
}
FileFilters Reject(QStringList patterns) {
    FileFilters f;
    f.reject = std::move(patterns);
    return f;
}
FileFilters Regex(QString accept, QString reject) {
    FileFilters f;
    f.acceptRegex = std::move(accept);
    f.rejectRegex = std::move(reject);
    return f;
}

constexpr char kAddress[] = "http://host/img/Big_Photo.JPG?w=2";

INSTANTIATE_TEST_SUITE_P(
    Cases, FileFilterTest,
    ::testing::Values(
        FilterCase{"nothing_given_takes_all", {}, "a.gif", kAddress, ""},
        FilterCase{"suffix_any_case", Accept({"jpg", "png"}), "Big_Photo.JPG", kAddress, ""},
        FilterCase{"suffix_is_not_a_substring", Accept({"jp"}), "a.jpg", kAddress,
                   "not in --accept jp"},
        FilterCase{"suffix_without_dot_as_wget", Accept({"gif"}), "agif", kAddress, ""},
        FilterCase{"not_accepted_names_the_list", Accept({"jpg", "png"}), "a.gif", kAddress,
                   "not in --accept jpg,png"},
        FilterCase{"pattern_whole_name", Accept({"big_*"}), "Big_Photo.JPG", kAddress, ""},
        FilterCase{"pattern_not_a_suffix", Accept({"*.jp?"}), "a.jpeg", kAddress,
                   "not in --accept *.jp?"},
        FilterCase{"pattern_class", Accept({"img[0-9].png"}), "IMG7.png", kAddress, ""},
        FilterCase{"reject_names_the_pattern", Reject({"*thumb*", "gif"}), "a_THUMB_1.jpg",
                   kAddress, "matches --reject *thumb*"},
        FilterCase{"reject_suffix", Reject({"*thumb*", "gif"}), "b.GIF", kAddress,
                   "matches --reject gif"},
        FilterCase{"reject_passes_others", Reject({"gif"}), "b.png", kAddress, ""},
        FilterCase{"accept_regex_anywhere", Regex("/img/", ""), "x", kAddress, ""},
        FilterCase{"accept_regex_misses", Regex("^https:", ""), "x", kAddress,
                   "address does not match --accept-regex ^https:"},
        FilterCase{"reject_regex_query", Regex("", "\\?w=\\d"), "x", kAddress,
                   "address matches --reject-regex \\?w=\\d"},
        FilterCase{"regex_keeps_letter_case", Regex("", "big_photo"), "x", kAddress, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FileFilter, ABadRegularExpressionIsSaid) {
    QString error;
    EXPECT_FALSE(FileFilter::Make(Regex("(", ""), error));
    // In words: the library names no command-line option.
    EXPECT_TRUE(error.contains("expression of addresses to accept")) << error.toStdString();
    EXPECT_FALSE(error.contains("--")) << error.toStdString();
    error.clear();
    EXPECT_FALSE(FileFilter::Make(Regex("", "[z-a]"), error));
    EXPECT_TRUE(error.contains("expression of addresses to reject")) << error.toStdString();
}

TEST(FileFilter, PatternListsAreCommaSeparated) {
    QString error;
    EXPECT_EQ(ParsePatternList(u" jpg, *.png ,a b", error), (QStringList{"jpg", "*.png", "a b"}));
    EXPECT_FALSE(ParsePatternList(u"jpg,,png", error));
    EXPECT_FALSE(ParsePatternList(u"jpg,", error));
    EXPECT_FALSE(ParsePatternList(u"", error));
}

// A left-out file's reason as the command line words it.
QString Why(const HarvestPlan::FilteredOut& left) {
    return left.refusal ? cli::FilterRefusalText(*left.refusal) : left.reason;
}

TEST(FileFilter, ThePlanKeepsWhatIsTakenAndSaysWhatIsLeftOut) {
    HarvestSettings settings;
    settings.types = TypeChoice::Media;
    settings.filters.reject = {"*thumb*"};
    settings.filters.rejectRegex = "ads\\.";
    const QString page = QStringLiteral(
        "<EMBED SRC=a.jpg><EMBED SRC=a_thumb.jpg><EMBED SRC=//ads.example/b.png>"
        "<EMBED SRC=c.webp>");
    const HarvestPlan plan = PlanHarvest(page, "http://host/p/", "EMBED", settings);
    ASSERT_EQ(plan.files.size(), 2u);
    EXPECT_EQ(plan.files[0].localName, "a.jpg");
    EXPECT_EQ(plan.files[1].localName, "c.webp");
    ASSERT_EQ(plan.filteredOut.size(), 2u);
    EXPECT_EQ(plan.filteredOut[0].file.reference, "a_thumb.jpg");
    EXPECT_EQ(Why(plan.filteredOut[0]), "matches --reject *thumb*");
    EXPECT_EQ(plan.filteredOut[1].file.fetchAddress, "http://ads.example/b.png");
    EXPECT_EQ(Why(plan.filteredOut[1]), "address matches --reject-regex ads\\.");

    settings.mode = ReadingMode::WholePage;
    settings.filters = FileFilters();
    settings.filters.accept = {"webp"};
    const HarvestPlan whole = PlanHarvest(QStringLiteral("<img src=a.jpg><img src=c.webp>"),
                                          "http://host/p/", "", settings);
    ASSERT_EQ(whole.files.size(), 1u);
    EXPECT_EQ(whole.files[0].fetchAddress, "http://host/p/c.webp");
    ASSERT_EQ(whole.filteredOut.size(), 1u);
    EXPECT_EQ(Why(whole.filteredOut[0]), "not in --accept webp");
}

}  // namespace
}  // namespace zamuro
