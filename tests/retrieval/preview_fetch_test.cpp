#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <map>

#include "harvest_job.h"
#include "local_server.h"
#include "preview_cache.h"
#include "preview_fetch.h"
#include "qstring_printer.h"
#include "test_bytes.h"
#include "test_host.h"

namespace zamuro {
namespace {

using testing::LocalServer;
using testing::RandomBytes;

QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

std::string HeaderOf(const LocalServer& server, const std::string& path, const char* name) {
    for (const auto& seen : server.Requests()) {
        if (seen.path == path) {
            const auto it = seen.headers.find(name);
            return it == seen.headers.end() ? std::string("<none>") : it->second;
        }
    }
    return "<not asked>";
}

// One candidate and what the preview must make of it.
struct PreviewCase {
    const char* name;
    const char* file;  // served at "/" + file, unless status is set
    qint64 size;
    int status;           // 0: served
    const char* range;    // the Range header sent, "<none>" when none
    bool complete;        // kept whole, for a harvest to reuse
    qint64 kept;          // bytes in the cache, -1: nothing kept
    qint64 bytes;         // the size reported, -1: unknown
    const char* failure;  // UTF-8, empty when fetched
};

void PrintTo(const PreviewCase& c, std::ostream* os) {
    *os << c.name;
}

class PreviewFetches : public ::testing::TestWithParam<PreviewCase> {};

TEST_P(PreviewFetches, TakeWhatAPreviewNeedsAndNoMore) {
    const PreviewCase& c = GetParam();
    LocalServer server;
    const std::string path = std::string("/") + c.file;
    const QByteArray body = RandomBytes(c.size);
    if (c.status == 0) {
        server.Serve(path, body);
    } else {
        server.ServeStatus(path, c.status);
    }
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    PreviewCache cache(root.path());
    ConnectionPool pool;
    CancelToken cancel;
    TransferClient client(pool, cancel);
    PreviewFetch fetch(client, cache, HarvestSettings{});
    const QString address = server.Url(QString::fromLatin1(path.c_str()));
    std::vector<PreviewedFile> reports;
    ASSERT_TRUE(fetch.Run(
        {PlannedFile{QString::fromLatin1(c.file), address, QString::fromLatin1(c.file), QString()}},
        [&](const PreviewedFile& file) { reports.push_back(file); }));

    ASSERT_EQ(reports.size(), 1u);
    const PreviewedFile& report = reports[0];
    EXPECT_EQ(report.index, 0);
    EXPECT_EQ(report.failure, QString::fromUtf8(c.failure));
    EXPECT_EQ(report.complete, c.complete);
    EXPECT_EQ(report.bytes, c.bytes);
    EXPECT_EQ(HeaderOf(server, path, "Range"), c.range);
    EXPECT_EQ(server.Hits(path), 1);
    if (c.kept < 0) {
        EXPECT_TRUE(report.path.isEmpty());
        EXPECT_EQ(cache.Find(address), std::nullopt);
    } else {
        EXPECT_EQ(Read(report.path), body.first(c.kept));
        EXPECT_EQ(cache.CompleteFile(address).has_value(), c.complete);
    }
}

constexpr qint64 kHead = PreviewFetch::kHeadBytes;
constexpr qint64 kLarge = PreviewFetch::kWholePictureLimit + 1000;

INSTANTIATE_TEST_SUITE_P(
    Cases, PreviewFetches,
    ::testing::Values(
        PreviewCase{"small_picture", "a.png", 5000, 0, "<none>", true, 5000, 5000, ""},
        PreviewCase{"picture_at_the_limit", "b.jpg", PreviewFetch::kWholePictureLimit, 0, "<none>",
                    true, PreviewFetch::kWholePictureLimit, PreviewFetch::kWholePictureLimit, ""},
        // Stopped once its announced length shows it is too large: only the
        // beginning is kept, the size is that announced.
        PreviewCase{"picture_over_the_limit", "c.png", kLarge, 0, "<none>", false, kHead, kLarge,
                    ""},
        // A Range answer's Content-Range gives the file's length beside the part's.
        PreviewCase{"sound", "s.wav", 3 * kHead, 0, "bytes=0-65535", false, kHead, 3 * kHead, ""},
        PreviewCase{"short_video", "v.mp4", 1000, 0, "bytes=0-65535", true, 1000, 1000, ""},
        PreviewCase{"missing_picture", "m.png", 10, 404, "<none>", false, -1, -1,
                    "サーバーにファイルがありません（HTTP 404）"}),
    [](const auto& info) { return std::string(info.param.name); });

// A host that records what a run stored and where it went.
class Host : public testing::TestHost {
public:
    Host() { keyword = QStringLiteral("SRC"); }
    QStringList stored;
    void FileStored(const QString& targetPath) override {
        stored << QFileInfo(targetPath).fileName();
    }
};

// A harvest narrowed to chosen files takes only those, and stores a whole
// copy fetched before without asking the server again.
TEST(HarvestPick, ChosenFilesOnlyAndCopiesNotFetchedAgain) {
    LocalServer server;
    server.Serve("/page.html", "<img src=a.png><img src=b.png><img src=c.png>", "text/html");
    server.Serve("/a.png", "server a");
    server.Serve("/b.png", "server b");
    server.Serve("/c.png", "server c");
    QTemporaryDir root;
    QTemporaryDir folder;
    ASSERT_TRUE(root.isValid() && folder.isValid());
    auto cache = std::make_shared<PreviewCache>(root.path());
    ASSERT_TRUE(cache->Store(server.Url("/a.png"), "copy of a", true));
    ASSERT_TRUE(cache->Store(server.Url("/b.png"), "beginning of b", false));

    ConnectionPool pool;
    CancelToken cancel;
    TransferClient client(pool, cancel);
    Host host;
    host.address = server.Url("/page.html");
    host.folder = folder.path();
    HarvestJob job(client, host, host);
    job.setPick({server.Url("/a.png"), server.Url("/b.png")}, cache);
    EXPECT_EQ(job.Run(), HarvestOutcome::Finished);

    EXPECT_EQ(host.stored, (QStringList{"a.png", "b.png"}));
    EXPECT_EQ(Read(folder.filePath("a.png")), QByteArray("copy of a"));
    EXPECT_EQ(Read(folder.filePath("b.png")), QByteArray("server b"));
    EXPECT_FALSE(QFileInfo::exists(folder.filePath("c.png")));
    EXPECT_EQ(server.Hits("/a.png"), 0);
    EXPECT_EQ(server.Hits("/b.png"), 1);
    EXPECT_EQ(server.Hits("/c.png"), 0);
}

}  // namespace
}  // namespace zamuro
