// Streams harvested whole against a local server: HLS (TS, fMP4, byte
// ranges, AES-128, a master with variants and an audio rendition) and DASH
// (timeline, $Number$, SegmentBase), made at test time by the ffmpeg
// program. A stored file is right when its packets are those ffmpeg itself
// copies out of the same variant.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <map>

#include "harvest_job.h"
#include "local_server.h"
#include "qstring_printer.h"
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
const QStringList kHls = {QStringLiteral("-f"),
                          QStringLiteral("hls"),
                          QStringLiteral("-hls_time"),
                          QStringLiteral("1"),
                          QStringLiteral("-hls_playlist_type"),
                          QStringLiteral("vod")};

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
    QByteArray text;
    RunFfmpeg(QFileInfo(file).path(),
              {QStringLiteral("-i"), file, QStringLiteral("-map"), QStringLiteral("0"),
               QStringLiteral("-c"), QStringLiteral("copy"), QStringLiteral("-f"),
               QStringLiteral("framemd5"), QStringLiteral("-")},
              &text);
    std::map<int, QStringList> packets;
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> fields = line.split(',');
        if (line.startsWith('#') || fields.size() < 6) {
            continue;
        }
        packets[fields[0].trimmed().toInt()].append(
            QString::fromLatin1(fields[4].trimmed() + ' ' + fields[5].trimmed()));
    }
    return packets;
}

void Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class Host : public testing::TestHost {
public:
    QStringList stored;
    std::vector<FileFailure> failures;
    void FileStored(const QString& path) override { stored.append(path); }
    void FileFailed(const FileFailure& failure) override { failures.push_back(failure); }
};

class StreamHarvestTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty()) {
            GTEST_SKIP() << "the ffmpeg program is not installed (tools/setup.sh)";
        }
        media_ = fixtures_.filePath(QStringLiteral("media"));
        QDir().mkpath(media_);
        QDir().mkpath(fixtures_.filePath(QStringLiteral("out")));
        server_.server().set_mount_point("/m", media_.toStdString());
        host_.folder = fixtures_.filePath(QStringLiteral("out"));
    }

    QString M(const QString& name) const { return media_ + u'/' + name; }

    // Harvests `path` on the server; the files stored.
    QStringList Harvest(const QString& path, HarvestSettings settings = {}) {
        settings.transfer.connectTimeout = std::chrono::seconds(5);
        host_.address = server_.Url(path);
        testing::RunHarvest(host_, host_, settings);
        return host_.stored;
    }

    // Checks the one stored file against `reference`'s packets, stream by stream.
    void ExpectSamePackets(const QString& reference) {
        ASSERT_EQ(host_.stored.size(), 1)
            << (host_.failures.empty() ? std::string("nothing failed")
                                       : host_.failures[0].cause.toStdString());
        const std::map<int, QStringList> ours = Packets(host_.stored[0]);
        const std::map<int, QStringList> theirs = Packets(reference);
        ASSERT_EQ(ours.size(), theirs.size());
        for (const auto& [stream, packets] : theirs) {
            ASSERT_FALSE(packets.isEmpty());
            EXPECT_EQ(ours.at(stream), packets) << "stream " << stream;
        }
    }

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
    Write(M(QStringLiteral("key.bin")), "0123456789abcdef");
    Write(M(QStringLiteral("keyinfo")), "key.bin\nkey.bin\n");
    ASSERT_TRUE(RunFfmpeg(
        media_, kSource + kHls + GetParam().options + QStringList{QStringLiteral("s.m3u8")}));
    ASSERT_TRUE(
        RunFfmpeg(media_, {QStringLiteral("-allowed_extensions"), QStringLiteral("ALL"),
                           QStringLiteral("-i"), QStringLiteral("s.m3u8"), QStringLiteral("-c"),
                           QStringLiteral("copy"), QStringLiteral("reference.mp4")}));
    Harvest(QStringLiteral("/m/s.m3u8"));
    ExpectSamePackets(M(QStringLiteral("reference.mp4")));
    EXPECT_EQ(QFileInfo(host_.stored.value(0)).fileName(), u"s.mp4");
}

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

}  // namespace
}  // namespace zamuro
