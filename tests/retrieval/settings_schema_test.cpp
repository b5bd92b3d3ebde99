// The declared settings: their text forms and limits, as the settings file,
// the settings window and zamuro-cli read them.
#include <gtest/gtest.h>
#include <QSettings>
#include <QTemporaryDir>

#include <limits>
#include <optional>
#include <string>

#include "harvest_settings.h"
#include "option_table.h"
#include "settings_schema.h"

namespace zamuro {
namespace {

// Text for ParseByteSize and the byte count it must give; nullopt marks text that must be refused.
struct SizeCase {
    const char* name;
    const char* text;
    std::optional<qint64> bytes;
};

class ByteSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(ByteSizeTest, Reads) {
    EXPECT_EQ(ParseByteSize(QString::fromUtf8(GetParam().text)), GetParam().bytes);
}

// By the table, K, M and G multiply by 2^10, 2^20 and 2^30 in any case, and an "iB" ending is also
// read, so "32mib" gives 33554432. Zero, signs, fractions, blanks and unknown units are refused.
// 8589934591 is 2^33 − 1, so "8589934591G" is 2^63 − 2^30, which still fits in qint64; the
// overflow row goes past that range and must be refused rather than wrap.
INSTANTIATE_TEST_SUITE_P(
    Cases, ByteSizeTest,
    ::testing::Values(SizeCase{"bytes", "1048576", 1048576}, SizeCase{"kilo", "512K", 512 << 10},
                      SizeCase{"mebi_any_case", "32mib", qint64(32) << 20},
                      SizeCase{"giga", "2G", qint64(2) << 30}, SizeCase{"zero", "0", std::nullopt},
                      SizeCase{"empty", "", std::nullopt}, SizeCase{"negative", "-5", std::nullopt},
                      SizeCase{"fraction", "1.5M", std::nullopt},
                      SizeCase{"unknown_unit", "12X", std::nullopt},
                      SizeCase{"blank_inside", "12 K", std::nullopt},
                      SizeCase{"overflow", "9999999999999999999G", std::nullopt},
                      SizeCase{"largest", "8589934591G", qint64(8589934591) << 30}),
    [](const auto& info) { return std::string(info.param.name); });

struct IntCase {
    const char* name;
    const char* text;
    std::optional<int> value;
};

class IntSettingTest : public ::testing::TestWithParam<IntCase> {};

// The number of transfers: 1 to 32.
TEST_P(IntSettingTest, TakesWholeNumbersWithinTheLimits) {
    // FromText refuses text outside the limits instead of pulling it in; Clamp, below, is the one
    // that pulls values in.
    EXPECT_EQ(setting::kParallelTransfers.FromText(QString::fromUtf8(GetParam().text)),
              GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Cases, IntSettingTest,
                         ::testing::Values(IntCase{"lowest", "1", 1}, IntCase{"highest", "32", 32},
                                           IntCase{"below", "0", std::nullopt},
                                           IntCase{"above", "33", std::nullopt},
                                           IntCase{"empty", "", std::nullopt},
                                           IntCase{"word", "six", std::nullopt},
                                           IntCase{"fraction", "2.5", std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(IntSetting, ClampsIntoTheLimits) {
    // Clamp takes a qint64 and holds retries to 0 through 10: -3 becomes 0, 4 stays, and the
    // largest qint64 becomes 10 without overflowing.
    EXPECT_EQ(setting::kRetries.Clamp(-3), 0);
    EXPECT_EQ(setting::kRetries.Clamp(4), 4);
    EXPECT_EQ(setting::kRetries.Clamp(std::numeric_limits<qint64>::max()), 10);
}

// The settings file holds every value within its limits, whatever a run
// was given: times in whole seconds, the page size in whole MiB.
TEST(OptionTable, WritesIntoTheLimits) {
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    QSettings file(scratch.filePath(QStringLiteral("z.conf")), QSettings::IniFormat);
    HarvestSettings s;
    // Writes one setting through its option table entry, found by its command line name, and
    // returns the text the file then holds under that entry's key.
    const auto stored = [&](const char* name) {
        const Option* option = FindOption(QLatin1StringView(name));
        option->Write(file, option->get(s));
        return file.value(option->key).toString();
    };
    // Times round to the nearest second, so 1499 ms gives 1 and 1500 ms gives 2; 0 ms is raised to
    // the lowest limit, 1.
    s.transfer.connectTimeout = std::chrono::milliseconds(1499);
    EXPECT_EQ(stored("connect-timeout"), "1");
    s.transfer.connectTimeout = std::chrono::milliseconds(1500);
    EXPECT_EQ(stored("connect-timeout"), "2");
    s.transfer.connectTimeout = std::chrono::milliseconds(0);
    EXPECT_EQ(stored("connect-timeout"), "1");
    // Two hours is stored as 3600, the stall limit's ceiling.
    s.transfer.stallTimeout = std::chrono::hours(2);
    EXPECT_EQ(stored("stall-timeout"), "3600");
    // The page size is stored in whole MiB, rounded down: 3 MiB plus 5 bytes gives 3, 100 bytes is
    // raised to 1, and 2^40 bytes is capped at 1024.
    s.transfer.maxPageBytes = (qint64(3) << 20) + 5;
    EXPECT_EQ(stored("max-page-size"), "3");
    s.transfer.maxPageBytes = 100;
    EXPECT_EQ(stored("max-page-size"), "1");
    s.transfer.maxPageBytes = qint64(1) << 40;
    EXPECT_EQ(stored("max-page-size"), "1024");
    // Retries are capped at 10 on writing as well as on reading.
    s.retries = 99;
    EXPECT_EQ(stored("retries"), "10");
}

// Every name of a value reads as that value, and a value writes as a name
// that reads back as itself.
template <typename Enum>
void ExpectNamesReadBack(const EnumSetting<Enum>& setting) {
    for (const EnumName<Enum>& each : setting.names) {
        const QString name = QString::fromLatin1(each.name);
        EXPECT_EQ(setting.FromText(name), std::optional<Enum>(each.value)) << each.name;
        EXPECT_EQ(setting.FromText(setting.ToText(each.value)), std::optional<Enum>(each.value))
            << each.name;
        // Matching is case-sensitive, so the upper-cased name must be refused.
        EXPECT_EQ(setting.FromText(name.toUpper()), std::nullopt) << each.name;
    }
    // Empty text never reads as any value.
    EXPECT_EQ(setting.FromText(u""), std::nullopt);
}

TEST(EnumSetting, NamesReadBack) {
    ExpectNamesReadBack(setting::kMode);
    ExpectNamesReadBack(setting::kTypes);
    ExpectNamesReadBack(setting::kExistingFiles);
}

TEST(EnumSetting, KeepAndKeepBothAreOneValueWrittenAsBefore) {
    // "keep" is a second name for KeepBoth; ToText still writes "keep-both", and Choices lists
    // every accepted name, the shorter one last.
    EXPECT_EQ(setting::kExistingFiles.FromText(u"keep"), ExistingFiles::KeepBoth);
    EXPECT_EQ(setting::kExistingFiles.FromText(u"keep-both"), ExistingFiles::KeepBoth);
    EXPECT_EQ(setting::kExistingFiles.ToText(ExistingFiles::KeepBoth), QStringLiteral("keep-both"));
    EXPECT_EQ(setting::kExistingFiles.Choices(),
              QStringLiteral("replace, skip, keep-both or keep"));
}

TEST(BoolSetting, OnlyTrueAndFalse) {
    // Reading accepts only what writing produces, so neither numbers nor upper-case forms count as
    // booleans.
    EXPECT_EQ(BoolSetting::FromText(BoolSetting::ToText(true)), true);
    EXPECT_EQ(BoolSetting::FromText(BoolSetting::ToText(false)), false);
    EXPECT_EQ(BoolSetting::FromText(u"1"), std::nullopt);
    EXPECT_EQ(BoolSetting::FromText(u"TRUE"), std::nullopt);
}

TEST(HarvestSettings, DefaultsAreTheDeclaredOnes) {
    const HarvestSettings defaults;
    // The settings store falls back to these same numbers, and its tests below expect 6 transfers
    // and 2 retries from an empty or damaged file.
    EXPECT_EQ(defaults.parallelTransfers, 6);
    EXPECT_EQ(defaults.retries, 2);
    EXPECT_EQ(defaults.existingFiles, ExistingFiles::Replace);
    EXPECT_EQ(defaults.transfer.connectTimeout, std::chrono::seconds(60));
    EXPECT_EQ(defaults.transfer.maxPageBytes, qint64(32) << 20);
    EXPECT_EQ(defaults.transfer.maxTransferTime, std::chrono::milliseconds(0));
    EXPECT_EQ(kDefaultKeyword, u"EMBED");
}

}  // namespace
}  // namespace zamuro
