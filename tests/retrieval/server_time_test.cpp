// A stored file takes the server's Last-Modified as its modification time,
// unless told not to; a file without one keeps the time it was stored.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFileInfo>
#include <QTemporaryDir>

#include "harvest_job.h"
#include "local_server.h"
#include "test_files.h"
#include "test_host.h"

namespace zamuro {
namespace {

using testing::LocalServer;
using testing::ReadFile;

using Host = testing::TestHost;

// One row of the table: the Last-Modified text the server sends for the file, whether the run is
// told to take server times, and the modification time the stored file must then show.
struct TimeCase {
    const char* name;
    const char* lastModified;  // empty: none sent
    bool serverTimes;
    // The -1 marker turns the exact check into a window around the run, since the time a file is
    // stored cannot be known ahead.
    qint64 expected;  // seconds since 1970; -1: about now
};

class ServerTimes : public ::testing::TestWithParam<TimeCase> {};

TEST_P(ServerTimes, StoredFileTakesTheTimeAsSet) {
    const TimeCase& c = GetParam();
    LocalServer server;
    server.Serve("/page.html", "<embed src=\"a.gif\">", "text/html");
    server.Route("/a.gif", [&c](const httplib::Request&, httplib::Response& res) {
        // An empty string sends no Last-Modified header at all; this is how the "none_sent" row is
        // built.
        if (*c.lastModified != '\0') {
            res.set_header("Last-Modified", c.lastModified);
        }
        res.set_content("GIF89a", "image/gif");
    });
    QTemporaryDir folder;
    Host host;
    host.address = server.Url(QStringLiteral("/page.html"));
    host.folder = folder.path();
    HarvestSettings settings;
    settings.serverTimes = c.serverTimes;
    // Read before the run, so a file stored during it must show this time or later.
    const qint64 before = QDateTime::currentSecsSinceEpoch();

    ASSERT_EQ(testing::RunHarvest(host, host, settings), HarvestOutcome::Finished);

    const QString path = folder.filePath(QStringLiteral("a.gif"));
    EXPECT_EQ(ReadFile(path), QByteArray("GIF89a"));
    const qint64 time = QFileInfo(path).lastModified().toSecsSinceEpoch();
    if (c.expected >= 0) {
        EXPECT_EQ(time, c.expected);
    } else {
        // One second of slack on each side covers the tick between reading the clock and writing
        // the file, as both are compared in whole seconds.
        EXPECT_GE(time, before - 1);
        EXPECT_LE(time, QDateTime::currentSecsSinceEpoch() + 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ServerTimes,
                         ::testing::Values(
                             // 2001-02-03T04:05:06Z
                             TimeCase{"last_modified_taken", "Sat, 03 Feb 2001 04:05:06 GMT", true,
                                      981173106},
                             TimeCase{"turned_off", "Sat, 03 Feb 2001 04:05:06 GMT", false, -1},
                             TimeCase{"none_sent", "", true, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zamuro
