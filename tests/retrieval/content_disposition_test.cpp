// In the whole-page reading a file takes the name its answer gives in
// Content-Disposition, made safe, under the rules for names already taken.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "content_disposition.h"
#include "harvest_job.h"
#include "local_server.h"
#include "test_host.h"

namespace zamuro {
namespace {

using testing::LocalServer;

class Host : public testing::TestHost {
public:
    Host() { keyword = QStringLiteral("SRC"); }
};

QStringList Stored(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

HarvestOutcome Harvest(LocalServer& server, const QString& folder, HarvestSettings settings) {
    Host host;
    host.address = server.Url(QStringLiteral("/page.html"));
    host.folder = folder;
    return testing::RunHarvest(host, host, settings);
}

struct NameCase {
    const char* name;
    std::string header;  // the Content-Disposition sent with f.jpg
    ReadingMode mode;
    bool contentDisposition;
    const char* stored;  // as UTF-8
};

class ServerNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(ServerNames, StoredUnderTheSafeName) {
    const NameCase& c = GetParam();
    LocalServer server;
    server.Serve("/page.html", "<img src=\"f.jpg\">", "text/html");
    server.Route("/f.jpg", [&c](const httplib::Request&, httplib::Response& res) {
        res.set_header("Content-Disposition", c.header);
        res.set_content("picture", "image/jpeg");
    });
    QTemporaryDir folder;
    HarvestSettings settings;
    settings.mode = c.mode;
    settings.contentDisposition = c.contentDisposition;

    ASSERT_EQ(Harvest(server, folder.path(), settings), HarvestOutcome::Finished);

    EXPECT_EQ(Stored(folder.path()), QStringList{QString::fromUtf8(c.stored)});
    EXPECT_EQ(ReadAll(QDir(folder.path()).filePath(QString::fromUtf8(c.stored))), "picture");
}

constexpr auto kPage = ReadingMode::WholePage;
constexpr auto kKeyword = ReadingMode::Keyword;

INSTANTIATE_TEST_SUITE_P(
    Cases, ServerNames,
    ::testing::Values(
        NameCase{"extended_utf8", "attachment; filename*=UTF-8''%E7%94%BB%E5%83%8F.jpg", kPage,
                 true, "画像.jpg"},
        NameCase{"extended_before_plain",
                 "attachment; filename=\"plain.jpg\"; filename*=utf-8''extended.jpg", kPage, true,
                 "extended.jpg"},
        NameCase{"unreadable_extended_gives_plain",
                 "attachment; filename*=KOI8-R''x.jpg; filename=plain.jpg", kPage, true,
                 "plain.jpg"},
        NameCase{"quoted_with_space", "attachment; filename=\"a b.png\"", kPage, true, "a b.png"},
        NameCase{"escaped_quote", "inline; filename=\"say \\\"hi\\\".jpg\"", kPage, true,
                 "say \"hi\".jpg"},
        NameCase{"parent_folders_left_out", "attachment; filename=\"../../x.jpg\"", kPage, true,
                 "x.jpg"},
        NameCase{"backslashes_left_out", "attachment; filename=\"..\\\\..\\\\y.jpg\"", kPage, true,
                 "y.jpg"},
        NameCase{"control_characters_replaced",
                 "attachment; filename=\"a\x01\x7f"
                 "b.jpg\"",
                 kPage, true, "a__b.jpg"},
        NameCase{"never_hidden", "attachment; filename=\".profile.jpg\"", kPage, true,
                 "_profile.jpg"},
        NameCase{"empty_falls_back", "attachment; filename=\"\"", kPage, true, "f.jpg"},
        NameCase{"dots_only_fall_back", "attachment; filename=\"..\"", kPage, true, "f.jpg"},
        NameCase{"no_name_falls_back", "attachment", kPage, true, "f.jpg"},
        NameCase{"keyword_reading_ignores_it", "attachment; filename=\"server.jpg\"", kKeyword,
                 true, "f.jpg"},
        NameCase{"turned_off", "attachment; filename=\"server.jpg\"", kPage, false, "f.jpg"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ServerNameLength, KeepsTheExtensionWithin255Bytes) {
    const QString name = ServerLocalName(QString(300, u'画') + QStringLiteral(".jpeg"));
    EXPECT_LE(name.toUtf8().size(), 255);
    EXPECT_TRUE(name.endsWith(QStringLiteral("画.jpeg"))) << name.toStdString();
}

class ServerNamesTaken : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* path : {"/f1.jpg", "/f2.jpg"}) {
            server.Route(path, [path](const httplib::Request&, httplib::Response& res) {
                res.set_header("Content-Disposition", "attachment; filename=same.jpg");
                res.set_content(path, "image/jpeg");
            });
        }
        // Its own name is the one the others are given.
        server.Serve("/same.jpg", "/same.jpg", "image/jpeg");
        settings.mode = ReadingMode::WholePage;
    }

    LocalServer server;
    QTemporaryDir folder;
    HarvestSettings settings;
};

TEST_F(ServerNamesTaken, FilesOfOneRunNeverShareAName) {
    server.Serve("/page.html", "<img src=\"f1.jpg\"><img src=\"f2.jpg\"><img src=\"same.jpg\">",
                 "text/html");
    ASSERT_EQ(Harvest(server, folder.path(), settings), HarvestOutcome::Finished);

    EXPECT_EQ(Stored(folder.path()), (QStringList{"same (2).jpg", "same (3).jpg", "same.jpg"}));
    QStringList bodies;
    for (const QString& name : Stored(folder.path())) {
        bodies.append(QString::fromLatin1(ReadAll(QDir(folder.path()).filePath(name))));
    }
    bodies.sort();
    EXPECT_EQ(bodies, (QStringList{"/f1.jpg", "/f2.jpg", "/same.jpg"}));
}

struct ExistingCase {
    const char* name;
    ExistingFiles existing;
    QStringList stored;
    const char* inSameJpg;  // what same.jpg holds after the run
};

class ServerNamesExisting : public ServerNamesTaken,
                            public ::testing::WithParamInterface<ExistingCase> {};

TEST_P(ServerNamesExisting, FollowTheRuleForFilesAlreadyThere) {
    const ExistingCase& c = GetParam();
    server.Serve("/page.html", "<img src=\"f1.jpg\">", "text/html");
    QFile old(QDir(folder.path()).filePath("same.jpg"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    settings.existingFiles = c.existing;

    ASSERT_EQ(Harvest(server, folder.path(), settings), HarvestOutcome::Finished);

    EXPECT_EQ(Stored(folder.path()), c.stored);
    EXPECT_EQ(ReadAll(QDir(folder.path()).filePath("same.jpg")), QByteArray(c.inSameJpg));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ServerNamesExisting,
    ::testing::Values(
        ExistingCase{"replace", ExistingFiles::Replace, {"same.jpg"}, "/f1.jpg"},
        ExistingCase{"skip", ExistingFiles::Skip, {"same.jpg"}, "old"},
        ExistingCase{"keep_both", ExistingFiles::KeepBoth, {"same (2).jpg", "same.jpg"}, "old"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zamuro
