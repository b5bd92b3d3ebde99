// Harvests against a local nginx over TLS: on HTTP/2 the files of one host
// share one connection as streams, more at once than there are connections;
// on HTTP/1.1 each connection carries one file at a time.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <set>

#include "harvest_job.h"
#include "local_nginx.h"
#include "local_server.h"
#include "test_bytes.h"
#include "test_files.h"
#include "test_host.h"

namespace zamuro {
namespace {

using testing::LocalNginx;
using testing::LocalServer;
using testing::RandomBytes;
using testing::ReadFile;

class Host : public testing::TestHost {
public:
    QStringList statuses;
    std::vector<FileFailure> failures;

    void SetStatusText(const QString& text) override { statuses.append(text); }
    void FileFailed(const FileFailure& failure) override { failures.push_back(failure); }
};

// The most requests the log shows under way at one moment.
int MostAtOnce(const std::vector<LocalNginx::Entry>& entries) {
    std::vector<std::pair<double, int>> edges;
    for (const auto& e : entries) {
        // The log's times are in milliseconds: one request's end and the
        // next one's start on a connection may seem to overlap by one.
        edges.emplace_back(e.begin + 0.002, 1);
        edges.emplace_back(e.end, -1);
    }
    // An end before a begin at the same moment: touching is not overlapping.
    std::sort(edges.begin(), edges.end());
    int now = 0;
    int most = 0;
    for (const auto& [time, step] : edges) {
        now += step;
        most = std::max(most, now);
    }
    return most;
}

struct ProtocolCase {
    const char* name;
    bool http2;
    int jobs;
    const char* protocol;  // as nginx logs it
    size_t connections;    // at most
    int fewestAtOnce;      // at least this many requests under way at once
    int mostAtOnce;        // and never more
};

class Http2Harvest : public ::testing::TestWithParam<ProtocolCase> {};

TEST_P(Http2Harvest, FilesRightOverTheConnectionsAndStreamsAllowed) {
    const ProtocolCase& c = GetParam();
    // nginx passes the files on to a server behind it that answers each
    // after 300 ms, as a far server would: transfers that may overlap do,
    // and nginx's log shows it.
    LocalServer behind;
    LocalNginx nginx(
        QStringLiteral("location /files/ { proxy_pass http://127.0.0.1:%1; }").arg(behind.port()));
    constexpr int kFiles = 12;
    QString page;
    std::vector<QByteArray> bodies;
    for (int i = 0; i < kFiles; ++i) {
        bodies.push_back(RandomBytes(24 * 1024, quint32(i + 1)));
        behind.Route(
            QStringLiteral("/files/f%1.gif").arg(i).toStdString(),
            [body = bodies.back().toStdString()](const httplib::Request&, httplib::Response& res) {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                res.set_content(body, "image/gif");
            });
        page += QStringLiteral("<embed src=\"files/f%1.gif\">\n").arg(i);
    }
    QFile index(nginx.site() + QStringLiteral("/index.html"));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write(page.toUtf8());
    index.close();

    QTemporaryDir folder;
    const QString caFile = folder.filePath(QStringLiteral(".ca.pem"));
    {
        QFile ca(caFile);
        ASSERT_TRUE(ca.open(QIODevice::WriteOnly));
        ca.write(nginx.CaPem());
    }
    Host host;
    host.address = nginx.Url(c.http2, QStringLiteral("/index.html"));
    host.folder = folder.path();
    HarvestSettings settings;
    settings.parallelTransfers = c.jobs;
    settings.retries = 0;
    settings.transfer.caFile = caFile;

    ASSERT_EQ(testing::RunHarvest(host, host, settings), HarvestOutcome::Finished);

    EXPECT_TRUE(host.failures.empty());
    for (int i = 0; i < kFiles; ++i) {
        EXPECT_EQ(ReadFile(folder.filePath(QStringLiteral("f%1.gif").arg(i))), bodies[size_t(i)])
            << i;
    }
    // nginx logs a request once it has sent all of it, which may be just
    // after the client has it all.
    std::vector<LocalNginx::Entry> log = nginx.Log();
    for (int wait = 0; wait < 100 && log.size() < size_t(kFiles + 1); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        log = nginx.Log();
    }
    std::vector<LocalNginx::Entry> files;
    std::set<QString> connections;
    for (const LocalNginx::Entry& e : log) {
        EXPECT_EQ(e.protocol, QLatin1StringView(c.protocol)) << e.uri.toStdString();
        connections.insert(e.connection);
        if (e.uri.startsWith(u"/files/")) {
            files.push_back(e);
        }
    }
    EXPECT_EQ(files.size(), size_t(kFiles));
    EXPECT_LE(connections.size(), c.connections);
    const int atOnce = MostAtOnce(files);
    EXPECT_GE(atOnce, c.fewestAtOnce);
    EXPECT_LE(atOnce, c.mostAtOnce);
}

INSTANTIATE_TEST_SUITE_P(
    Protocols, Http2Harvest,
    ::testing::Values(
        // One connection: every file a stream of it, far more than one at once.
        ProtocolCase{"h2_one_connection", true, 1, "HTTP/2.0", 1, 6, 12},
        ProtocolCase{"h2_default", true, 6, "HTTP/2.0", 1, 7, 12},
        // HTTP/1.1: one file per connection, at most -j at once.
        ProtocolCase{"h1_two_connections", false, 2, "HTTP/1.1", 2, 1, 2}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zamuro
