// Streams harvested whole against a local server: HLS (TS, fMP4, byte
// ranges, AES-128, a master with variants and an audio rendition) and DASH
// (timeline, $Number$, SegmentBase), made at test time by the ffmpeg
// program. A stored file is right when its packets are those ffmpeg itself
// copies out of the same variant.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <atomic>
#include <map>
#include <memory>

#include "harvest_job.h"
#include "local_server.h"
#include "qstring_printer.h"
#include "render_program.h"
#include "test_host.h"

namespace zamuro {
namespace {

using testing::LocalServer;
using Reason = RetrievalError::Reason;

// The common source: three seconds of test pattern and tone, tiny.
const QStringList kSource = {
    QStringLiteral("-f"),      QStringLiteral("lavfi"),
    QStringLiteral("-i"),      QStringLiteral("testsrc=size=96x64:rate=10:duration=3"),
    QStringLiteral("-f"),      QStringLiteral("lavfi"),
    QStringLiteral("-i"),      QStringLiteral("sine=frequency=440:sample_rate=8000:duration=3"),
    QStringLiteral("-c:v"),    QStringLiteral("libx264"),
    QStringLiteral("-preset"), QStringLiteral("ultrafast"),
    QStringLiteral("-g"),      QStringLiteral("10"),
    QStringLiteral("-b:v"),    QStringLiteral("30k"),
    QStringLiteral("-c:a"),    QStringLiteral("aac"),
    QStringLiteral("-b:a"),    QStringLiteral("16k")};
// HLS output options appended after a source: one-second segments and a VOD playlist, which ffmpeg
// closes with EXT-X-ENDLIST so the stream is finished rather than live.
const QStringList kHls = {QStringLiteral("-f"),
                          QStringLiteral("hls"),
                          QStringLiteral("-hls_time"),
                          QStringLiteral("1"),
                          QStringLiteral("-hls_playlist_type"),
                          QStringLiteral("vod")};

// Runs ffmpeg in dir with -nostdin, error-only logging and -y so existing outputs are overwritten,
// waiting at most a minute. A timeout or non-zero exit is recorded as a non-fatal test failure
// with ffmpeg's stderr and returns false, so callers wrap it in ASSERT_TRUE; standard output is
// copied into out only on success.
bool RunFfmpeg(const QString& dir, const QStringList& args, QByteArray* out = nullptr) {
    QProcess ffmpeg;
    ffmpeg.setWorkingDirectory(dir);
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 QStringList{QStringLiteral("-nostdin"), QStringLiteral("-v"),
                             QStringLiteral("error"), QStringLiteral("-y")} +
                     args);
    if (!ffmpeg.waitForFinished(60'000) || ffmpeg.exitCode() != 0) {
        ADD_FAILURE() << "ffmpeg " << args.join(u' ').toStdString() << ": "
                      << ffmpeg.readAllStandardError().toStdString();
        return false;
    }
    if (out != nullptr) {
        *out = ffmpeg.readAllStandardOutput();
    }
    return true;
}

// Each stream's packets of a media file, as "size md5" in order.
std::map<int, QStringList> Packets(const QString& file) {
    // framemd5 with -c copy writes one line per packet as stored, not per decoded frame. If ffmpeg
    // fails, the failure is already recorded and text stays empty, giving an empty map.
    QByteArray text;
    RunFfmpeg(QFileInfo(file).path(),
              {QStringLiteral("-i"), file, QStringLiteral("-map"), QStringLiteral("0"),
               QStringLiteral("-c"), QStringLiteral("copy"), QStringLiteral("-f"),
               QStringLiteral("framemd5"), QStringLiteral("-")},
              &text);
    std::map<int, QStringList> packets;
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> fields = line.split(',');
        // Header lines start with '#'; short lines, including the empty one after the final
        // newline, are skipped.
        if (line.startsWith('#') || fields.size() < 6) {
            continue;
        }
        // Fields are stream index, dts, pts, duration, size and hash; only size and hash are kept,
        // so two files match when each stream carries the same packet bytes in the same order,
        // whatever timestamps their containers assign.
        packets[fields[0].trimmed().toInt()].append(
            QString::fromLatin1(fields[4].trimmed() + ' ' + fields[5].trimmed()));
    }
    return packets;
}

// Creates or truncates the file at path and writes bytes into it.
void Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Host that records what a harvest reports: stored paths in order of storing and every file
// failure. When cancel is set and cancelAtSegments is not negative, any progress report with at
// least that many finished segments raises the token, which is how InterruptedStreamTest stops a
// run partway.
class Host : public testing::TestHost {
public:
    QStringList stored;
    std::vector<FileFailure> failures;
    // Raised once a stream has this many segments (-1: never).
    CancelToken* cancel = nullptr;
    qsizetype cancelAtSegments = -1;
    void FileStored(const QString& path) override { stored.append(path); }
    void FileFailed(const FileFailure& failure) override { failures.push_back(failure); }
    void ProgressChanged(const HarvestProgress& progress) override {
        if (cancel != nullptr && cancelAtSegments >= 0 &&
            progress.segmentsDone >= cancelAtSegments) {
            cancel->Cancel();
        }
    }
};

// The hidden names in a folder.
QStringList Hidden(const QString& folder) {
    // The ".*" pattern together with QDir::Hidden lists only dot-files; NoDotAndDotDot drops the
    // two directory entries, and sorting by name gives a fixed order to compare lists against.
    return QDir(folder).entryList(QStringList{QStringLiteral(".*")},
                                  QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Fixture: a temporary directory holds media, served by the local server under /m, and out, the
// folder the host stores into. Each test first generates its media with ffmpeg, then harvests an
// address on the server and compares what was stored.
class StreamHarvestTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every fixture is made by ffmpeg, so without it the test is skipped rather than failed.
        if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty()) {
            GTEST_SKIP() << "the ffmpeg program is not installed (tools/setup.sh)";
        }
        media_ = fixtures_.filePath(QStringLiteral("media"));
        QDir().mkpath(media_);
        QDir().mkpath(fixtures_.filePath(QStringLiteral("out")));
        // Each file written under media_ is reachable at /m/<name>, which is how relative segment
        // and key addresses in generated playlists resolve.
        server_.server().set_mount_point("/m", media_.toStdString());
        host_.folder = fixtures_.filePath(QStringLiteral("out"));
    }

    // On-disk path of a media file by name, the counterpart of /m/<name> on the server.
    QString M(const QString& name) const { return media_ + u'/' + name; }

    // Harvests `path` on the server; the files stored.
    QStringList Harvest(const QString& path, HarvestSettings settings = {}) {
        // Bounds each connect to five seconds. host_.stored is never cleared here, so the returned
        // list includes files stored by earlier harvests on the same fixture.
        settings.transfer.connectTimeout = std::chrono::seconds(5);
        host_.address = server_.Url(path);
        testing::RunHarvest(host_, host_, settings);
        return host_.stored;
    }

    // Checks the one stored file against `reference`'s packets, stream by stream.
    void ExpectSamePackets(const QString& reference) {
        // Exactly one stored file; otherwise the message shows the first failure's cause, or says
        // none was reported.
        ASSERT_EQ(host_.stored.size(), 1)
            << (host_.failures.empty() ? std::string("nothing failed")
                                       : host_.failures[0].cause.toStdString());
        const std::map<int, QStringList> ours = Packets(host_.stored[0]);
        const std::map<int, QStringList> theirs = Packets(reference);
        ASSERT_EQ(ours.size(), theirs.size());
        // An empty reference stream fails on its own, since two empty packet lists would otherwise
        // match.
        for (const auto& [stream, packets] : theirs) {
            ASSERT_FALSE(packets.isEmpty());
            EXPECT_EQ(ours.at(stream), packets) << "stream " << stream;
        }
    }

    // Declared before server_, so it is destroyed after the server that serves its files, and
    // removes them with itself.
    QTemporaryDir fixtures_;
    QString media_;
    LocalServer server_;
    Host host_;
};

struct HlsCase {
    const char* name;
    QStringList options;  // after the common source and HLS options
};

void PrintTo(const HlsCase& c, std::ostream* os) {
    *os << c.name;
}

class HlsStreamTest : public StreamHarvestTest, public ::testing::WithParamInterface<HlsCase> {};

TEST_P(HlsStreamTest, StoresWhatFfmpegCopiesOutOfIt) {
    // The key and key info are written for every case but only the aes_128 options read them:
    // keyinfo's first line is the key address put into the playlist, its second the local file
    // ffmpeg encrypts with.
    Write(M(QStringLiteral("key.bin")), "0123456789abcdef");
    Write(M(QStringLiteral("keyinfo")), "key.bin\nkey.bin\n");
    ASSERT_TRUE(RunFfmpeg(
        media_, kSource + kHls + GetParam().options + QStringList{QStringLiteral("s.m3u8")}));
    // The reference is ffmpeg's own remux of the same playlist without re-encoding;
    // -allowed_extensions ALL lets its HLS reader open files whatever their extension, such as
    // key.bin.
    ASSERT_TRUE(
        RunFfmpeg(media_, {QStringLiteral("-allowed_extensions"), QStringLiteral("ALL"),
                           QStringLiteral("-i"), QStringLiteral("s.m3u8"), QStringLiteral("-c"),
                           QStringLiteral("copy"), QStringLiteral("reference.mp4")}));
    Harvest(QStringLiteral("/m/s.m3u8"));
    ExpectSamePackets(M(QStringLiteral("reference.mp4")));
    // The stored name is the playlist's base name with .mp4: s.m3u8 gives s.mp4.
    EXPECT_EQ(QFileInfo(host_.stored.value(0)).fileName(), u"s.mp4");
}

// ts writes plain transport-stream segments, fmp4 fragmented MP4 with one shared init section,
// byte_ranges a single file addressed by EXT-X-BYTERANGE, and aes_128 segments encrypted with
// key.bin.
INSTANTIATE_TEST_SUITE_P(
    Forms, HlsStreamTest,
    ::testing::Values(
        HlsCase{"ts", {QStringLiteral("-hls_segment_filename"), QStringLiteral("ts_%d.ts")}},
        HlsCase{"fmp4",
                {QStringLiteral("-hls_segment_type"), QStringLiteral("fmp4"),
                 QStringLiteral("-hls_fmp4_init_filename"), QStringLiteral("init.mp4")}},
        HlsCase{"byte_ranges", {QStringLiteral("-hls_flags"), QStringLiteral("single_file")}},
        HlsCase{"aes_128",
                {QStringLiteral("-hls_key_info_file"), QStringLiteral("keyinfo"),
                 QStringLiteral("-hls_segment_filename"), QStringLiteral("aes_%d.ts")}}),
    [](const auto& info) { return std::string(info.param.name); });

// A master of three video variants sharing one audio rendition.
struct MasterCase {
    const char* name;
    // Passed as HarvestSettings::streamQuality: either "best" or a largest line count.
    const char* quality;
    const char* variant;  // the one taken
};

void PrintTo(const MasterCase& c, std::ostream* os) {
    *os << c.name;
}

class MasterStreamTest : public StreamHarvestTest,
                         public ::testing::WithParamInterface<MasterCase> {};

TEST_P(MasterStreamTest, TakesTheChosenVariantWithItsAudio) {
    // Video-only variants: lo has 48 lines, mid 64 and hi 96, each with its own segments and
    // playlist.
    for (const auto& [name, size, rate] :
         {std::tuple{"lo", "64x48", "20k"}, std::tuple{"mid", "96x64", "30k"},
          std::tuple{"hi", "160x96", "60k"}}) {
        const QString n = QString::fromLatin1(name);
        ASSERT_TRUE(RunFfmpeg(
            media_,
            QStringList{
                QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                QStringLiteral("testsrc=size=%1:rate=10:duration=3").arg(QLatin1String(size)),
                QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                QStringLiteral("ultrafast"), QStringLiteral("-g"), QStringLiteral("10"),
                QStringLiteral("-b:v"), QLatin1String(rate)} +
                kHls +
                QStringList{QStringLiteral("-hls_segment_filename"), n + QStringLiteral("_%d.ts"),
                            n + QStringLiteral(".m3u8")}));
    }
    // The audio is one separate playlist that every variant names through the group aud.
    ASSERT_TRUE(RunFfmpeg(
        media_, QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                            QStringLiteral("sine=frequency=440:sample_rate=8000:duration=3"),
                            QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"),
                            QStringLiteral("16k")} +
                    kHls +
                    QStringList{QStringLiteral("-hls_segment_filename"), QStringLiteral("au_%d.ts"),
                                QStringLiteral("au.m3u8")}));
    // Variants are listed as mid, hi, lo, so the best one is neither first nor last in the list
    // and must be found by comparing bandwidth or resolution.
    Write(M(QStringLiteral("master.m3u8")),
          "#EXTM3U\n"
          "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"tone\",DEFAULT=YES,URI=\"au.m3u8\"\n"
          "#EXT-X-STREAM-INF:BANDWIDTH=30000,RESOLUTION=96x64,AUDIO=\"aud\"\nmid.m3u8\n"
          "#EXT-X-STREAM-INF:BANDWIDTH=60000,RESOLUTION=160x96,AUDIO=\"aud\"\nhi.m3u8\n"
          "#EXT-X-STREAM-INF:BANDWIDTH=20000,RESOLUTION=64x48,AUDIO=\"aud\"\nlo.m3u8\n");
    const QString variant = QString::fromLatin1(GetParam().variant);
    // The reference muxes the chosen variant's video as input 0 and the audio rendition as input
    // 1, so stream 0 is video and stream 1 audio, the order ExpectSamePackets compares by index.
    ASSERT_TRUE(RunFfmpeg(
        media_, {QStringLiteral("-i"), variant + QStringLiteral(".m3u8"), QStringLiteral("-i"),
                 QStringLiteral("au.m3u8"), QStringLiteral("-map"), QStringLiteral("0"),
                 QStringLiteral("-map"), QStringLiteral("1"), QStringLiteral("-c"),
                 QStringLiteral("copy"), QStringLiteral("reference.mp4")}));
    HarvestSettings settings;
    settings.streamQuality = QString::fromLatin1(GetParam().quality);
    Harvest(QStringLiteral("/m/master.m3u8"), settings);
    ExpectSamePackets(M(QStringLiteral("reference.mp4")));
    // Named after the master playlist, not after the variant taken.
    EXPECT_EQ(QFileInfo(host_.stored.value(0)).fileName(), u"master.mp4");
}

// With a limit of 64 lines, mid (64) fits exactly and lo (48) fits too, while hi (96) does not, so
// the largest fitting variant, mid, is taken.
INSTANTIATE_TEST_SUITE_P(Qualities, MasterStreamTest,
                         ::testing::Values(MasterCase{"best", "best", "hi"},
                                           MasterCase{"at_most_64_lines", "64", "mid"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Joins files into one, as the representation's init and segments.
void Join(const QString& target, const QStringList& parts) {
    // Concatenates parts in list order; an unreadable part fails the test and returns before the
    // target is written.
    QByteArray bytes;
    for (const QString& part : parts) {
        QFile file(part);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << part.toStdString();
        bytes += file.readAll();
    }
    Write(target, bytes);
}

struct DashCase {
    const char* name;
    // Muxer options added after the common source and the DASH options, deciding how the manifest
    // addresses segments.
    QStringList options;
    QStringList video;  // the files the representations are joined from
    QStringList audio;
};

void PrintTo(const DashCase& c, std::ostream* os) {
    *os << c.name;
}

class DashStreamTest : public StreamHarvestTest, public ::testing::WithParamInterface<DashCase> {};

// Debian's ffmpeg drops frames reading an MPD itself: the reference is the
// chosen representations' init and segments joined.
TEST_P(DashStreamTest, StoresTheRepresentationsJoined) {
    // -seg_duration 1 asks for one-second segments from the three-second source, so three or four
    // segments per representation.
    ASSERT_TRUE(
        RunFfmpeg(media_, kSource +
                              QStringList{QStringLiteral("-f"), QStringLiteral("dash"),
                                          QStringLiteral("-seg_duration"), QStringLiteral("1")} +
                              GetParam().options + QStringList{QStringLiteral("s.mpd")}));
    QStringList video;
    QStringList audio;
    // Part names in the case table are relative to the media folder.
    for (const QString& part : GetParam().video) {
        video.append(M(part));
    }
    for (const QString& part : GetParam().audio) {
        audio.append(M(part));
    }
    Join(M(QStringLiteral("v.mp4")), video);
    Join(M(QStringLiteral("a.mp4")), audio);
    // Video representation first and audio second, matching the stream indices the harvested file
    // is compared by.
    ASSERT_TRUE(
        RunFfmpeg(media_, {QStringLiteral("-i"), QStringLiteral("v.mp4"), QStringLiteral("-i"),
                           QStringLiteral("a.mp4"), QStringLiteral("-map"), QStringLiteral("0"),
                           QStringLiteral("-map"), QStringLiteral("1"), QStringLiteral("-c"),
                           QStringLiteral("copy"), QStringLiteral("reference.mp4")}));
    Harvest(QStringLiteral("/m/s.mpd"));
    ExpectSamePackets(M(QStringLiteral("reference.mp4")));
}

// Builds a QStringList from Latin-1 literals, so the case tables can list names compactly.
QStringList Names(std::initializer_list<const char*> names) {
    QStringList list;
    for (const char* name : names) {
        list.append(QString::fromLatin1(name));
    }
    return list;
}

// In both cases representation 0 is video and 1 audio; the timeline case joins four audio segments
// into its reference, the number case only three.
INSTANTIATE_TEST_SUITE_P(
    Forms, DashStreamTest,
    ::testing::Values(DashCase{"timeline",
                               Names({"-use_template", "1", "-use_timeline", "1", "-init_seg_name",
                                      "i$RepresentationID$.m4s", "-media_seg_name",
                                      "s$RepresentationID$_$Number%03d$.m4s"}),
                               Names({"i0.m4s", "s0_001.m4s", "s0_002.m4s", "s0_003.m4s"}),
                               Names({"i1.m4s", "s1_001.m4s", "s1_002.m4s", "s1_003.m4s",
                                      "s1_004.m4s"})},
                      // The manifest's duration names three audio segments of one second:
                      // the fourth ffmpeg wrote (a few samples) is not part of it.
                      DashCase{"number",
                               Names({"-use_template", "1", "-use_timeline", "0", "-init_seg_name",
                                      "i$RepresentationID$.m4s", "-media_seg_name",
                                      "n$RepresentationID$_$Number$.m4s"}),
                               Names({"i0.m4s", "n0_1.m4s", "n0_2.m4s", "n0_3.m4s"}),
                               Names({"i1.m4s", "n1_1.m4s", "n1_2.m4s", "n1_3.m4s"})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StreamHarvestTest, StoresASegmentBaseRepresentationWhole) {
    // One fragmented MP4 (an empty moov, then a fragment at each keyframe) that a hand-written
    // manifest names as a single SegmentBase representation.
    ASSERT_TRUE(RunFfmpeg(media_, kSource + QStringList{QStringLiteral("-movflags"),
                                                        QStringLiteral("frag_keyframe+empty_moov"),
                                                        QStringLiteral("whole.mp4")}));
    // indexRange 0-100 covers bytes 0 through 100, yet the expectation is the whole file's
    // packets, not just that range.
    Write(M(QStringLiteral("s.mpd")),
          R"(<?xml version="1.0"?>
<MPD xmlns="urn:mpeg:dash:schema:mpd:2011" type="static" mediaPresentationDuration="PT3S">
 <Period><AdaptationSet mimeType="video/mp4">
  <Representation id="v" bandwidth="50000" width="96" height="64">
   <BaseURL>whole.mp4</BaseURL><SegmentBase indexRange="0-100"/>
  </Representation>
 </AdaptationSet></Period>
</MPD>)");
    Harvest(QStringLiteral("/m/s.mpd"));
    ExpectSamePackets(M(QStringLiteral("whole.mp4")));
}

// Streams that are refused: the file fails with its cause, nothing stored.
struct RefusedCase {
    const char* name;
    const char* playlist;  // served as /m/s.m3u8 or /m/s.mpd
    Reason reason;
    qint64 maxBytes = 0;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class RefusedStreamTest : public StreamHarvestTest,
                          public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedStreamTest, FailsWithItsCauseAndStoresNothing) {
    // seg.ts is 5000 bytes of 'x', not media, and short.key holds 10 bytes, fewer than the 16 an
    // AES-128 key has.
    Write(M(QStringLiteral("seg.ts")), QByteArray(5000, 'x'));
    Write(M(QStringLiteral("short.key")), "0123456789");
    const QByteArray playlist = GetParam().playlist;
    // A playlist starting with '<' is XML and is served as a DASH manifest; anything else is
    // served as an HLS playlist.
    const QString name =
        playlist.startsWith("<") ? QStringLiteral("s.mpd") : QStringLiteral("s.m3u8");
    Write(M(name), playlist);
    HarvestSettings settings;
    // The default 0 is used by every case except segment_over_max_size.
    settings.checks.maxBytes = GetParam().maxBytes;
    Harvest(QStringLiteral("/m/") + name, settings);
    // Exactly one failure: the refused stream itself, with no extra failures for its segments.
    ASSERT_EQ(host_.failures.size(), 1u);
    EXPECT_EQ(host_.failures[0].reason, GetParam().reason) << host_.failures[0].cause.toStdString();
    EXPECT_TRUE(host_.stored.isEmpty());
    // Not even a hidden piece is left behind.
    EXPECT_TRUE(QDir(host_.folder)
                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                    .isEmpty());
}

// live lacks EXT-X-ENDLIST; segment_over_max_size allows 1000 bytes against the 5000-byte segment;
// segment_missing names none.ts, which the server lacks; not_media fetches seg.ts but its bytes
// are not media and fail as BadPlaylist.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedStreamTest,
    ::testing::Values(
        RefusedCase{"sample_aes",
                    "#EXTM3U\n#EXT-X-KEY:METHOD=SAMPLE-AES,URI=\"skd://k\",KEYFORMAT=\"com.apple."
                    "streamingkeydelivery\"\n#EXTINF:1,\nseg.ts\n#EXT-X-ENDLIST\n",
                    Reason::Protected},
        RefusedCase{"content_protection",
                    "<MPD type=\"static\" mediaPresentationDuration=\"PT1S\"><Period>"
                    "<AdaptationSet mimeType=\"video/mp4\"><ContentProtection "
                    "schemeIdUri=\"urn:uuid:edef8ba9-79d6-4ace-a3c8-27dcd51d21ed\"/>"
                    "<Representation id=\"v\" bandwidth=\"1\"><BaseURL>seg.ts</BaseURL>"
                    "</Representation></AdaptationSet></Period></MPD>",
                    Reason::Protected},
        RefusedCase{"live", "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nseg.ts\n",
                    Reason::LiveStream},
        RefusedCase{"key_not_16_bytes",
                    "#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"short.key\"\n#EXTINF:1,\nseg.ts\n"
                    "#EXT-X-ENDLIST\n",
                    Reason::BadPlaylist},
        RefusedCase{"segment_over_max_size", "#EXTM3U\n#EXTINF:1,\nseg.ts\n#EXT-X-ENDLIST\n",
                    Reason::TooLarge, 1000},
        RefusedCase{"segment_missing", "#EXTM3U\n#EXTINF:1,\nnone.ts\n#EXT-X-ENDLIST\n",
                    Reason::HttpStatus},
        RefusedCase{"not_media", "#EXTM3U\n#EXTINF:1,\nseg.ts\n#EXT-X-ENDLIST\n",
                    Reason::BadPlaylist}),
    [](const auto& info) { return std::string(info.param.name); });

// A page that names streams: each one file, named after the page's title.
TEST_F(StreamHarvestTest, StoresAPagesStreamsUnderItsTitle) {
    ASSERT_TRUE(
        RunFfmpeg(media_, kSource + kHls +
                              QStringList{QStringLiteral("-hls_segment_filename"),
                                          QStringLiteral("ts_%d.ts"), QStringLiteral("s.m3u8")}));
    // The page names the same playlist twice, by a source element and by a data-hls attribute with
    // a query, so two streams are found and two files stored, the second with the (2) suffix.
    Write(M(QStringLiteral("page.html")),
          "<!DOCTYPE html><html><head><title>My Clip</title></head><body>"
          "<video><source src=\"/m/s.m3u8\" type=\"application/x-mpegURL\"></video>"
          "<div class=\"player\" data-hls=\"/m/s.m3u8?again\"></div></body></html>");
    HarvestSettings settings;
    settings.mode = ReadingMode::WholePage;
    const QStringList stored = Harvest(QStringLiteral("/m/page.html"), settings);
    QStringList names;
    for (const QString& path : stored) {
        names.append(QFileInfo(path).fileName());
    }
    // Both names come from the title, in the order the page names the streams.
    EXPECT_EQ(names,
              QStringList({QStringLiteral("My Clip.mp4"), QStringLiteral("My Clip (2).mp4")}));
    EXPECT_TRUE(host_.failures.empty());
}

// A live playlist: a window of three segments that moves on by one each
// second from the first request, ending with the sixth segment.
TEST_F(StreamHarvestTest, RecordsALiveStreamFromItsLiveEdgeUntilItEnds) {
    // A six-second pattern cut into one-second segments l_0 to l_5; vod.m3u8 is a by-product,
    // since the route below serves the live view of those segments.
    ASSERT_TRUE(RunFfmpeg(
        media_,
        QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("testsrc=size=96x64:rate=10:duration=6"), QStringLiteral("-c:v"),
                    QStringLiteral("libx264"), QStringLiteral("-preset"),
                    QStringLiteral("ultrafast"), QStringLiteral("-g"), QStringLiteral("10")} +
            kHls +
            QStringList{QStringLiteral("-hls_segment_filename"), QStringLiteral("l_%d.ts"),
                        QStringLiteral("vod.m3u8")}));
    // Time of the first playlist request, shared with the handler by pointer; 0 means no request
    // yet.
    const auto first = std::make_shared<std::atomic<qint64>>(0);
    server_.Route("/live.m3u8", [first](const httplib::Request&, httplib::Response& res) {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        qint64 expected = 0;
        // Only the first request stores its time: the exchange succeeds only while the value is
        // still 0.
        first->compare_exchange_strong(expected, now);
        // Window start is whole seconds since the first request, capped at 3: at 0 s it serves
        // segments 0 to 2, at 1.5 s 1 to 3, and from 3 s on 3 to 5 with EXT-X-ENDLIST.
        const qint64 start = std::min<qint64>((now - first->load()) / 1000, 3);
        std::string text =
            "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXT-X-MEDIA-SEQUENCE:" + std::to_string(start) +
            "\n";
        for (qint64 i = start; i < start + 3; ++i) {
            text += "#EXTINF:1,\n/m/l_" + std::to_string(i) + ".ts\n";
        }
        // Only the last window closes the playlist, so the harvest keeps reloading until it sees
        // EXT-X-ENDLIST.
        if (start == 3) {
            text += "#EXT-X-ENDLIST\n";
        }
        res.set_content(text, "application/vnd.apple.mpegurl");
    });
    // The reference: the live edge (the third segment) to the end.
    QStringList parts;
    // Segments 2 to 5: the first window's last segment onward.
    for (int i = 2; i < 6; ++i) {
        parts.append(M(QStringLiteral("l_%1.ts").arg(i)));
    }
    Join(M(QStringLiteral("edge.ts")), parts);
    ASSERT_TRUE(
        RunFfmpeg(media_, {QStringLiteral("-i"), QStringLiteral("edge.ts"), QStringLiteral("-c"),
                           QStringLiteral("copy"), QStringLiteral("reference.mp4")}));
    HarvestSettings settings;
    // The live time limit is set well above the stream's six seconds.
    settings.liveTimeSeconds = 60;
    Harvest(QStringLiteral("/live.m3u8"), settings);
    ExpectSamePackets(M(QStringLiteral("reference.mp4")));
    // l_0 is behind the live edge of the first window and must never be requested.
    EXPECT_EQ(server_.Hits("/m/l_0.ts"), 0);
}

// A player's page: its script fetches a master playlist known only by its
// answer's type, the variant by XMLHttpRequest, then the init section and
// segments, and feeds them to the <video> through a MediaSource (a blob:
// address). The rendered reading finds one stream, named after the page.
constexpr char kPlayerPage[] = R"html(<!DOCTYPE html>
<html><head><title>Rendered Clip</title></head><body>
<video id="screen" muted></video>
<script>
(async () => {
  const master = await (await fetch('/play/master')).text();
  const variant = new URL(master.split('\n').find(l => l && !l.startsWith('#')), location.href);
  const media = await new Promise(done => {
    const x = new XMLHttpRequest();
    x.open('GET', variant);
    x.onload = () => done(x.responseText);
    x.send();
  });
  const parts = [/#EXT-X-MAP:URI="([^"]+)"/.exec(media)[1]]
      .concat(media.split('\n').filter(l => l && !l.startsWith('#')));
  const source = new MediaSource();
  document.getElementById('screen').src = URL.createObjectURL(source);
  await new Promise(open => source.addEventListener('sourceopen', open, {once: true}));
  const type = 'video/mp4; codecs="avc1.42c00a, mp4a.40.2"';
  const buffer = MediaSource.isTypeSupported(type) ? source.addSourceBuffer(type) : null;
  for (const part of parts) {
    const bytes = await (await fetch(new URL(part, variant))).arrayBuffer();
    if (!buffer) continue;
    try { buffer.appendBuffer(bytes); } catch (e) { continue; }
    await new Promise(end => buffer.addEventListener('updateend', end, {once: true}));
  }
})();
</script></body></html>
)html";

// Pages read by zamuro-render; skipped where it is not built.
class RenderedStreamTest : public StreamHarvestTest {
protected:
    // Base SetUp first, so the media folder, server mount and host folder exist before the render
    // check.
    void SetUp() override {
        StreamHarvestTest::SetUp();
        // An empty path or a file that cannot be executed skips the test.
        program_ = testing::RenderProgram();
        if (program_.isEmpty() || !QFileInfo(program_).isExecutable()) {
            GTEST_SKIP() << "zamuro-render is not built (no Qt WebEngine)";
        }
    }

    // Serves page at /player.html and harvests it as a whole page, read through program_.
    void HarvestRendered(const QByteArray& page) {
        server_.Serve("/player.html", page, "text/html");
        HarvestSettings settings;
        settings.mode = ReadingMode::WholePage;
        settings.render = true;
        settings.renderProgram = program_;
        // Chromium's sandbox will not start as root.
        settings.renderNoSandbox = ::geteuid() == 0;
        Harvest(QStringLiteral("/player.html"), settings);
    }

    QString program_;
};

TEST_F(RenderedStreamTest, StoresTheHlsStreamAPlayerFetched) {
    // Fragmented-MP4 HLS: init.mp4 plus seg_0.m4s to seg_2.m4s under v.m3u8.
    ASSERT_TRUE(RunFfmpeg(
        media_, kSource + kHls +
                    QStringList{QStringLiteral("-hls_segment_type"), QStringLiteral("fmp4"),
                                QStringLiteral("-hls_fmp4_init_filename"),
                                QStringLiteral("init.mp4"), QStringLiteral("-hls_segment_filename"),
                                QStringLiteral("seg_%d.m4s"), QStringLiteral("v.m3u8")}));
    ASSERT_TRUE(
        RunFfmpeg(media_, {QStringLiteral("-i"), QStringLiteral("v.m3u8"), QStringLiteral("-c"),
                           QStringLiteral("copy"), QStringLiteral("reference.mp4")}));
    // The master is served at an address with no extension, so only its content type marks it as a
    // playlist.
    server_.Serve("/play/master",
                  "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=50000,RESOLUTION=96x64\n/m/v.m3u8\n",
                  "application/vnd.apple.mpegurl");
    HarvestRendered(kPlayerPage);
    // The player took the last segment, and the harvest took the stream
    // from the master it fetched (known by its type alone): the variant and
    // the init section (a kept type) are no files of their own.
    EXPECT_EQ(server_.Hits("/m/seg_2.m4s"), 2);
    EXPECT_EQ(server_.Hits("/play/master"), 2);
    ExpectSamePackets(M(QStringLiteral("reference.mp4")));
    EXPECT_EQ(QFileInfo(host_.stored.value(0)).fileName(), u"Rendered Clip.mp4");
}

// A DASH player: the manifest, known by its type alone, read through
// XMLHttpRequest, and the one file its BaseURL names fetched whole.
constexpr char kDashPlayerPage[] = R"html(<!DOCTYPE html>
<html><head><title>Dash Clip</title></head><body>
<video id="screen" muted></video>
<script>
const x = new XMLHttpRequest();
x.open('GET', '/play/manifest');
x.onload = async () => {
  const manifest = new DOMParser().parseFromString(x.responseText, 'application/xml');
  const file = manifest.getElementsByTagName('BaseURL')[0].textContent;
  document.getElementById('screen').src = URL.createObjectURL(new MediaSource());
  await (await fetch(file)).arrayBuffer();
};
x.send();
</script></body></html>
)html";

TEST_F(RenderedStreamTest, StoresTheDashStreamAPlayerFetched) {
    ASSERT_TRUE(RunFfmpeg(media_, kSource + QStringList{QStringLiteral("-movflags"),
                                                        QStringLiteral("frag_keyframe+empty_moov"),
                                                        QStringLiteral("whole.mp4")}));
    // The manifest sits at an extensionless address, marked only by its DASH type, and its BaseURL
    // is an absolute path on the server.
    server_.Serve("/play/manifest",
                  R"(<?xml version="1.0"?>
<MPD xmlns="urn:mpeg:dash:schema:mpd:2011" type="static" mediaPresentationDuration="PT3S">
 <Period><AdaptationSet mimeType="video/mp4">
  <Representation id="v" bandwidth="50000" width="96" height="64">
   <BaseURL>/m/whole.mp4</BaseURL><SegmentBase indexRange="0-100"/>
  </Representation>
 </AdaptationSet></Period>
</MPD>)",
                  "application/dash+xml");
    HarvestRendered(kDashPlayerPage);
    // The file the manifest names is part of the stream, not a file of its own.
    EXPECT_EQ(server_.Hits("/m/whole.mp4"), 2);
    EXPECT_EQ(server_.Hits("/play/manifest"), 2);
    // The stored file must hold the same packets as the single MP4 the manifest names.
    ExpectSamePackets(M(QStringLiteral("whole.mp4")));
    EXPECT_EQ(QFileInfo(host_.stored.value(0)).fileName(), u"Dash Clip.mp4");
}

// What killed runs left: hidden pieces a day old and kept partials a week
// old go when a stream is next fetched into the folder; newer ones may be
// another run's, and stay.
TEST_F(StreamHarvestTest, RemovesWhatKilledRunsLeft) {
    // A stream to fetch into the folder, since the sweep of leftovers happens only when a stream
    // is fetched there.
    ASSERT_TRUE(
        RunFfmpeg(media_, kSource + kHls +
                              QStringList{QStringLiteral("-hls_segment_filename"),
                                          QStringLiteral("ts_%d.ts"), QStringLiteral("s.m3u8")}));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Each name with its age in days: segment and stream pieces two days old are past one day and
    // go, while the segment piece at 0 days stays; partial and record files eight days old are
    // past a week and go, three-day ones stay.
    const std::pair<const char*, qint64> left[] = {
        {".zamuro-segment-AbC123", 2},   {".zamuro-stream-XyZ789", 2},
        {".zamuro-segment-new123", 0},   {".zamuro-partial-old.mp4", 8},
        {".zamuro-record-old.mp4", 8},   {".zamuro-partial-recent.mp4", 3},
        {".zamuro-record-recent.mp4", 3}};
    for (const auto& [name, days] : left) {
        QFile file(QDir(host_.folder).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.flush();  // else closing writes it, and the time is now
        // Ages are set as modification times relative to now.
        ASSERT_TRUE(file.setFileTime(now.addDays(-days), QFileDevice::FileModificationTime));
    }
    Harvest(QStringLiteral("/m/s.m3u8"));
    EXPECT_EQ(host_.stored.size(), 1);
    // Survivors in name order, as Hidden returns them; the stored stream itself is not hidden and
    // so not listed.
    EXPECT_EQ(Hidden(host_.folder), QStringList({QStringLiteral(".zamuro-partial-recent.mp4"),
                                                 QStringLiteral(".zamuro-record-recent.mp4"),
                                                 QStringLiteral(".zamuro-segment-new123")}));
}

// An interrupted stream: what it joined stays for the next run when it is
// 1 MiB or more and partials are continued, and that run fetches only the
// segments it lacks; else nothing of it stays. Six segments of about 750
// KiB each (noise does not compress), fetched one at a time.
struct InterruptCase {
    const char* name;
    bool continuePartials;
    // Finished-segment count at which the first run is cancelled.
    int cancelAtSegments;
    int keptSegments;  // not fetched again
};

void PrintTo(const InterruptCase& c, std::ostream* os) {
    *os << c.name;
}

class InterruptedStreamTest : public StreamHarvestTest,
                              public ::testing::WithParamInterface<InterruptCase> {
protected:
    // Builds a fresh pool, client and job per run, sharing only host_ and its folder, so what
    // carries from one run to the next is what stayed on disk. Unlike Harvest it returns the
    // outcome, and the cancel token is handed to the client.
    HarvestOutcome RunWith(CancelToken& cancel, const HarvestSettings& settings) {
        ConnectionPool pool;
        TransferClient client(pool, cancel, settings.transfer);
        HarvestJob job(client, host_, host_, settings);
        return job.Run();
    }
};

TEST_P(InterruptedStreamTest, ContinuesWhatItKept) {
    const InterruptCase& c = GetParam();
    constexpr int kSegments = 6;
    // -qp 4 keeps the noise nearly intact so the encoder cannot shrink it, giving large segments.
    ASSERT_TRUE(RunFfmpeg(
        media_,
        QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("testsrc=size=160x120:rate=10:duration=6"),
                    QStringLiteral("-vf"), QStringLiteral("noise=alls=100:allf=t"),
                    QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                    QStringLiteral("ultrafast"), QStringLiteral("-g"), QStringLiteral("10"),
                    QStringLiteral("-qp"), QStringLiteral("4")} +
            kHls +
            QStringList{QStringLiteral("-hls_segment_filename"), QStringLiteral("r_%d.ts"),
                        QStringLiteral("r.m3u8")}));
    // All six segments, r_0 to r_5, must exist before their hit counts are relied on.
    ASSERT_TRUE(QFileInfo::exists(M(QStringLiteral("r_%1.ts").arg(kSegments - 1))));
    ASSERT_TRUE(
        RunFfmpeg(media_, {QStringLiteral("-i"), QStringLiteral("r.m3u8"), QStringLiteral("-c"),
                           QStringLiteral("copy"), QStringLiteral("reference.mp4")}));
    HarvestSettings settings;
    settings.transfer.connectTimeout = std::chrono::seconds(5);
    // With one transfer at a time segments complete in order, so cancelling at N finished segments
    // leaves exactly the first N fetched.
    settings.parallelTransfers = 1;
    settings.continuePartials = c.continuePartials;
    host_.address = server_.Url(QStringLiteral("/m/r.m3u8"));

    CancelToken first;
    host_.cancel = &first;
    host_.cancelAtSegments = c.cancelAtSegments;
    // A cancelled run stores nothing; a kept partial leaves two hidden files, otherwise none
    // remain.
    EXPECT_EQ(RunWith(first, settings), HarvestOutcome::Cancelled);
    EXPECT_TRUE(host_.stored.isEmpty());
    EXPECT_EQ(Hidden(host_.folder).size(), c.keptSegments > 0 ? 2 : 0)
        << Hidden(host_.folder).join(u' ').toStdString();
    // Hit counts before the second run, so only its own requests are counted below.
    std::vector<int> before;
    for (int i = 0; i < kSegments; ++i) {
        before.push_back(server_.Hits("/m/r_" + std::to_string(i) + ".ts"));
    }

    CancelToken second;
    // The second run is not cancelled.
    host_.cancel = nullptr;
    EXPECT_EQ(RunWith(second, settings), HarvestOutcome::Finished);
    // Segments below keptSegments must not be requested again and each other segment exactly once:
    // in kept_and_continued, cancelling at 2 keeps segments 0 and 1, and 2 to 5 are fetched once
    // each.
    for (int i = 0; i < kSegments; ++i) {
        EXPECT_EQ(server_.Hits("/m/r_" + std::to_string(i) + ".ts") - before[size_t(i)],
                  i < c.keptSegments ? 0 : 1)
            << "segment " << i;
    }
    ExpectSamePackets(M(QStringLiteral("reference.mp4")));
    // Nothing hidden is left once the stream is stored.
    EXPECT_TRUE(Hidden(host_.folder).isEmpty()) << Hidden(host_.folder).join(u' ').toStdString();

    // The same bytes as a run that was never interrupted.
    QFile continued(host_.stored.value(0));
    ASSERT_TRUE(continued.open(QIODevice::ReadOnly));
    // A separate empty folder, so the third run finds nothing left by the first two and fetches
    // everything.
    const QString whole = fixtures_.filePath(QStringLiteral("whole"));
    QDir().mkpath(whole);
    host_.folder = whole;
    // Cleared so stored.value(0) is the third run's file, not the continued one.
    host_.stored.clear();
    CancelToken third;
    EXPECT_EQ(RunWith(third, settings), HarvestOutcome::Finished);
    QFile uninterrupted(host_.stored.value(0));
    ASSERT_TRUE(uninterrupted.open(QIODevice::ReadOnly));
    // Byte-for-byte equality, stricter than the packet comparison above.
    EXPECT_TRUE(continued.readAll() == uninterrupted.readAll());
}

// under_1_mib cancels after one segment of about 750 KiB, under 1 MiB, so nothing is kept;
// kept_and_continued keeps two, about 1.5 MiB; partials_not_continued reaches the same two but
// keeps nothing because continuing is off.
INSTANTIATE_TEST_SUITE_P(Cases, InterruptedStreamTest,
                         ::testing::Values(InterruptCase{"kept_and_continued", true, 2, 2},
                                           InterruptCase{"under_1_mib", true, 1, 0},
                                           InterruptCase{"partials_not_continued", false, 2, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zamuro
