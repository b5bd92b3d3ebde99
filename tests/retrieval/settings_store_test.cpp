// The settings kept between starts: what is written reads back, and whatever
// a damaged or foreign file holds reads as a valid value.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <tuple>

#include "file_types.h"
#include "kept_settings.h"
#include "settings_store.h"

using zamuro::ExistingFiles;
using zamuro::HarvestSettings;
using zamuro::ParseTypeList;
using zamuro::ReadingMode;
using zamuro::SettingsStore;
using zamuro::TypeChoice;
using zamuro::WindowChoices;
using zamuro::testing::Kept;

namespace {

// Fixture giving each test an empty INI file in a fresh temporary folder; tests swap the QSettings
// on it by calling Reopen, as a restart would.
class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An ASSERT in SetUp stops the test, so no test runs against a folder that could not be
        // made.
        ASSERT_TRUE(dir_.isValid());
        Reopen();
    }
    // A fresh QSettings on the same file, as the next start would see it.
    void Reopen() {
        // settings_ is null on the first call from SetUp. Later calls sync first, so everything
        // written through the old object is on disk before the new one reads the file.
        if (settings_) {
            settings_->sync();
        }
        settings_ = std::make_unique<QSettings>(dir_.filePath(QStringLiteral("zamuro.conf")),
                                                QSettings::IniFormat);
    }
    // Writes a value straight into the file, bypassing SettingsStore, to fake a damaged or foreign
    // file, then reopens so the store reads it from disk.
    void WriteRaw(const QString& key, const QVariant& value) {
        settings_->setValue(key, value);
        Reopen();
    }

    // Declared before settings_, so it is destroyed after it: the QSettings is gone before the
    // folder holding its file is removed.
    QTemporaryDir dir_;
    std::unique_ptr<QSettings> settings_;
};

TEST_F(SettingsStoreTest, NothingStoredReadsAsDefaults) {
    const SettingsStore store(*settings_);
    const HarvestSettings read = store.LoadHarvestSettings();
    const HarvestSettings defaults;
    EXPECT_EQ(read.mode, ReadingMode::Keyword);
    EXPECT_EQ(read.types, defaults.types);
    EXPECT_EQ(read.parallelTransfers, 6);
    EXPECT_EQ(read.retries, 2);
    EXPECT_EQ(read.existingFiles, ExistingFiles::Replace);
    EXPECT_TRUE(read.sendReferer);
    EXPECT_EQ(read.transfer.connectTimeout, defaults.transfer.connectTimeout);
    EXPECT_EQ(read.transfer.stallTimeout, defaults.transfer.stallTimeout);
    EXPECT_EQ(read.transfer.maxPageBytes, defaults.transfer.maxPageBytes);

    // wholePage has no value here, which the store keeps apart from a stored false.
    const WindowChoices choices = store.LoadWindowChoices();
    EXPECT_TRUE(choices.addresses.isEmpty());
    // The same default as kDefaultKeyword in the schema tests.
    EXPECT_EQ(choices.keyword, QStringLiteral("EMBED"));
    EXPECT_FALSE(choices.wholePage.has_value());
    EXPECT_TRUE(choices.downloadFolder.isEmpty());
}

// Every field is moved off its default, so a field that is saved but not loaded fails here. The
// comma and blank in the second address check that the stored list is not split on them.
TEST_F(SettingsStoreTest, EverythingReadsBackAfterARestart) {
    HarvestSettings written;
    written.mode = ReadingMode::WholePage;
    written.types = TypeChoice::Custom;
    written.customTypes = {QStringLiteral("WEBP"), QStringLiteral("MP4")};
    written.parallelTransfers = 32;
    written.retries = 0;
    written.existingFiles = ExistingFiles::KeepBoth;
    written.sendReferer = false;
    written.transfer.connectTimeout = std::chrono::seconds(7);
    written.transfer.stallTimeout = std::chrono::seconds(3600);
    written.transfer.maxPageBytes = qint64(5) << 20;
    WindowChoices choices;
    choices.addresses = {QStringLiteral("https://b.example/"),
                         QStringLiteral("http://a.example/x,y z")};
    choices.keyword = QStringLiteral("src");
    choices.wholePage = true;
    choices.downloadFolder = dir_.path();
    {
        SettingsStore store(*settings_);
        store.SaveHarvestSettings(written);
        store.SaveWindowChoices(choices);
    }
    Reopen();

    const SettingsStore store(*settings_);
    const HarvestSettings read = store.LoadHarvestSettings();
    EXPECT_EQ(read.mode, written.mode);
    EXPECT_EQ(read.types, written.types);
    EXPECT_EQ(read.customTypes, written.customTypes);
    EXPECT_EQ(read.parallelTransfers, 32);
    EXPECT_EQ(read.retries, 0);
    EXPECT_EQ(read.existingFiles, ExistingFiles::KeepBoth);
    EXPECT_FALSE(read.sendReferer);
    EXPECT_EQ(read.transfer.connectTimeout, std::chrono::seconds(7));
    EXPECT_EQ(read.transfer.stallTimeout, std::chrono::seconds(3600));
    EXPECT_EQ(read.transfer.maxPageBytes, qint64(5) << 20);

    const WindowChoices back = store.LoadWindowChoices();
    EXPECT_EQ(back.addresses, choices.addresses);
    EXPECT_EQ(back.keyword, choices.keyword);
    EXPECT_EQ(back.wholePage, std::optional<bool>(true));
    EXPECT_EQ(back.downloadFolder, choices.downloadFolder);
}

// A list of one must come back as a list of one, and an empty keyword must stay empty rather than
// turn back into "EMBED".
TEST_F(SettingsStoreTest, OneAddressAndAnEmptyKeywordReadBack) {
    WindowChoices choices;
    choices.addresses = {QStringLiteral("http://only.example/")};
    choices.keyword = QString();
    choices.wholePage = false;
    SettingsStore(*settings_).SaveWindowChoices(choices);
    Reopen();
    const WindowChoices back = SettingsStore(*settings_).LoadWindowChoices();
    EXPECT_EQ(back.addresses, choices.addresses);
    EXPECT_EQ(back.keyword, QString());
    EXPECT_EQ(back.wholePage, std::optional<bool>(false));
}

// A raw stored value under one harvest key, which the store must refuse on reading.
struct BadValue {
    const char* name;
    const char* key;
    QVariant value;
};

class SettingsStoreBadValueTest : public SettingsStoreTest,
                                  public ::testing::WithParamInterface<BadValue> {};

// Each bad value reads as that setting's default; the rest of the file stays usable.
TEST_P(SettingsStoreBadValueTest, ReadsAsTheDefault) {
    const BadValue& bad = GetParam();
    // Retries is set to 5 first, so a bad value elsewhere can be seen not to reset the settings
    // around it.
    WriteRaw(QStringLiteral("harvest/retries"), 5);
    WriteRaw(QString::fromLatin1(bad.key), bad.value);
    const HarvestSettings read = SettingsStore(*settings_).LoadHarvestSettings();
    const HarvestSettings defaults;
    EXPECT_EQ(read.mode, defaults.mode);
    EXPECT_EQ(read.types, defaults.types);
    EXPECT_EQ(read.parallelTransfers, defaults.parallelTransfers);
    // When the bad value is the retries key itself, it overwrote the 5, so retries must fall back
    // to the default.
    if (QString::fromLatin1(bad.key) != QStringLiteral("harvest/retries")) {
        EXPECT_EQ(read.retries, 5);
    } else {
        EXPECT_EQ(read.retries, defaults.retries);
    }
    EXPECT_EQ(read.existingFiles, defaults.existingFiles);
    EXPECT_EQ(read.sendReferer, defaults.sendReferer);
    EXPECT_EQ(read.transfer.connectTimeout, defaults.transfer.connectTimeout);
    EXPECT_EQ(read.transfer.stallTimeout, defaults.transfer.stallTimeout);
    EXPECT_EQ(read.transfer.maxPageBytes, defaults.transfer.maxPageBytes);
}

// Limits by the table: parallel transfers 1 to 32, retries 0 to 10, a connect time of at least 1
// second and a stall time of at most 3600. A "custom" type choice with no list is refused, and so
// is a page size of 2^20 MiB, far above the 1024 MiB the option table writes at most.
INSTANTIATE_TEST_SUITE_P(
    Values, SettingsStoreBadValueTest,
    ::testing::Values(BadValue{"ParallelZero", "harvest/parallelTransfers", 0},
                      BadValue{"ParallelTooMany", "harvest/parallelTransfers", 33},
                      BadValue{"ParallelText", "harvest/parallelTransfers", "six"},
                      BadValue{"RetriesNegative", "harvest/retries", -1},
                      BadValue{"RetriesTooMany", "harvest/retries", 11},
                      BadValue{"ModeUnknown", "harvest/mode", "sideways"},
                      BadValue{"TypesUnknown", "harvest/types", "everything"},
                      BadValue{"CustomWithoutList", "harvest/types", "custom"},
                      BadValue{"ExistingUnknown", "harvest/existingFiles", "overwrite-all"},
                      BadValue{"RefererNotABool", "harvest/sendReferer", "maybe"},
                      BadValue{"ConnectZero", "harvest/connectTimeoutSeconds", 0},
                      BadValue{"StallTooLong", "harvest/stallTimeoutSeconds", 3601},
                      BadValue{"PageHuge", "harvest/maxPageMiB", 1 << 20},
                      BadValue{"PageFraction", "harvest/maxPageMiB", "2.5"}),
    [](const ::testing::TestParamInfo<BadValue>& info) { return info.param.name; });

// The text stored for existingFiles and the value it must read as.
struct StoredName {
    const char* name;
    const char* stored;
    ExistingFiles expected;
};

class SettingsStoreExistingNameTest : public SettingsStoreTest,
                                      public ::testing::WithParamInterface<StoredName> {};

// Files written by earlier versions ("keep-both") and the command line's
// shorter form read alike; what is written is the first name.
TEST_P(SettingsStoreExistingNameTest, ReadsEveryName) {
    WriteRaw(QStringLiteral("harvest/existingFiles"), QString::fromLatin1(GetParam().stored));
    HarvestSettings read = SettingsStore(*settings_).LoadHarvestSettings();
    EXPECT_EQ(read.existingFiles, GetParam().expected);
    // Saving what was read and loading it again checks that whatever name gets written reads back
    // as the same value.
    SettingsStore(*settings_).SaveHarvestSettings(read);
    Reopen();
    EXPECT_EQ(SettingsStore(*settings_).LoadHarvestSettings().existingFiles, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Names, SettingsStoreExistingNameTest,
    ::testing::Values(StoredName{"Replace", "replace", ExistingFiles::Replace},
                      StoredName{"Skip", "skip", ExistingFiles::Skip},
                      StoredName{"KeepBoth", "keep-both", ExistingFiles::KeepBoth},
                      StoredName{"Keep", "keep", ExistingFiles::KeepBoth}),
    [](const ::testing::TestParamInfo<StoredName>& info) { return info.param.name; });

// KeepBoth is written as "keep-both", never as "keep", though both are read; the raw text is
// checked after a reopen.
TEST_F(SettingsStoreTest, KeepBothIsWrittenAsBefore) {
    HarvestSettings written;
    written.existingFiles = ExistingFiles::KeepBoth;
    SettingsStore(*settings_).SaveHarvestSettings(written);
    Reopen();
    EXPECT_EQ(settings_->value(QStringLiteral("harvest/existingFiles")).toString(),
              QStringLiteral("keep-both"));
}

// One bad entry ("../../x" holds path separators) refuses the whole list: types go back to the
// default choice and no custom list is kept, not even "jpg".
TEST_F(SettingsStoreTest, ABadCustomListFallsBackToTheDefaultTypes) {
    WriteRaw(QStringLiteral("harvest/types"), QStringLiteral("custom"));
    WriteRaw(QStringLiteral("harvest/customTypes"),
             QStringList{QStringLiteral("jpg"), QStringLiteral("../../x")});
    const HarvestSettings read = SettingsStore(*settings_).LoadHarvestSettings();
    EXPECT_EQ(read.types, HarvestSettings().types);
    EXPECT_TRUE(read.customTypes.isEmpty());
}

// Traced: the empty entry and the 9000-character one are dropped, and so is the second copy of
// dup. That leaves dup and then 0 through 29, and the cap keeps the first kMaxAddresses of them,
// dup through 18. "perhaps" is no boolean, so wholePage reads as unset.
TEST_F(SettingsStoreTest, StoredAddressesAreCheckedAndCapped) {
    QStringList stored;
    stored << QString() << QStringLiteral("http://dup.example/") << QString(9000, QLatin1Char('x'))
           << QStringLiteral("http://dup.example/");
    for (int i = 0; i < 30; ++i) {
        stored << QStringLiteral("http://%1.example/").arg(i);
    }
    WriteRaw(QStringLiteral("window/addresses"), stored);
    WriteRaw(QStringLiteral("window/wholePage"), QStringLiteral("perhaps"));
    const WindowChoices read = SettingsStore(*settings_).LoadWindowChoices();
    ASSERT_EQ(read.addresses.size(), SettingsStore::kMaxAddresses);
    EXPECT_EQ(read.addresses.first(), QStringLiteral("http://dup.example/"));
    EXPECT_EQ(read.addresses.at(1), QStringLiteral("http://0.example/"));
    EXPECT_EQ(read.addresses.last(), QStringLiteral("http://18.example/"));
    EXPECT_FALSE(read.wholePage.has_value());
}

// WithAddress puts the new address first, drops an earlier copy and cuts the list at 20, so after
// adding 0 through 24 it holds 24 down to 5. Adding 10 again moves it to the front without growing
// the list, and an empty address leaves the list as it was.
TEST(SettingsStoreAddresses, NewestFirstWithoutCopiesAtMostTwenty) {
    QStringList list;
    for (int i = 0; i < 25; ++i) {
        list = SettingsStore::WithAddress(list, QStringLiteral("http://%1.example/").arg(i));
    }
    ASSERT_EQ(list.size(), 20);
    EXPECT_EQ(list.first(), QStringLiteral("http://24.example/"));
    EXPECT_EQ(list.last(), QStringLiteral("http://5.example/"));

    list = SettingsStore::WithAddress(list, QStringLiteral("http://10.example/"));
    ASSERT_EQ(list.size(), 20);
    EXPECT_EQ(list.first(), QStringLiteral("http://10.example/"));
    EXPECT_EQ(list.count(QStringLiteral("http://10.example/")), 1);

    EXPECT_EQ(SettingsStore::WithAddress(list, QString()), list);
}

// Clear removes the harvest and the window keys alike; Sync puts the empty state on disk before
// Reopen, and retries then reads as the default 2.
TEST_F(SettingsStoreTest, ClearForgetsEverything) {
    HarvestSettings written;
    written.retries = 9;
    SettingsStore store(*settings_);
    store.SaveHarvestSettings(written);
    store.SaveAddresses({QStringLiteral("http://a.example/")});
    store.Clear();
    store.Sync();
    Reopen();
    EXPECT_TRUE(settings_->allKeys().isEmpty());
    EXPECT_EQ(SettingsStore(*settings_).LoadHarvestSettings().retries, 2);
}

// A case name and a change applied to default settings.
struct OneSetting {
    const char* name;
    std::function<void(HarvestSettings&)> change;
};

class SettingsStoreEachSettingTest : public SettingsStoreTest,
                                     public ::testing::WithParamInterface<OneSetting> {};

// Each setting changed alone reads back as written, and nothing else moves.
TEST_P(SettingsStoreEachSettingTest, ReadsBackAfterARestart) {
    HarvestSettings written;
    GetParam().change(written);
    // Guards the table itself: a case that equals the defaults would pass whether or not the store
    // kept it.
    ASSERT_NE(Kept(written), Kept(HarvestSettings())) << "the case changes nothing";
    SettingsStore(*settings_).SaveHarvestSettings(written);
    Reopen();
    const HarvestSettings read = SettingsStore(*settings_).LoadHarvestSettings();
    // Compared with == inside EXPECT_TRUE, so a failure shows only that the two differ; the case
    // name tells which field broke.
    EXPECT_TRUE(Kept(read) == Kept(written));
}

INSTANTIATE_TEST_SUITE_P(
    Settings, SettingsStoreEachSettingTest,
    ::testing::Values(
        OneSetting{"Streams", [](HarvestSettings& s) { s.streamsPerConnection = 256; }},
        OneSetting{"NoContinue", [](HarvestSettings& s) { s.continuePartials = false; }},
        OneSetting{"NoServerTimes", [](HarvestSettings& s) { s.serverTimes = false; }},
        OneSetting{"RenderNoSandbox", [](HarvestSettings& s) { s.renderNoSandbox = true; }},
        OneSetting{"NoContentDisposition",
                   [](HarvestSettings& s) { s.contentDisposition = false; }},
        OneSetting{"LargestOnly", [](HarvestSettings& s) { s.largestOnly = true; }},
        OneSetting{"UseArchive", [](HarvestSettings& s) { s.useArchive = true; }},
        OneSetting{
            "FolderTemplate",
            [](HarvestSettings& s) { s.folderTemplate = QStringLiteral("{host}/{date} 写真"); }},
        OneSetting{"UserAgent",
                   [](HarvestSettings& s) {
                       // Non-ASCII text and blanks must survive the file as they are, as in the
                       // folder template above.
                       s.transfer.userAgent = QStringLiteral("Mozilla/5.0 (X11; Linux) ザムロ");
                   }},
        OneSetting{"OneHeader",
                   [](HarvestSettings& s) {
                       s.transfer.headers = {QStringLiteral("Accept-Language: ja, en;q=0.5")};
                   }},
        OneSetting{"Headers",
                   [](HarvestSettings& s) {
                       // "X-Empty:" has a name and a colon but no value, and it is kept; the
                       // damaged header forms further down are all refused.
                       s.transfer.headers = {QStringLiteral("X-A: 1"), QStringLiteral("X-Empty:"),
                                             QStringLiteral("Cookie: a=b; c=d")};
                   }},
        OneSetting{"CookiesFile",
                   [](HarvestSettings& s) {
                       // The blank and the comma inside the path must come back as one path, not
                       // split into a list.
                       s.transfer.cookiesFile = QStringLiteral("/home/a b/クッキー,1.txt");
                   }},
        OneSetting{"WaitFraction",
                   [](HarvestSettings& s) { s.transfer.wait = std::chrono::milliseconds(1250); }},
        OneSetting{"WaitLongest",
                   [](HarvestSettings& s) { s.transfer.wait = std::chrono::hours(1); }},
        OneSetting{"RandomWait", [](HarvestSettings& s) { s.transfer.randomWait = true; }},
        OneSetting{"RateKiB", [](HarvestSettings& s) { s.transfer.limitRate = 500 << 10; }},
        OneSetting{"RateMiB", [](HarvestSettings& s) { s.transfer.limitRate = qint64(2) << 20; }},
        OneSetting{"RateBytes", [](HarvestSettings& s) { s.transfer.limitRate = 1500; }},
        OneSetting{"Follow", [](HarvestSettings& s) { s.follow = true; }},
        OneSetting{"FollowOtherSites", [](HarvestSettings& s) { s.followOtherSites = true; }},
        OneSetting{"FollowPattern",
                   [](HarvestSettings& s) { s.followPattern = QStringLiteral("/photo/\\d+$"); }},
        OneSetting{"MaxPages", [](HarvestSettings& s) { s.maxPages = 10000; }},
        OneSetting{"NextPages", [](HarvestSettings& s) { s.nextPages = 1000; }},
        OneSetting{"IgnoreRobots", [](HarvestSettings& s) { s.ignoreRobots = true; }}),
    [](const ::testing::TestParamInfo<OneSetting>& info) { return info.param.name; });

// Everything at once, as the settings window would leave it.
TEST_F(SettingsStoreTest, EveryNewSettingTogetherReadsBack) {
    // Where a limit exists the values sit at its low end: one stream, a 1 ms wait, one page.
    HarvestSettings written;
    written.streamsPerConnection = 1;
    written.continuePartials = false;
    written.serverTimes = false;
    written.contentDisposition = false;
    written.largestOnly = true;
    written.useArchive = true;
    written.folderTemplate = QStringLiteral("{page}");
    written.transfer.userAgent = QStringLiteral("Agent/1");
    written.transfer.headers = {QStringLiteral("X-A: 1"), QStringLiteral("X-B: 2")};
    written.transfer.cookiesFile = QStringLiteral("/tmp/cookies.txt");
    written.transfer.wait = std::chrono::milliseconds(1);
    written.transfer.randomWait = true;
    // 3 << 30 is a whole number of GiB, so the rate is written as "3G", which the raw check below
    // reads.
    written.transfer.limitRate = qint64(3) << 30;
    written.follow = true;
    written.followOtherSites = true;
    written.followPattern = QStringLiteral("gallery");
    written.maxPages = 1;
    written.nextPages = 3;
    written.ignoreRobots = true;
    SettingsStore(*settings_).SaveHarvestSettings(written);
    Reopen();
    EXPECT_TRUE(Kept(SettingsStore(*settings_).LoadHarvestSettings()) == Kept(written));
    EXPECT_EQ(settings_->value(QStringLiteral("harvest/limitRate")).toString(),
              QStringLiteral("3G"));
}

struct Damaged {
    const char* name;
    const char* key;
    QVariant value;
};

class SettingsStoreDamagedTest : public SettingsStoreTest,
                                 public ::testing::WithParamInterface<Damaged> {};

// A damaged value of a newer setting reads as its default, the rest as stored.
TEST_P(SettingsStoreDamagedTest, ReadsAsTheDefault) {
    // Expected is the defaults with retries at 5: the one damaged key falls back, and the retries
    // written beside it stays.
    WriteRaw(QStringLiteral("harvest/retries"), 5);
    WriteRaw(QString::fromLatin1(GetParam().key), GetParam().value);
    HarvestSettings expected;
    expected.retries = 5;
    EXPECT_TRUE(Kept(SettingsStore(*settings_).LoadHarvestSettings()) == Kept(expected));
}

// By the table: streams must be 1 to 256; booleans accept only their true and false text, not 0,
// 1, "no" or "yes"; a template needs known fields in closed braces and must not be only slashes;
// an agent must be one line without NUL and a single string; a header needs a colon, a name
// without blanks and no line break; a wait must be whole milliseconds up to one hour; a rate needs
// K, M or G, no sign or fraction, and must fit; a pattern must compile; pages need 1 to 10000.
INSTANTIATE_TEST_SUITE_P(
    Values, SettingsStoreDamagedTest,
    ::testing::Values(Damaged{"StreamsZero", "harvest/streamsPerConnection", 0},
                      Damaged{"StreamsTooMany", "harvest/streamsPerConnection", 257},
                      Damaged{"ContinueNotABool", "harvest/continuePartials", "no"},
                      Damaged{"ServerTimesNumber", "harvest/serverTimes", 0},
                      Damaged{"ContentDispositionNotABool", "harvest/contentDisposition", "off"},
                      Damaged{"LargestOnlyNumber", "harvest/largestOnly", 1},
                      Damaged{"ArchiveNotABool", "harvest/useArchive", "yes"},
                      Damaged{"TemplateUnknownField", "harvest/folderTemplate", "{host}/{title}"},
                      Damaged{"TemplateOpenBrace", "harvest/folderTemplate", "{host"},
                      Damaged{"TemplateOnlySlashes", "harvest/folderTemplate", "/ /"},
                      Damaged{"TemplateTooLong", "harvest/folderTemplate", QString(1025, u'a')},
                      Damaged{"UserAgentTwoLines", "harvest/userAgent", "Agent\r\nX-Injected: 1"},
                      Damaged{"UserAgentNul", "harvest/userAgent",
                              QString(QStringLiteral("Agent")) + QChar(0)},
                      Damaged{"UserAgentTooLong", "harvest/userAgent", QString(1025, u'a')},
                      Damaged{"UserAgentList", "harvest/userAgent", QStringList{"a", "b"}},
                      Damaged{"HeaderNoColon", "harvest/headers", "X-A 1"},
                      Damaged{"HeaderSpaceInName", "harvest/headers", "X A: 1"},
                      Damaged{"HeaderNoName", "harvest/headers", ": 1"},
                      Damaged{"HeaderSplit", "harvest/headers", "X-A: 1\r\nX-Injected: 2"},
                      Damaged{"HeaderTrailingBreak", "harvest/headers", "X-A: 1\n"},
                      Damaged{"CookiesTooLong", "harvest/cookiesFile", QString(8193, u'c')},
                      Damaged{"WaitNegative", "harvest/waitMilliseconds", -1},
                      Damaged{"WaitTooLong", "harvest/waitMilliseconds", 3600 * 1000 + 1},
                      Damaged{"WaitFraction", "harvest/waitMilliseconds", "1.5"},
                      Damaged{"RandomWaitText", "harvest/randomWait", "sometimes"},
                      Damaged{"RateWord", "harvest/limitRate", "fast"},
                      Damaged{"RateNegative", "harvest/limitRate", "-5K"},
                      Damaged{"RateUnknownUnit", "harvest/limitRate", "5T"},
                      Damaged{"RateFraction", "harvest/limitRate", "1.5M"},
                      Damaged{"RateTooLarge", "harvest/limitRate", "99999999999999999G"},
                      Damaged{"FollowText", "harvest/follow", "always"},
                      Damaged{"OtherSitesNumber", "harvest/followOtherSites", 1},
                      Damaged{"PatternInvalid", "harvest/followPattern", "(["},
                      Damaged{"PatternTooLong", "harvest/followPattern", QString(8193, u'x')},
                      Damaged{"MaxPagesZero", "harvest/maxPages", 0},
                      Damaged{"MaxPagesTooMany", "harvest/maxPages", 10001},
                      Damaged{"NextPagesNegative", "harvest/nextPages", -1},
                      Damaged{"NextPagesTooMany", "harvest/nextPages", 1001},
                      Damaged{"IgnoreRobotsText", "harvest/ignoreRobots", "please"}),
    [](const ::testing::TestParamInfo<Damaged>& info) { return info.param.name; });

// Of stored headers, the bad ones are dropped and the good ones kept in order.
TEST_F(SettingsStoreTest, OnlyWellFormedHeadersAreKept) {
    // Traced: "bad header" has no colon, the split one holds a line break and the empty one has no
    // name, so the list read starts X-A, X-D, X-0. Unlike the custom types, one bad entry does not
    // refuse the whole list. The 60 numbered headers push the total past what kHeaders.maxCount
    // allows.
    QStringList stored = {QStringLiteral("X-A: 1"), QStringLiteral("bad header"),
                          QStringLiteral("X-B: 2\r\nX-C: 3"), QString(), QStringLiteral("X-D: 4")};
    for (int i = 0; i < 60; ++i) {
        stored << QStringLiteral("X-%1: v").arg(i);
    }
    WriteRaw(QStringLiteral("harvest/headers"), stored);
    const QStringList headers = SettingsStore(*settings_).LoadHarvestSettings().transfer.headers;
    ASSERT_FALSE(headers.isEmpty());
    EXPECT_EQ(headers.mid(0, 3), (QStringList{QStringLiteral("X-A: 1"), QStringLiteral("X-D: 4"),
                                              QStringLiteral("X-0: v")}));
    EXPECT_LE(headers.size(), zamuro::setting::kHeaders.maxCount);
}

// Headers may hold credentials: once written, the file is its owner's alone,
// also after a later rewrite.
TEST_F(SettingsStoreTest, TheFileIsReadableByItsOwnerOnly) {
    // Taken first, so the file can be checked again after the QSettings is replaced.
    const QString path = settings_->fileName();
    HarvestSettings written;
    written.transfer.headers = {QStringLiteral("Authorization: Bearer secret")};
    {
        SettingsStore store(*settings_);
        store.SaveHarvestSettings(written);
        store.Sync();
    }
    // Read and write bits for group and others must all be clear; execute bits are not checked.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther;
    ASSERT_TRUE(QFileInfo(path).isFile());
    EXPECT_EQ(QFile::permissions(path) & others, QFileDevice::Permissions());
    EXPECT_TRUE(QFile::permissions(path) & QFileDevice::ReadOwner);

    // The second save rewrites the file, and the mode must still be owner-only afterwards; reading
    // back 4 shows that the rewrite really took place.
    written.retries = 4;
    SettingsStore store(*settings_);
    store.SaveHarvestSettings(written);
    settings_->sync();
    Reopen();
    EXPECT_EQ(QFile::permissions(path) & others, QFileDevice::Permissions());
    EXPECT_EQ(SettingsStore(*settings_).LoadHarvestSettings().retries, 4);
}

TEST_F(SettingsStoreTest, TheRenderedReadingIsAWindowChoice) {
    // render is off when nothing is stored, is written as the text "true", and falls back to off
    // when the stored text is not a boolean.
    EXPECT_FALSE(SettingsStore(*settings_).LoadWindowChoices().render);
    WindowChoices choices;
    choices.render = true;
    SettingsStore(*settings_).SaveWindowChoices(choices);
    Reopen();
    EXPECT_TRUE(SettingsStore(*settings_).LoadWindowChoices().render);
    EXPECT_EQ(settings_->value(QStringLiteral("window/render")).toString(), QStringLiteral("true"));
    WriteRaw(QStringLiteral("window/render"), QStringLiteral("sometimes"));
    EXPECT_FALSE(SettingsStore(*settings_).LoadWindowChoices().render);
}

// A byte count and the exact text ByteSizeToText must give for it.
struct SizeTextCase {
    const char* name;
    qint64 bytes;
    const char* text;
};

class ByteSizeTextTest : public ::testing::TestWithParam<SizeTextCase> {};

// Written in the largest exact unit, and read back to the same number.
TEST_P(ByteSizeTextTest, WritesWhatIsReadBack) {
    const QString text = zamuro::ByteSizeToText(GetParam().bytes);
    EXPECT_EQ(text, QString::fromLatin1(GetParam().text));
    // Zero and negative sizes write as empty text, which ParseByteSize refuses, so only positive
    // sizes are read back.
    if (GetParam().bytes > 0) {
        EXPECT_EQ(zamuro::ParseByteSize(text), std::optional<qint64>(GetParam().bytes));
    }
}

// Traced: 1536 << 10 is 1.5 MiB, not a whole MiB, so K is the largest exact unit and the text is
// "1536K". 2^30 + 1 is not a multiple of 1024, so it stays in plain bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, ByteSizeTextTest,
    ::testing::Values(SizeTextCase{"None", 0, ""}, SizeTextCase{"Negative", -1024, ""},
                      SizeTextCase{"Bytes", 1000, "1000"}, SizeTextCase{"OneKiB", 1024, "1K"},
                      SizeTextCase{"NotWholeMiB", 1536 << 10, "1536K"},
                      SizeTextCase{"MiB", 2 << 20, "2M"},
                      SizeTextCase{"GiB", qint64(5) << 30, "5G"},
                      SizeTextCase{"OddBytes", (qint64(1) << 30) + 1, "1073741825"}),
    [](const ::testing::TestParamInfo<SizeTextCase>& info) { return info.param.name; });

struct TypeListCase {
    const char* name;
    const char* text;
    std::optional<QStringList> expected;
};

class TypeListTest : public ::testing::TestWithParam<TypeListCase> {};

TEST_P(TypeListTest, Parses) {
    EXPECT_EQ(ParseTypeList(QString::fromUtf8(GetParam().text)), GetParam().expected);
}

// Entries are split on commas, blanks and semicolons, lose a leading dot, are upper-cased and are
// kept once in first-seen order. Any bad entry refuses the whole list: a slash, a wildcard, a
// second dot, 17 letters, or fullwidth letters, which are refused rather than folded to ASCII.
INSTANTIATE_TEST_SUITE_P(
    Cases, TypeListTest,
    ::testing::Values(TypeListCase{"CommasAndBlanks", "jpg, .png  webp;mp4",
                                   QStringList{"JPG", "PNG", "WEBP", "MP4"}},
                      TypeListCase{"CopiesOnce", "jpg JPG .Jpg", QStringList{"JPG"}},
                      TypeListCase{"Empty", " , ", std::nullopt},
                      TypeListCase{"PathSeparator", "jpg, a/b", std::nullopt},
                      TypeListCase{"Wildcard", "*", std::nullopt},
                      TypeListCase{"TwoDots", "tar.gz", std::nullopt},
                      TypeListCase{"TooLong", "abcdefghijklmnopq", std::nullopt},
                      TypeListCase{"NonAscii", "ｊｐｇ", std::nullopt}),
    [](const ::testing::TestParamInfo<TypeListCase>& info) { return info.param.name; });

}  // namespace

namespace zamuro {
namespace {

// A settings file written by the program before the option table: every
// key and text form it used still reads as the value it meant, and saving
// writes the same file again.
TEST(SettingsFileOfVersion201, ReadsAsItWasWritten) {
    const QString path = QStringLiteral(ZAMURO_TEST_DATA "/settings/zamuro-2.01.conf");
    // Only read from; the comparison below needs this file unchanged.
    QSettings old(path, QSettings::IniFormat);
    const HarvestSettings s = SettingsStore(old).LoadHarvestSettings();
    EXPECT_EQ(s.mode, ReadingMode::WholePage);
    EXPECT_EQ(s.types, TypeChoice::Custom);
    EXPECT_EQ(s.customTypes, (QStringList{"JPG", "WEBP"}));
    EXPECT_EQ(s.parallelTransfers, 9);
    EXPECT_EQ(s.streamsPerConnection, 40);
    EXPECT_EQ(s.retries, 4);
    EXPECT_EQ(s.existingFiles, ExistingFiles::KeepBoth);
    EXPECT_FALSE(s.sendReferer);
    EXPECT_FALSE(s.continuePartials);
    EXPECT_FALSE(s.serverTimes);
    EXPECT_FALSE(s.contentDisposition);
    EXPECT_TRUE(s.largestOnly);
    EXPECT_TRUE(s.useArchive);
    EXPECT_EQ(s.folderTemplate, "{host}/{date}");
    EXPECT_EQ(s.transfer.connectTimeout, std::chrono::seconds(12));
    EXPECT_EQ(s.transfer.stallTimeout, std::chrono::seconds(34));
    EXPECT_EQ(s.transfer.maxPageBytes, qint64(48) << 20);
    EXPECT_EQ(s.transfer.userAgent, "Agent/1.0 (test)");
    EXPECT_EQ(s.transfer.headers, (QStringList{"X-One: 1", "Accept-Language: ja"}));
    EXPECT_EQ(s.transfer.cookiesFile, "/home/someone/cookies.txt");
    EXPECT_EQ(s.transfer.wait, std::chrono::milliseconds(1500));
    EXPECT_TRUE(s.transfer.randomWait);
    EXPECT_EQ(s.transfer.limitRate, 2 << 20);
    EXPECT_TRUE(s.follow);
    EXPECT_TRUE(s.followOtherSites);
    EXPECT_EQ(s.followPattern, "/gallery/[0-9]+");
    EXPECT_EQ(s.maxPages, 77);
    EXPECT_EQ(s.nextPages, 3);
    EXPECT_TRUE(s.ignoreRobots);

    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    QSettings again(scratch.filePath(QStringLiteral("z.conf")), QSettings::IniFormat);
    // Saves what was read into a fresh file, whose keys are then compared one by one with the old
    // file's.
    SettingsStore(again).SaveHarvestSettings(s);
    // Only keys present in the old file are compared; keys that saving adds on top are not
    // checked.
    for (const QString& key : old.allKeys()) {
        if (key.startsWith(u"harvest/")) {
            // Extensions are kept in upper case once read.
            const auto text = [&](const QSettings& file) {
                const QVariant value = file.value(key);
                // A list is joined with commas so lists and single strings compare as text.
                // Lower-casing both sides lets the upper-cased extensions match, but it also hides
                // any other change of case.
                return (value.typeId() == QMetaType::QStringList ? value.toStringList().join(u',')
                                                                 : value.toString())
                    .toLower()
                    .toStdString();
            };
            // The key is streamed so a failure names it.
            EXPECT_EQ(text(again), text(old)) << key.toStdString();
        }
    }
}

}  // namespace
}  // namespace zamuro
