/*
 * Tests PreviewFetch, which takes planned files and, through a TransferClient, puts what a preview
 * needs into a PreviewCache, reporting each file through a callback. Each parametrized case serves
 * one file and compares what the server was asked (the Range header, the hit count) with what was
 * kept and reported. A harvest test checks that HarvestJob, narrowed by setPick, stores a whole
 * cached copy without asking the server and fetches a file whose cached copy is only partial. The
 * stream tests check that stream details come from the playlists alone, with no segment requested.
 */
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

// Returns "<missing>" for a file that cannot be opened, so it never matches real bytes.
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

// Makes gtest print only the case name instead of the struct's bytes.
void PrintTo(const PreviewCase& c, std::ostream* os) {
    *os << c.name;
}

class PreviewFetches : public ::testing::TestWithParam<PreviewCase> {};

// A served case answers with c.size random bytes; any other case answers with c.status alone.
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
    // Run gets a single planned file, and the lambda collects every report, so the test can
    // require exactly one report, at index 0.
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
    // A single hit means no second request was made for the same file.
    EXPECT_EQ(server.Hits(path), 1);
    // kept of -1 means nothing was stored: the report path is empty and the cache has no entry.
    // Otherwise the stored bytes must be the first kept bytes of the body, and CompleteFile must
    // answer only for whole files.
    if (c.kept < 0) {
        EXPECT_TRUE(report.path.isEmpty());
        EXPECT_EQ(cache.Find(address), std::nullopt);
    } else {
        EXPECT_EQ(Read(report.path), body.first(c.kept));
        EXPECT_EQ(cache.CompleteFile(address).has_value(), c.complete);
    }
}

// Ties the cases to PreviewFetch's own constants. kHead is what a partial preview keeps, and
// kLarge is 1000 bytes past the whole-picture limit.
constexpr qint64 kHead = PreviewFetch::kHeadBytes;
constexpr qint64 kLarge = PreviewFetch::kWholePictureLimit + 1000;

// Pictures up to kWholePictureLimit are fetched whole with no Range header; larger ones keep kHead
// bytes and report their announced size. Sound and video are asked for bytes=0-65535. So a
// 1000-byte video arrives whole and complete, while a sound three heads long keeps one head and
// reports all 3 × kHead. A 404 keeps nothing and reports the failure text.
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
    // Records the file name of each stored target, in store order, for comparison with a fixed
    // list.
    void FileStored(const QString& targetPath) override {
        stored << QFileInfo(targetPath).fileName();
    }
};

// A harvest narrowed to chosen files takes only those, and stores a whole
// copy fetched before without asking the server again.
TEST(HarvestPick, ChosenFilesOnlyAndCopiesNotFetchedAgain) {
    // The page names three pictures. The cache holds a whole copy of a and only the beginning of
    // b, and setPick limits the job to a and b.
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

    // a is stored from the cached copy, so the server never sees it. b's cached copy is partial,
    // so b is fetched once. c is outside the pick, so it is neither stored nor requested.
    EXPECT_EQ(host.stored, (QStringList{"a.png", "b.png"}));
    EXPECT_EQ(Read(folder.filePath("a.png")), QByteArray("copy of a"));
    EXPECT_EQ(Read(folder.filePath("b.png")), QByteArray("server b"));
    EXPECT_FALSE(QFileInfo::exists(folder.filePath("c.png")));
    EXPECT_EQ(server.Hits("/a.png"), 0);
    EXPECT_EQ(server.Hits("/b.png"), 1);
    EXPECT_EQ(server.Hits("/c.png"), 0);
}

// A stream and what its playlists alone tell the preview.
struct StreamCase {
    const char* name;
    const char* playlist;  // served at /s.m3u8 or, starting with '<', /s.mpd
    const char* media;     // served at /v.m3u8 (empty: none)
    const char* format;    // empty: the stream fails
    // width, height, seconds, bitsPerSecond and live are the expected stream details, 0 or false
    // where the playlists give none.
    int width;
    int height;
    double seconds;
    qint64 bitsPerSecond;
    bool live;
};

void PrintTo(const StreamCase& c, std::ostream* os) {
    *os << c.name;
}

// Three segments of 4, 4 and 3.5 s followed by an end tag: a duration of 11.5 s and not live.
constexpr const char* kVod =
    "#EXTM3U\n#EXT-X-TARGETDURATION:4\n#EXTINF:4,\nseg1.ts\n#EXTINF:4,\nseg2.ts\n"
    "#EXTINF:3.5,\nseg3.ts\n#EXT-X-ENDLIST\n";

class PreviewStreams : public ::testing::TestWithParam<StreamCase> {};

// A case is DASH when its playlist starts with '<', which serves it at /s.mpd instead of /s.m3u8.
// Every segment is served too, so a request for one would succeed and show up in Hits.
TEST_P(PreviewStreams, ReadFromThePlaylistsAloneNoSegmentFetched) {
    const StreamCase& c = GetParam();
    LocalServer server;
    const bool dash = c.playlist[0] == '<';
    const std::string path = dash ? "/s.mpd" : "/s.m3u8";
    server.Serve(path, c.playlist);
    // v.m3u8 is served only when media is non-empty; a master that names it then finds it.
    if (*c.media != 0) {
        server.Serve("/v.m3u8", c.media);
    }
    for (const char* segment : {"/seg1.ts", "/seg2.ts", "/seg3.ts", "/v1.m4s", "/a1.m4s"}) {
        server.Serve(segment, "segment");
    }
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    PreviewCache cache(root.path());
    ConnectionPool pool;
    CancelToken cancel;
    TransferClient client(pool, cancel);
    PreviewFetch fetch(client, cache, HarvestSettings{});
    PlannedFile file{QString::fromStdString(path), server.Url(QString::fromStdString(path)),
                     QStringLiteral("s.mp4"), QString()};
    // stream marks the planned file as a playlist to read, not bytes to keep.
    file.stream = true;
    std::vector<PreviewedFile> reports;
    ASSERT_TRUE(fetch.Run({file}, [&](const PreviewedFile& f) { reports.push_back(f); }));

    ASSERT_EQ(reports.size(), 1u);
    const PreviewedFile& report = reports[0];
    EXPECT_TRUE(report.path.isEmpty());  // nothing kept: a harvest reads it afresh
    // An empty expected format means the stream must fail: no stream details and a non-empty
    // failure text.
    if (*c.format == 0) {
        EXPECT_FALSE(report.stream.has_value());
        EXPECT_FALSE(report.failure.isEmpty());
    } else {
        ASSERT_TRUE(report.stream.has_value()) << report.failure.toStdString();
        EXPECT_EQ(report.stream->format, QString::fromLatin1(c.format));
        EXPECT_EQ(report.stream->width, c.width);
        EXPECT_EQ(report.stream->height, c.height);
        EXPECT_DOUBLE_EQ(report.stream->seconds, c.seconds);
        EXPECT_EQ(report.stream->bitsPerSecond, c.bitsPerSecond);
        EXPECT_EQ(report.stream->live, c.live);
    }
    // The top playlist is asked for once, and no segment is ever requested.
    EXPECT_EQ(server.Hits(path), 1);
    for (const char* segment : {"/seg1.ts", "/seg2.ts", "/seg3.ts", "/v1.m4s", "/a1.m4s"}) {
        EXPECT_EQ(server.Hits(segment), 0) << segment;
    }
}

// hls_master takes 1280×720 and 2500000 from the master's variant line and 11.5 s from v.m3u8.
// hls_live lacks the end tag, so seconds is 0 and live is true. The DASH case adds both
// bandwidths, 800000 + 64000 = 864000, and takes 10 s from PT10S. A master whose only variant is
// another master fails.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PreviewStreams,
    ::testing::Values(
        StreamCase{"hls_master",
                   "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=2500000,RESOLUTION=1280x720\nv.m3u8\n",
                   kVod, "HLS", 1280, 720, 11.5, 2500000, false},
        StreamCase{"hls_media_alone", kVod, "", "HLS", 0, 0, 11.5, 0, false},
        StreamCase{"hls_live",
                   "#EXTM3U\n#EXT-X-TARGETDURATION:4\n#EXTINF:4,\nseg1.ts\n#EXTINF:4,\nseg2.ts\n",
                   "", "HLS", 0, 0, 0, 0, true},
        StreamCase{"dash_video_and_audio",
                   R"(<?xml version="1.0"?>
<MPD xmlns="urn:mpeg:dash:schema:mpd:2011" type="static" mediaPresentationDuration="PT10S">
 <Period>
  <AdaptationSet mimeType="video/mp4">
   <SegmentTemplate startNumber="1" duration="5" timescale="1" initialization="v-init.mp4"
                    media="v$Number$.m4s"/>
   <Representation id="v" bandwidth="800000" width="640" height="360"/>
  </AdaptationSet>
  <AdaptationSet contentType="audio">
   <SegmentTemplate startNumber="1" duration="5" timescale="1" initialization="a-init.mp4"
                    media="a$Number$.m4s"/>
   <Representation id="a" bandwidth="64000"/>
  </AdaptationSet>
 </Period>
</MPD>)",
                   "", "DASH", 640, 360, 10, 864000, false},
        StreamCase{"not_a_playlist", "<html>moved</html>", "", "", 0, 0, 0, 0, false},
        StreamCase{"master_naming_a_master", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1000\nv.m3u8\n",
                   "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1000\ns.m3u8\n", "", 0, 0, 0, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zamuro
