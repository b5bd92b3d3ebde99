// The settings kept between starts: what is written reads back, and whatever
// a damaged or foreign file holds reads as a valid value.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>
#include <memory>

#include "file_types.h"
#include "settings_store.h"

using zamuro::ExistingFiles;
using zamuro::HarvestSettings;
using zamuro::ParseTypeList;
using zamuro::ReadingMode;
using zamuro::SettingsStore;
using zamuro::TypeChoice;
using zamuro::WindowChoices;

namespace {

class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        Reopen();
    }
    // A fresh QSettings on the same file, as the next start would see it.
    void Reopen() {
        if (settings_) {
            settings_->sync();
        }
        settings_ = std::make_unique<QSettings>(dir_.filePath(QStringLiteral("zamuro.conf")),
                                                QSettings::IniFormat);
    }
    void WriteRaw(const QString& key, const QVariant& value) {
        settings_->setValue(key, value);
        Reopen();
    }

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

    const WindowChoices choices = store.LoadWindowChoices();
    EXPECT_TRUE(choices.addresses.isEmpty());
    EXPECT_EQ(choices.keyword, QStringLiteral("EMBED"));
    EXPECT_FALSE(choices.wholePage.has_value());
    EXPECT_TRUE(choices.downloadFolder.isEmpty());
}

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
    WriteRaw(QStringLiteral("harvest/retries"), 5);
    WriteRaw(QString::fromLatin1(bad.key), bad.value);
    const HarvestSettings read = SettingsStore(*settings_).LoadHarvestSettings();
    const HarvestSettings defaults;
    EXPECT_EQ(read.mode, defaults.mode);
    EXPECT_EQ(read.types, defaults.types);
    EXPECT_EQ(read.parallelTransfers, defaults.parallelTransfers);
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

TEST_F(SettingsStoreTest, KeepBothIsWrittenAsBefore) {
    HarvestSettings written;
    written.existingFiles = ExistingFiles::KeepBoth;
    SettingsStore(*settings_).SaveHarvestSettings(written);
    Reopen();
    EXPECT_EQ(settings_->value(QStringLiteral("harvest/existingFiles")).toString(),
              QStringLiteral("keep-both"));
}

TEST_F(SettingsStoreTest, ABadCustomListFallsBackToTheDefaultTypes) {
    WriteRaw(QStringLiteral("harvest/types"), QStringLiteral("custom"));
    WriteRaw(QStringLiteral("harvest/customTypes"),
             QStringList{QStringLiteral("jpg"), QStringLiteral("../../x")});
    const HarvestSettings read = SettingsStore(*settings_).LoadHarvestSettings();
    EXPECT_EQ(read.types, HarvestSettings().types);
    EXPECT_TRUE(read.customTypes.isEmpty());
}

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

struct TypeListCase {
    const char* name;
    const char* text;
    std::optional<QStringList> expected;
};

class TypeListTest : public ::testing::TestWithParam<TypeListCase> {};

TEST_P(TypeListTest, Parses) {
    EXPECT_EQ(ParseTypeList(QString::fromUtf8(GetParam().text)), GetParam().expected);
}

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
