// Cookies go to their hosts and paths only, those an answer sets reach the
// files that follow, and the run's cookies are written back only when asked.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "harvest_job.h"
#include "local_server.h"
#include "preview_cache.h"
#include "preview_fetch.h"
#include "test_host.h"

namespace zamuro {
namespace {

using testing::LocalServer;

class Host : public testing::TestHost {
public:
    QStringList pageFailures;
    void PageFailed(const QString&, const RetrievalError& error) override {
        pageFailures.append(error.cause());
    }
};

// The Cookie header a request carried; empty when none.
std::string CookieOf(const LocalServer& server, const std::string& path) {
    for (const auto& r : server.Requests()) {
        if (r.path == path) {
            const auto it = r.headers.find("Cookie");
            return it == r.headers.end() ? std::string() : it->second;
        }
    }
    ADD_FAILURE() << path << " was not asked for";
    return {};
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

class Cookies : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(files.isValid());
        server.Route("/page.html", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Set-Cookie", "session=fromPage; Path=/");
            res.set_content("<embed src=\"/a/x.jpg\"><embed src=\"/b/y.jpg\">", "text/html");
        });
        server.Serve("/a/x.jpg", "x");
        server.Serve("/b/y.jpg", "y");
        host.address = server.Url(QStringLiteral("/page.html"));
        host.folder = folder.path();
    }

    // A Netscape cookies file as browsers' export writes it.
    QString WriteCookies(const QByteArray& lines) {
        const QString path = files.filePath(QStringLiteral("cookies.txt"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("# Netscape HTTP Cookie File\n" + lines);
        return path;
    }

    HarvestOutcome Run(const HarvestSettings& settings) {
        return testing::RunHarvest(host, host, settings);
    }

    LocalServer server;
    QTemporaryDir folder;
    QTemporaryDir files;
    Host host;
};

TEST_F(Cookies, GoToTheirHostAndPathOnly) {
    HarvestSettings settings;
    settings.transfer.cookiesFile = WriteCookies(
        "127.0.0.1\tFALSE\t/a\tFALSE\t0\tforA\t1\n"
        "example.org\tTRUE\t/\tFALSE\t0\telsewhere\t2\n"
        ".example.net\tTRUE\t/\tFALSE\t0\tfarther\t3\n");

    ASSERT_EQ(Run(settings), HarvestOutcome::Finished);

    EXPECT_EQ(CookieOf(server, "/page.html"), "");
    EXPECT_EQ(CookieOf(server, "/a/x.jpg"), "forA=1; session=fromPage");
    EXPECT_EQ(CookieOf(server, "/b/y.jpg"), "session=fromPage");
}

TEST_F(Cookies, TheOnesThePageSetsReachTheFilesWithoutAFile) {
    ASSERT_EQ(Run(HarvestSettings{}), HarvestOutcome::Finished);

    EXPECT_EQ(CookieOf(server, "/a/x.jpg"), "session=fromPage");
    EXPECT_EQ(CookieOf(server, "/b/y.jpg"), "session=fromPage");
}

TEST_F(Cookies, SavedOnlyWhenAskedOwnerOnlyAndTheFileReadStaysAsItWas) {
    HarvestSettings settings;
    settings.transfer.cookiesFile =
        WriteCookies("127.0.0.1\tFALSE\t/a\tFALSE\t2145916800\tforA\t1\n");
    const QByteArray before = ReadAll(settings.transfer.cookiesFile);

    ASSERT_EQ(Run(settings), HarvestOutcome::Finished);
    EXPECT_EQ(ReadAll(settings.transfer.cookiesFile), before);
    EXPECT_FALSE(QFile::exists(files.filePath(QStringLiteral("saved.txt"))));

    settings.transfer.saveCookiesFile = files.filePath(QStringLiteral("saved.txt"));
    // Already there and readable by all: it is replaced, readable by its owner only.
    QFile old(settings.transfer.saveCookiesFile);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    ASSERT_EQ(::chmod(QFile::encodeName(old.fileName()).constData(), 0644), 0);

    ASSERT_EQ(Run(settings), HarvestOutcome::Finished);

    EXPECT_EQ(ReadAll(settings.transfer.cookiesFile), before);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(settings.transfer.saveCookiesFile).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const QByteArray saved = ReadAll(settings.transfer.saveCookiesFile);
    EXPECT_TRUE(saved.startsWith("# Netscape HTTP Cookie File")) << saved.constData();
    EXPECT_TRUE(saved.contains("\t/a\tFALSE\t2145916800\tforA\t1")) << saved.constData();
    EXPECT_TRUE(saved.contains("\tsession\tfromPage")) << saved.constData();
    // Nothing else was left in the folder.
    EXPECT_EQ(QDir(files.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST_F(Cookies, GoWithThePickersPreviewToo) {
    HarvestSettings settings;
    settings.transfer.cookiesFile = WriteCookies("127.0.0.1\tFALSE\t/a\tFALSE\t0\tforA\t1\n");
    QTemporaryDir cacheRoot;
    PreviewCache cache(cacheRoot.path());
    ConnectionPool pool;
    CancelToken cancel;
    TransferClient client(pool, cancel, settings.transfer);
    PreviewFetch fetch(client, cache, settings);
    int reports = 0;

    ASSERT_TRUE(
        fetch.Run({PlannedFile{QStringLiteral("x.jpg"), server.Url(QStringLiteral("/a/x.jpg")),
                               QStringLiteral("x.jpg"), QString()},
                   PlannedFile{QStringLiteral("y.jpg"), server.Url(QStringLiteral("/b/y.jpg")),
                               QStringLiteral("y.jpg"), QString()}},
                  [&reports](const PreviewedFile&) { ++reports; }));

    EXPECT_EQ(reports, 2);
    EXPECT_EQ(CookieOf(server, "/a/x.jpg"), "forA=1");
    EXPECT_EQ(CookieOf(server, "/b/y.jpg"), "");
}

TEST_F(Cookies, AFileThatCannotBeReadFailsThePageBeforeAnyRequest) {
    HarvestSettings settings;
    settings.transfer.cookiesFile = files.filePath(QStringLiteral("missing.txt"));

    EXPECT_EQ(Run(settings), HarvestOutcome::PageFailed);

    EXPECT_TRUE(server.Requests().empty());
    ASSERT_EQ(host.pageFailures.size(), 1);
    EXPECT_TRUE(host.pageFailures[0].contains(QStringLiteral("cookies file")))
        << host.pageFailures[0].toStdString();
}

}  // namespace
}  // namespace zamuro
