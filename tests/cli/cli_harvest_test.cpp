/*
 * Runs the built zamuro-cli program as a child process against a LocalServer on 127.0.0.1. Each
 * test checks what the program prints on standard output and standard error, its exit code, the
 * files left in a temporary folder and the requests the server received. Most tests use the
 * CliHarvest fixture, whose page at /dir/page.html names its files through <embed> references; the
 * parameterised suites built on it run one option set per case struct. The settings cases point
 * XDG_CONFIG_HOME and HOME at a scratch folder that holds a settings file the test writes. The
 * cancellation, signal and closed-output tests are built only off Windows; they start the program
 * themselves so they can signal it or close its pipes once the server has seen the request for a
 * slow file.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "local_server.h"
#include "run_cli.h"
#include "test_bytes.h"
#include "test_certificate.h"
#include "test_compression.h"
#include "test_files.h"

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

// The test's own environment, handed to posix_spawn so the spawned program inherits it.
extern char** environ;
#endif

namespace zamuro {
namespace {

using testing::Compress;
using testing::Encoding;
using testing::Entries;
using testing::LocalServer;
using testing::RandomBytes;
using testing::ReadFile;
using testing::RunCli;
using testing::TestCertificate;

// Standard output lines end in one '\n'; the text is given as UTF-8.
QByteArray Utf8Line(const char* text) {
    return QByteArray(text) + '\n';
}

// True only when the file opens and every byte is written; a short write returns false as well.
bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// An environment whose user settings live in `folder` (the window program's
// file is then folder/zamuro/zamuro.conf), holding `ini` unless it is null.
QProcessEnvironment ScratchSettings(const QString& folder, const QByteArray& ini) {
    // Starts from the test's own environment, so PATH and the rest still reach the program.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Both variables point into folder, so a settings lookup through either of them stays inside
    // it.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder);
    env.insert(QStringLiteral("HOME"), folder);
    // Null and empty differ here: an empty ini still writes an empty file, while a null one writes
    // none, which the no_file case needs.
    if (!ini.isNull()) {
        QDir(folder).mkpath(QStringLiteral("zamuro"));
        WriteFile(folder + QStringLiteral("/zamuro/zamuro.conf"), ini);
    }
    return env;
}

// The names of the target paths of --dry-run's output, in order.
QStringList DryRunNames(const QByteArray& out) {
    QStringList names;
    for (const QString& line : QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts)) {
        names << QFileInfo(line.section(u'\t', 1)).fileName();
    }
    return names;
}

// Fixture: a local server and the download folder; the page always lives at /dir/page.html, so its
// references resolve under /dir/.
class CliHarvest : public ::testing::Test {
protected:
    // One <embed> per reference, in order, which the default keyword scan picks up.
    void ServePage(const QStringList& references) {
        QString page;
        for (const QString& r : references) {
            page += QStringLiteral("<embed src=\"%1\">\n").arg(r);
        }
        server_.Serve("/dir/page.html", page.toUtf8(), "text/html; charset=utf-8");
    }
    QString PageUrl() const { return server_.Url("/dir/page.html"); }
    QString InFolder(const QString& name) const { return folder_.filePath(name); }

    LocalServer server_;
    QTemporaryDir folder_;
};

TEST_F(CliHarvest, StoresTheFilesAndReportsStatesOnStandardError) {
    server_.Serve("/dir/a.mid", "midi bytes");
    // 70000 bytes, whose full progress count is checked below.
    server_.Serve("/dir/snd/b.wav", QByteArray(70000, 'w'));
    ServePage({"a.mid", "snd/b.wav"});

    const auto r = RunCli({"harvest", "--dir", folder_.path(), PageUrl()});

    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(r.out, Utf8Line("終了．"));
    EXPECT_EQ(ReadFile(InFolder("a.mid")), QByteArray("midi bytes"));
    EXPECT_EQ(ReadFile(InFolder("b.wav")), QByteArray(70000, 'w'));
    EXPECT_EQ(Entries(folder_.path()), (QStringList{"a.mid", "b.wav"}));
    const QString err = QString::fromUtf8(r.err);
    EXPECT_TRUE(err.contains(QString::fromUtf8("ホストのIPアドレスを調べています．\n")));
    EXPECT_TRUE(
        err.contains(QString::fromUtf8("要求処理が完了し，すべてのデータが受信されました．\n")));
    // "[2/2]" counts files: the second of two, named by its full address.
    EXPECT_TRUE(err.contains("[2/2] " + server_.Url("/dir/snd/b.wav") + "\n"));
    EXPECT_TRUE(err.contains("70000/70000 bytes (100%)\n"));
    // Standard error is not a terminal here, so no line is redrawn.
    EXPECT_FALSE(err.contains('\r')) << "plain lines when not on a terminal";
}

// With several transfers at once every state line names its file; with one
// at a time the lines stay as they were.
TEST_F(CliHarvest, StateLinesNameTheirFileWhenSeveralRunAtOnce) {
    server_.Serve("/dir/a.mid", "midi bytes");
    server_.Serve("/dir/snd/b.wav", QByteArray(70000, 'w'));
    ServePage({"a.mid", "snd/b.wav"});

    const auto many = RunCli({"harvest", "-j", "2", "--dir", folder_.path(), PageUrl()});
    EXPECT_EQ(many.exitCode, 0) << many.err.constData();
    const QString err = QString::fromUtf8(many.err);
    const QString done = QString::fromUtf8("要求処理が完了し，すべてのデータが受信されました．\n");
    // With -j 2 each state line starts with "[index/total] name: ", as in "[1/2] a.mid: ".
    EXPECT_TRUE(err.contains("[1/2] a.mid: " + done)) << err.toStdString();
    EXPECT_TRUE(err.contains("[2/2] b.wav: " + done)) << err.toStdString();
    EXPECT_TRUE(err.contains("[2/2] b.wav: 70000/70000 bytes (100%)\n")) << err.toStdString();

    // --jobs=1 is given in the joined form; --retries 0 and --max-time 30 only need to be
    // accepted.
    const auto one = RunCli({"harvest", "--jobs=1", "--retries", "0", "--max-time", "30", "--dir",
                             folder_.path(), PageUrl()});
    EXPECT_EQ(one.exitCode, 0) << one.err.constData();
    // With one transfer at a time the name prefix is gone, and the state line follows a newline on
    // its own.
    EXPECT_FALSE(one.err.contains("a.mid: ")) << one.err.constData();
    EXPECT_TRUE(QString::fromUtf8(one.err).contains(u'\n' + done));
    EXPECT_EQ(Entries(folder_.path()), (QStringList{"a.mid", "b.wav"}));
}

#ifndef Q_OS_WIN
// Terminal columns of a line as written: East Asian wide characters take two.
int Columns(const QString& line) {
    int columns = 0;
    for (const QChar c : line) {
        const char16_t u = c.unicode();
        columns += (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0xA4CF) ||
                           (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFF00 && u <= 0xFF60)
                       ? 2
                       : 1;
    }
    return columns;
}

// On a terminal the progress is one line, redrawn in place, that never
// grows past the terminal's width: no line is left behind per file.
TEST_F(CliHarvest, TerminalProgressStaysOneLineWithinTheWidth) {
    QStringList references;
    // 30 files at -j 3 make ten rounds of 100 ms, about a second in which the line is redrawn.
    for (int i = 0; i < 30; ++i) {
        const QString name = QStringLiteral("picture-with-a-long-name-%1.gif").arg(i);
        // Slow enough for the line to be redrawn several times.
        server_.Route("/dir/" + name.toStdString(),
                      [](const httplib::Request&, httplib::Response& res) {
                          // The delay is per request, on the server's thread.
                          std::this_thread::sleep_for(std::chrono::milliseconds(100));
                          res.set_content(std::string(5000, 'p'), "image/gif");
                      });
        references << name;
    }
    ServePage(references);
    // script(1) gives the program a terminal of its own, of no known size:
    // the width then comes from COLUMNS.
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The width the program is given: 40 columns.
    env.insert(QStringLiteral("COLUMNS"), QStringLiteral("40"));
    process.setProcessEnvironment(env);
    const QString command = QStringLiteral("'%1' harvest -j 3 --dir '%2' '%3'")
                                .arg(QStringLiteral(ZAMURO_CLI_PATH), folder_.path(), PageUrl());
    // -q silences script's own messages, -e passes on the program's exit code, -c gives the
    // command, and /dev/null takes the typescript; the program's output and errors both reach the
    // terminal and come back as script's output.
    process.start(QStringLiteral("script"), {"-qec", command, "/dev/null"});
    ASSERT_TRUE(process.waitForStarted()) << "script(1) from bsdutils is needed";
    // The program reads nothing, so script's input is closed at once.
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0);
    const QString output = QString::fromUtf8(process.readAllStandardOutput());

    EXPECT_EQ(Entries(folder_.path()).size(), 30);
    // At least four carriage returns show the line was rewritten in place several times.
    EXPECT_GE(output.count(u'\r'), 4) << "redrawn in place";
    // A line per file would give 30 newlines; only the closing status may end one.
    EXPECT_LE(output.count(u'\n'), 2) << "only the closing status ends a line";
    QString plain = output;
    // The erase-to-end-of-line sequence takes up no columns, so it is removed before counting.
    plain.remove(QStringLiteral("\x1b[K"));
    // Each piece between carriage returns and newlines is what stood on the terminal at one time;
    // staying strictly below 40 keeps the last column free.
    for (const QString& line : plain.split(QRegularExpression(QStringLiteral("[\r\n]")))) {
        EXPECT_LT(Columns(line), 40) << line.toStdString();
    }
}
#endif

TEST_F(CliHarvest, QuietShowsOnlyFailures) {
    server_.Serve("/dir/a.mid", "a");
    // The 404 makes gone.gif fail, so the exit code is 1.
    server_.ServeStatus("/dir/gone.gif", 404);
    ServePage({"a.mid", "gone.gif"});

    // --keyword=embed uses the joined form of the option.
    const auto r =
        RunCli({"harvest", "--quiet", "--keyword=embed", "--dir", folder_.path(), PageUrl()});

    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, Utf8Line("終了．1件のファイルを保存できませんでした．"));
    // Under --quiet the failure line is all that reaches standard error: the reference, its
    // address in parentheses, and the cause.
    EXPECT_EQ(r.err,
              "zamuro-cli: gone.gif (" + server_.Url("/dir/gone.gif").toUtf8() + "): HTTP 404\n");
    EXPECT_EQ(Entries(folder_.path()), QStringList{"a.mid"});
}

TEST_F(CliHarvest, CurrentFolderIsTheDefault) {
    server_.Serve("/dir/a.mid", "a");
    ServePage({"a.mid"});
    QProcess process;
    // Without --dir, files go to the folder the program starts in.
    process.setWorkingDirectory(folder_.path());
    process.start(QStringLiteral(ZAMURO_CLI_PATH), {"harvest", "-q", PageUrl()});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_EQ(ReadFile(InFolder("a.mid")), QByteArray("a"));
}

TEST_F(CliHarvest, NoReferencesIsSuccess) {
    server_.Serve("/dir/page.html", "<p>nothing here</p>", "text/html");
    const auto r = RunCli({"harvest", "-q", "--dir", folder_.path(), PageUrl()});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, Utf8Line("ファイルが存在しない．"));
}

TEST_F(CliHarvest, PageThatCannotBeFetchedExits2) {
    server_.ServeStatus("/dir/page.html", 500);
    const auto r = RunCli({"harvest", "-q", "--dir", folder_.path(), PageUrl()});
    // A page that cannot be fetched exits 2, above the 1 of failed files.
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, Utf8Line("ページを取得できませんでした．"));
    EXPECT_EQ(r.err, "zamuro-cli: " + PageUrl().toUtf8() + ": HTTP 500\n");
}

TEST_F(CliHarvest, DryRunPrintsAddressesAndTargetsAndFetchesNothingElse) {
    server_.Serve("/dir/a.mid", "a");
    // The .invalid name is reserved and never resolves; --dry-run only prints its address.
    ServePage({"a.mid", "snd/b.wav", "http://example.invalid/c.gif"});

    const auto r = RunCli({"harvest", "--dry-run", "--dir", folder_.path(), PageUrl()});

    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    // Targets are printed with native separators, after the folder and its separator.
    const QString dir = QDir::toNativeSeparators(folder_.path()) + QDir::separator();
    EXPECT_EQ(QString::fromUtf8(r.out), server_.Url("/dir/a.mid") + "\t" + dir + "a.mid\n" +
                                            server_.Url("/dir/snd/b.wav") + "\t" + dir + "b.wav\n" +
                                            "http://example.invalid/c.gif\t" + dir + "c.gif\n");
    // The one request is for the page; no file is fetched.
    EXPECT_EQ(server_.Requests().size(), 1u);
    EXPECT_TRUE(Entries(folder_.path()).isEmpty());
}

// A playlist's address given directly is one stream, known by its answer:
// --dry-run prints it with the video file it would make.
TEST_F(CliHarvest, DryRunOfAPlaylistPrintsItsVideoFile) {
    // The body starts with #EXTM3U and comes with a playlist content type, though the address has
    // no .m3u8 ending.
    server_.Serve("/live/play", "#EXTM3U\n#EXTINF:1,\na.ts\n#EXT-X-ENDLIST\n",
                  "application/vnd.apple.mpegurl");
    const auto r =
        RunCli({"harvest", "--dry-run", "--dir", folder_.path(), server_.Url("/live/play?id=4")});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    const QString dir = QDir::toNativeSeparators(folder_.path()) + QDir::separator();
    // The name is the last path segment with its query dropped and .mp4 added: "/live/play?id=4"
    // gives "play.mp4".
    EXPECT_EQ(QString::fromUtf8(r.out), server_.Url("/live/play?id=4") + "\t" + dir + "play.mp4\n");
}

// A protected stream fails with its own words on the command line.
TEST_F(CliHarvest, ProtectedStreamFailsAsSuch) {
    // METHOD=SAMPLE-AES in the key line marks the stream as encrypted; the run ends with 1, as for
    // a failed file, and leaves no file behind.
    server_.Serve("/v/s.m3u8",
                  "#EXTM3U\n#EXT-X-KEY:METHOD=SAMPLE-AES,URI=\"skd://k\"\n#EXTINF:1,\na.ts\n"
                  "#EXT-X-ENDLIST\n");
    const auto r = RunCli({"harvest", "-q", "--dir", folder_.path(), server_.Url("/v/s.m3u8")});
    EXPECT_EQ(r.exitCode, 1) << r.err.constData();
    EXPECT_TRUE(r.err.contains("protected stream (DRM)")) << r.err.constData();
    EXPECT_TRUE(Entries(folder_.path()).isEmpty());
}

// Files left out by name or address are not fetched, are said skipped with
// why, and the run still succeeds; --dry-run shows only what is taken.
TEST_F(CliHarvest, NameAndAddressFiltersSkipFilesWithTheirReason) {
    for (const char* name : {"/dir/a.gif", "/dir/a_thumb.gif", "/dir/b.wav", "/dir/ads/c.gif"}) {
        // Each body is its own path.
        server_.Serve(name, name);
    }
    ServePage({"a.gif", "a_thumb.gif", "b.wav", "ads/c.gif", "d.mid"});
    // Three filters: by extension, by name pattern, and by a regex over the address.
    const QStringList filters = {"--accept", "gif,wav",        "--reject",
                                 "*thumb*",  "--reject-regex", "/ads/"};

    const auto dry = RunCli(QStringList{"harvest", "--dry-run", "--dir", folder_.path()} + filters +
                            QStringList{PageUrl()});
    EXPECT_EQ(dry.exitCode, 0) << dry.err.constData();
    // a_thumb.gif, ads/c.gif and d.mid drop out; d.mid is not even served, so it must be left out
    // before any request is made.
    EXPECT_EQ(DryRunNames(dry.out), (QStringList{"a.gif", "b.wav"}));

    const auto r =
        RunCli(QStringList{"harvest", "--dir", folder_.path()} + filters + QStringList{PageUrl()});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(Entries(folder_.path()), (QStringList{"a.gif", "b.wav"}));
    const QString err = QString::fromUtf8(r.err);
    EXPECT_TRUE(err.contains("a_thumb.gif: skipped, matches --reject *thumb*\n"))
        << r.err.constData();
    EXPECT_TRUE(err.contains("ads/c.gif: skipped, address matches --reject-regex /ads/\n"))
        << r.err.constData();
    EXPECT_TRUE(err.contains("d.mid: skipped, not in --accept gif,wav\n")) << r.err.constData();
    // No rejected file is ever requested, so the filters act before the fetch.
    for (const auto& seen : server_.Requests()) {
        EXPECT_EQ(seen.path.find("thumb"), std::string::npos) << seen.path;
        EXPECT_EQ(seen.path.find("ads"), std::string::npos) << seen.path;
    }
}

// Sizes outside --min-size/--max-size leave a file out, said skipped with
// why; told by Content-Length when the answer has one, else by the bytes.
struct SizeCase {
    const char* name;
    QStringList options;
    bool announced;      // Content-Length sent (else chunked)
    const char* stored;  // of small.bin (100 bytes) and mid.bin (5000 bytes)
    const char* said;    // in standard error
};

// Lets gtest print a case by its name in failure messages; the other PrintTo functions here do the
// same for their structs.
void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.name;
}

class CliHarvestSizes : public CliHarvest, public ::testing::WithParamInterface<SizeCase> {
protected:
    // Serves size bytes of 's'. With announced they go in one answer with a Content-Length;
    // otherwise the answer is chunked, so the size is known only as the bytes arrive.
    void ServeSized(const std::string& path, qsizetype size, bool announced) {
        const QByteArray body(size, 's');
        server_.Route(path, [body, announced](const httplib::Request&, httplib::Response& res) {
            if (announced) {
                res.set_content(body.toStdString(), "application/octet-stream");
                return;
            }
            res.set_chunked_content_provider(
                "application/octet-stream", [body](size_t offset, httplib::DataSink& sink) {
                    // The provider is called with the offset reached; past the end it closes the
                    // chunked answer.
                    if (offset >= size_t(body.size())) {
                        sink.done();
                        return true;
                    }
                    // Up to 1000 bytes per call, so 5000 bytes go in five chunks.
                    const size_t n = std::min<size_t>(1000, size_t(body.size()) - offset);
                    return sink.write(body.constData() + offset, n);
                });
        });
    }
};

TEST_P(CliHarvestSizes, LeaveOutWhatIsOutOfBounds) {
    ServeSized("/dir/small.bin", 100, GetParam().announced);
    ServeSized("/dir/mid.bin", 5000, GetParam().announced);
    ServePage({"small.bin", "mid.bin"});
    // --types bin lets the .bin files past the type filter, so only their size decides.
    const auto r = RunCli(QStringList{"harvest", "--types", "bin", "--dir", folder_.path()} +
                          GetParam().options + QStringList{PageUrl()});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    // Exactly one of the two files remains each time.
    EXPECT_EQ(Entries(folder_.path()), QStringList{GetParam().stored});
    EXPECT_TRUE(r.err.contains(GetParam().said)) << r.err.constData();
    EXPECT_EQ(r.out, Utf8Line("終了．"));
}

// 1K is 1024 bytes and 4K is 4096: small.bin's 100 bytes fall below 1024 and mid.bin's 5000 above
// 4096. The joined and the spaced forms of the option both work.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliHarvestSizes,
    ::testing::Values(SizeCase{"min_announced",
                               {"--min-size", "1K"},
                               true,
                               "mid.bin",
                               "small.bin: skipped, smaller than 1024 bytes\n"},
                      SizeCase{"min_received",
                               {"--min-size=1K"},
                               false,
                               "mid.bin",
                               "small.bin: skipped, smaller than 1024 bytes\n"},
                      SizeCase{"max_announced",
                               {"--max-size", "4K"},
                               true,
                               "small.bin",
                               "mid.bin: skipped, larger than 4096 bytes\n"},
                      SizeCase{"max_received",
                               {"--max-size", "4K"},
                               false,
                               "small.bin",
                               "mid.bin: skipped, larger than 4096 bytes\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A length announced over --max-size stops the transfer at once: the server
// gets to send only a little of it.
TEST_F(CliHarvest, MaxSizeStopsALargeTransferEarly) {
    // 256 MiB announced in Content-Length, against a 1M limit of 1048576 bytes.
    constexpr size_t kDeclared = size_t(256) << 20;
    // Shared with the server's thread; records how far the provider has sent.
    auto sent = std::make_shared<std::atomic<size_t>>(0);
    server_.Route("/dir/huge.bin", [sent](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(kDeclared, "application/octet-stream",
                                 [sent](size_t offset, size_t length, httplib::DataSink& sink) {
                                     const std::string bytes(std::min<size_t>(64 * 1024, length),
                                                             'h');
                                     sent->store(offset + bytes.size());
                                     return sink.write(bytes.data(), bytes.size());
                                 });
    });
    ServePage({"huge.bin"});
    const auto r = RunCli(
        {"harvest", "--types", "bin", "--max-size", "1M", "--dir", folder_.path(), PageUrl()});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(r.err.contains("huge.bin: skipped, larger than 1048576 bytes\n"))
        << r.err.constData();
    EXPECT_TRUE(Entries(folder_.path()).isEmpty());
    // Well under the declared size, because the announced length alone made the program drop the
    // file.
    EXPECT_LT(sent->load(), size_t(32) << 20) << "the server sent most of the file";
}

// A file whose bytes equal those of one stored before is left out, naming it.
TEST_F(CliHarvest, NoDuplicatesNamesTheStoredCopy) {
    // a and b hold the same bytes; c holds different ones.
    server_.Serve("/dir/a.jpg", "same picture");
    server_.Serve("/dir/b.jpg", "same picture");
    server_.Serve("/dir/c.jpg", "another picture");
    ServePage({"a.jpg", "b.jpg", "c.jpg"});
    // One file at a time, so a.jpg is stored first and b.jpg is the one reported as a copy.
    const auto r =
        RunCli({"harvest", "-j", "1", "--no-duplicates", "--dir", folder_.path(), PageUrl()});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(Entries(folder_.path()), (QStringList{"a.jpg", "c.jpg"}));
    EXPECT_TRUE(r.err.contains("b.jpg: skipped, same as a.jpg\n")) << r.err.constData();

    // Without it both copies are stored.
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    // Without --no-duplicates, in a fresh folder, every identical file is stored.
    const auto all = RunCli({"harvest", "-j", "1", "--dir", other.path(), PageUrl()});
    EXPECT_EQ(all.exitCode, 0) << all.err.constData();
    EXPECT_EQ(Entries(other.path()), (QStringList{"a.jpg", "b.jpg", "c.jpg"}));
}

// The empty keyword is a keyword: the value after every "=" is taken.
TEST_F(CliHarvest, EmptyKeywordTakesTheValueAfterEveryEquals) {
    // Unquoted values after upper-case attribute names; neither tag is an embed.
    server_.Serve("/dir/page.html", "<A HREF=x.gif><B C=y.wav>", "text/html");
    // The empty keyword given as a separate argument and in the joined form gives the same list.
    for (const QStringList& keyword : {QStringList{"--keyword", ""}, QStringList{"--keyword="}}) {
        const auto r = RunCli(QStringList{"harvest", "--dry-run", "--dir", folder_.path()} +
                              keyword + QStringList{PageUrl()});
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
        EXPECT_EQ(DryRunNames(r.out), (QStringList{"x.gif", "y.wav"})) << r.out.constData();
    }
}

// --dry-run prints the addresses the harvest fetches: each reference as the
// page wrote it (its leading "/" or "//" too) resolved against the page's
// address as a browser resolves it, with the local name of the keyword scan.
struct ResolutionCase {
    const char* name;
    const char* reference;  // "{host}" stands for 127.0.0.1:PORT
    const char* fetched;    // the same; empty: not fetched at all
    const char* localName;
};

void PrintTo(const ResolutionCase& c, std::ostream* os) {
    *os << c.name;
}

class CliHarvestDryRunResolution : public CliHarvest,
                                   public ::testing::WithParamInterface<ResolutionCase> {};

TEST_P(CliHarvestDryRunResolution, PrintsTheResolvedAddress) {
    const ResolutionCase& c = GetParam();
    // The server's address with its port, filled in for "{host}".
    const QString host = QStringLiteral("127.0.0.1:%1").arg(server_.port());
    const auto fill = [&](const char* text) {
        return QString::fromUtf8(text).replace(QStringLiteral("{host}"), host);
    };
    ServePage({fill(c.reference)});

    const auto r = RunCli({"harvest", "--dry-run", "--dir", folder_.path(), PageUrl()});

    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    // An empty fetched value means no output line at all.
    const QString expected =
        *c.fetched == 0 ? QString()
                        : fill(c.fetched) + u'\t' + QDir::toNativeSeparators(folder_.path()) +
                              QDir::separator() + QString::fromUtf8(c.localName) + u'\n';
    EXPECT_EQ(QString::fromUtf8(r.out), expected);
    // Only the page is requested; the printed address is never fetched.
    EXPECT_EQ(server_.Requests().size(), 1u);
}

// "./snd/../c.gif" goes into snd and back out, giving /dir/c.gif. "&amp;" is decoded in the
// address but kept in the local name. A raw DEL is percent-encoded as %7F in the address and
// becomes "_" in the name. An upper-case scheme is written in lower case. An ftp reference prints
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliHarvestDryRunResolution,
    ::testing::Values(
        ResolutionCase{"relative", "snd/b.wav", "http://{host}/dir/snd/b.wav", "b.wav"},
        ResolutionCase{"root_relative", "/img/a.gif", "http://{host}/img/a.gif", "a.gif"},
        ResolutionCase{"network_path", "//{host}/cdn/x.gif", "http://{host}/cdn/x.gif", "x.gif"},
        ResolutionCase{"parent", "../up.gif", "http://{host}/up.gif", "up.gif"},
        ResolutionCase{"dot_segments", "./snd/../c.gif", "http://{host}/dir/c.gif", "c.gif"},
        ResolutionCase{"character_reference", "Tom&amp;Jerry.gif",
                       "http://{host}/dir/Tom&Jerry.gif", "Tom&amp;Jerry.gif"},
        ResolutionCase{"delete_encoded",
                       "a\x7f"
                       "b.gif",
                       "http://{host}/dir/a%7Fb.gif", "a_b.gif"},
        ResolutionCase{"absolute_other_host", "HTTP://example.invalid/c.gif",
                       "http://example.invalid/c.gif", "c.gif"},
        ResolutionCase{"not_http", "ftp://{host}/c.gif", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// After a redirect, references are relative to where the page was found.
TEST_F(CliHarvest, DryRunResolvesAgainstTheAddressAfterRedirects) {
    // /gallery answers with a redirect to /gallery/, so a.gif must resolve under /gallery/, not
    // under /.
    server_.Redirect("/gallery", "/gallery/");
    server_.Serve("/gallery/", "<embed src=\"a.gif\">", "text/html");

    const auto r =
        RunCli({"harvest", "--dry-run", "--dir", folder_.path(), server_.Url("/gallery")});

    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(r.out.startsWith(server_.Url("/gallery/a.gif").toUtf8() + '\t'))
        << r.out.constData();
}

// --page reads the page as a browser does; a later file whose name an
// earlier one took gets a numbered name; --types picks what is kept.
TEST_F(CliHarvest, DryRunOfTheWholePage) {
    // The srcset's 2x candidate, big/c.jpg, is taken instead of b.jpg; the <a> to doc.pdf is
    // outside the default types.
    server_.Serve("/dir/page.html",
                  "<img src=\"/a.png\" srcset=\"b.jpg 1x, big/c.jpg 2x\">\n"
                  "<img src=\"x/a.png\"><a href=\"doc.pdf\">doc</a><embed src=\"m.mid\">",
                  "text/html");

    const auto all = RunCli({"harvest", "--page", "--dry-run", "--dir", folder_.path(), PageUrl()});
    // --types accepts upper case and a leading dot: "PNG,.pdf" keeps a.png, its numbered twin and
    // doc.pdf.
    const auto some = RunCli({"harvest", "--page", "--types", "PNG,.pdf", "--dry-run", "--dir",
                              folder_.path(), PageUrl()});

    EXPECT_EQ(all.exitCode, 0) << all.err.constData();
    const QString dir = QDir::toNativeSeparators(folder_.path()) + QDir::separator();
    // The order follows the page; /a.png and x/a.png both want the name a.png, so the later one
    // becomes "a (2).png".
    EXPECT_EQ(QString::fromUtf8(all.out),
              server_.Url("/a.png") + "\t" + dir + "a.png\n" + server_.Url("/dir/big/c.jpg") +
                  "\t" + dir + "c.jpg\n" + server_.Url("/dir/x/a.png") + "\t" + dir +
                  "a (2).png\n" + server_.Url("/dir/m.mid") + "\t" + dir + "m.mid\n");
    EXPECT_EQ(some.exitCode, 0) << some.err.constData();
    EXPECT_EQ(DryRunNames(some.out), (QStringList{"a.png", "a (2).png", "doc.pdf"}));
    EXPECT_TRUE(Entries(folder_.path()).isEmpty());
}

// A whole-page harvest stores what the page names.
TEST_F(CliHarvest, WholePageHarvestStoresTheFilesThePageNames) {
    // The poster of a <video> and an <img> on another path are both files the page names.
    server_.Serve("/dir/page.html", "<img src=\"/img/pic.webp\"><video poster=\"p.jpg\">",
                  "text/html");
    server_.Serve("/img/pic.webp", "webp");
    server_.Serve("/dir/p.jpg", "jpeg");

    const auto r = RunCli({"harvest", "-q", "--page", "--dir", folder_.path(), PageUrl()});

    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(r.out, Utf8Line("終了．"));
    EXPECT_EQ(ReadFile(InFolder("pic.webp")), QByteArray("webp"));
    EXPECT_EQ(ReadFile(InFolder("p.jpg")), QByteArray("jpeg"));
}

// What happens to a file already in the folder, from --existing or from the
// settings file with --use-settings.
struct ExistingCase {
    const char* name;
    QStringList options;
    const char* settings;  // null: no settings file
    QStringList entries;
    const char* kept;  // what a.gif holds afterwards
    int fetches;       // of a.gif
};

void PrintTo(const ExistingCase& c, std::ostream* os) {
    *os << c.name;
}

class CliHarvestExisting : public CliHarvest, public ::testing::WithParamInterface<ExistingCase> {};

TEST_P(CliHarvestExisting, TreatsTheFileAsAsked) {
    const ExistingCase& c = GetParam();
    server_.Serve("/dir/a.gif", "new");
    ServePage({"a.gif"});
    // a.gif already holds "old" before the run.
    ASSERT_TRUE(WriteFile(InFolder("a.gif"), "old"));
    QTemporaryDir config;
    // A null settings value gives a null QByteArray, so no settings file is written.
    const QProcessEnvironment env =
        ScratchSettings(config.path(), c.settings ? QByteArray(c.settings) : QByteArray());

    const auto r = RunCli(
        QStringList{"harvest", "-q", "--dir", folder_.path()} + c.options + QStringList{PageUrl()},
        {}, 60000, env);

    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(r.out, Utf8Line("終了．"));
    EXPECT_EQ(Entries(folder_.path()), c.entries);
    EXPECT_EQ(ReadFile(InFolder("a.gif")), QByteArray(c.kept));
    EXPECT_EQ(server_.Hits("/dir/a.gif"), c.fetches);
    // With keep, the new copy goes beside the old one under a numbered name.
    if (c.entries.contains("a (2).gif")) {
        EXPECT_EQ(ReadFile(InFolder("a (2).gif")), QByteArray("new"));
    }
}

// A settings file whose [harvest] group asks to skip existing files.
const char kSkipSettings[] = "[harvest]\nexistingFiles=skip\n";

// skip leaves "old" and makes no request; keep fetches once, into "a (2).gif". The settings act
// only with --use-settings, and --existing given as an option wins over them.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliHarvestExisting,
    ::testing::Values(
        ExistingCase{"default_replaces", {}, nullptr, {"a.gif"}, "new", 1},
        ExistingCase{"replace", {"--existing", "replace"}, nullptr, {"a.gif"}, "new", 1},
        ExistingCase{"skip", {"--existing=skip"}, nullptr, {"a.gif"}, "old", 0},
        ExistingCase{"keep", {"--existing", "keep"}, nullptr, {"a (2).gif", "a.gif"}, "old", 1},
        ExistingCase{"settings_skip", {"--use-settings"}, kSkipSettings, {"a.gif"}, "old", 0},
        ExistingCase{"settings_ignored_without_the_flag", {}, kSkipSettings, {"a.gif"}, "new", 1},
        ExistingCase{"option_wins_over_settings",
                     {"--use-settings", "--existing", "replace"},
                     kSkipSettings,
                     {"a.gif"},
                     "new",
                     1}),
    [](const auto& info) { return std::string(info.param.name); });

// The settings file gives the defaults only with --use-settings; options
// given on the command line win. Seen through what --dry-run lists.
struct SettingsCase {
    const char* name;
    const char* settings;
    QStringList options;
    QStringList names;
};

void PrintTo(const SettingsCase& c, std::ostream* os) {
    *os << c.name;
}

class CliHarvestSettings : public CliHarvest, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(CliHarvestSettings, DefaultsComeFromTheFileOnlyWhenAsked) {
    const SettingsCase& c = GetParam();
    server_.Serve("/dir/page.html",
                  "<embed src=\"a.gif\"><embed src=\"doc.pdf\"><img src=\"pic.webp\">",
                  "text/html");
    QTemporaryDir config;
    // A null c.settings gives a null QByteArray, so the no_file case writes no file.
    const QProcessEnvironment env = ScratchSettings(config.path(), c.settings);

    const auto r = RunCli(QStringList{"harvest", "--dry-run", "--dir", folder_.path()} + c.options +
                              QStringList{PageUrl()},
                          {}, 60000, env);

    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(DryRunNames(r.out), c.names) << r.out.constData();
}

// Types from the file: pdf only.
const char kPdfSettings[] = "[harvest]\ntypes=custom\ncustomTypes=pdf\n";
const char kWholePageSettings[] = "[harvest]\nmode=whole-page\n";

// Without --use-settings the keyword scan keeps only a.gif, and custom types give doc.pdf; --types
// classic brings back a.gif. Whole-page mode adds pic.webp from the <img> but still drops doc.pdf,
// and --keyword overrides the mode. Values the program cannot read fall back to the defaults, as
// does a missing file.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliHarvestSettings,
    ::testing::Values(
        SettingsCase{"types_ignored_without_the_flag", kPdfSettings, {}, {"a.gif"}},
        SettingsCase{"types_from_settings", kPdfSettings, {"--use-settings"}, {"doc.pdf"}},
        SettingsCase{
            "types_option_wins", kPdfSettings, {"--use-settings", "--types", "classic"}, {"a.gif"}},
        SettingsCase{
            "mode_from_settings", kWholePageSettings, {"--use-settings"}, {"a.gif", "pic.webp"}},
        SettingsCase{"keyword_option_wins_over_the_mode",
                     kWholePageSettings,
                     {"--use-settings", "--keyword", "embed"},
                     {"a.gif"}},
        SettingsCase{"page_and_types_from_settings",
                     kPdfSettings,
                     {"--use-settings", "--page"},
                     {"doc.pdf"}},
        SettingsCase{"damaged_file_reads_as_defaults",
                     "[harvest]\ntypes=everything\nmode=42\nparallelTransfers=many\n",
                     {"--use-settings"},
                     {"a.gif"}},
        SettingsCase{"no_file", nullptr, {"--use-settings"}, {"a.gif"}}),
    [](const auto& info) { return std::string(info.param.name); });

// parallelTransfers from the settings: with one file at a time the state
// lines do not name their file.
TEST_F(CliHarvest, ParallelTransfersFromSettingsOnlyWithTheFlag) {
    server_.Serve("/dir/a.mid", "midi bytes");
    server_.Serve("/dir/b.wav", "wave");
    ServePage({"a.mid", "b.wav"});
    QTemporaryDir config;
    // The file asks for one transfer at a time and no retries.
    const QProcessEnvironment env =
        ScratchSettings(config.path(), "[harvest]\nparallelTransfers=1\nretries=0\n");

    const auto withSettings =
        RunCli({"harvest", "--use-settings", "--dir", folder_.path(), PageUrl()}, {}, 60000, env);
    const auto without = RunCli({"harvest", "--dir", folder_.path(), PageUrl()}, {}, 60000, env);
    const auto optionWins =
        RunCli({"harvest", "--use-settings", "-j", "2", "--dir", folder_.path(), PageUrl()}, {},
               60000, env);

    for (const auto* r : {&withSettings, &without, &optionWins}) {
        EXPECT_EQ(r->exitCode, 0) << r->err.constData();
    }
    // One transfer at a time, taken from the file, drops the name prefix; without the flag the
    // default several transfers apply, and -j 2 overrides the file.
    EXPECT_FALSE(withSettings.err.contains("a.mid: ")) << withSettings.err.constData();
    EXPECT_TRUE(without.err.contains("a.mid: ")) << without.err.constData();
    EXPECT_TRUE(optionWins.err.contains("a.mid: ")) << optionWins.err.constData();
}

// The page goes as Referer unless --no-referer.
TEST_F(CliHarvest, NoRefererLeavesTheHeaderOut) {
    server_.Serve("/dir/a.gif", "a");
    ServePage({"a.gif"});
    const auto referers = [this] {
        QStringList seen;
        for (const auto& request : server_.Requests()) {
            if (request.path == "/dir/a.gif") {
                const auto it = request.headers.find("Referer");
                seen << (it == request.headers.end() ? QStringLiteral("<none>")
                                                     : QString::fromStdString(it->second));
            }
        }
        return seen;
    };

    const auto without =
        RunCli({"harvest", "-q", "--no-referer", "--dir", folder_.path(), PageUrl()});
    EXPECT_EQ(without.exitCode, 0) << without.err.constData();
    EXPECT_EQ(referers(), QStringList{"<none>"});

    const auto with = RunCli({"harvest", "-q", "--dir", folder_.path(), PageUrl()});
    EXPECT_EQ(with.exitCode, 0) << with.err.constData();
    // The second entry comes from the second run: the page's own address.
    EXPECT_EQ(referers(), (QStringList{"<none>", PageUrl()}));
}

// The transfer settings of the file reach the page fetch too: a page over the
// stored limit fails unless the command line gives a larger one.
TEST_F(CliHarvest, PageLimitFromSettingsOnlyWithTheFlag) {
    // A page of just over 2 MiB, 2 << 20 = 2097152 spaces after the reference, against the 1 MiB
    // limit from the file.
    server_.Serve("/dir/page.html", "<embed src=a.gif>" + QByteArray(2 << 20, ' '), "text/html");
    server_.Serve("/dir/a.gif", "a");
    QTemporaryDir config;
    const QProcessEnvironment env = ScratchSettings(config.path(), "[harvest]\nmaxPageMiB=1\n");

    const auto limited = RunCli(
        {"harvest", "-q", "--use-settings", "--dir", folder_.path(), PageUrl()}, {}, 60000, env);
    const auto without =
        RunCli({"harvest", "-q", "--dir", folder_.path(), PageUrl()}, {}, 60000, env);
    const auto optionWins = RunCli({"harvest", "-q", "--use-settings", "--max-page-size", "4M",
                                    "--dir", folder_.path(), PageUrl()},
                                   {}, 60000, env);

    // Over the limit the page fails with exit 2, and the limit is named in MiB.
    EXPECT_EQ(limited.exitCode, 2);
    EXPECT_EQ(limited.err,
              "zamuro-cli: " + PageUrl().toUtf8() + ": the page is larger than 1 MiB\n");
    EXPECT_EQ(without.exitCode, 0) << without.err.constData();
    EXPECT_EQ(optionWins.exitCode, 0) << optionWins.err.constData();
    // a.gif is fetched by the two runs that read the page: the one without the flag and the one
    // with 4M.
    EXPECT_EQ(server_.Hits("/dir/a.gif"), 2);
}

// The window's archive (kept in the user's data folder) is used with
// --use-settings when the settings keep one; --archive FILE still wins.
TEST_F(CliHarvest, WindowArchiveFromSettingsOnlyWithTheFlag) {
    server_.Serve("/dir/a.gif", "a");
    ServePage({"a.gif"});
    QTemporaryDir config;
    QProcessEnvironment env = ScratchSettings(config.path(), "[harvest]\nuseArchive=true\n");
    // The data folder is moved too, so the window's archive sits at the path below.
    env.insert(QStringLiteral("XDG_DATA_HOME"), config.filePath(QStringLiteral("data")));
    const QString windowArchive = config.filePath(QStringLiteral("data/zamuro/zamuro/archive.txt"));
    const QString other = config.filePath(QStringLiteral("other.txt"));
    QTemporaryDir second;
    QTemporaryDir third;

    const auto first = RunCli(
        {"harvest", "-q", "--use-settings", "--dir", folder_.path(), PageUrl()}, {}, 60000, env);
    const auto again =
        RunCli({"harvest", "--use-settings", "--dir", second.path(), PageUrl()}, {}, 60000, env);
    const auto optionWins = RunCli(
        {"harvest", "-q", "--use-settings", "--archive", other, "--dir", third.path(), PageUrl()},
        {}, 60000, env);
    QTemporaryDir fourth;
    const auto without =
        RunCli({"harvest", "-q", "--dir", fourth.path(), PageUrl()}, {}, 60000, env);

    for (const auto* r : {&first, &again, &optionWins, &without}) {
        EXPECT_EQ(r->exitCode, 0) << r->err.constData();
    }
    // The first run wrote the address into the window's archive.
    EXPECT_EQ(ReadFile(windowArchive), Utf8Line(qPrintable(server_.Url("/dir/a.gif"))));
    // The second run finds the address there and stores nothing.
    EXPECT_TRUE(again.err.contains("a.gif: skipped, 取得済み")) << again.err.constData();
    EXPECT_TRUE(Entries(second.path()).isEmpty());
    // --archive FILE uses other.txt, which does not hold the address yet, so a.gif is fetched into
    // third.
    EXPECT_EQ(Entries(third.path()), QStringList{"a.gif"});
    EXPECT_EQ(ReadFile(other), Utf8Line(qPrintable(server_.Url("/dir/a.gif"))));
    EXPECT_EQ(Entries(fourth.path()), QStringList{"a.gif"});
    // Three fetches: first, optionWins and without; the run named again fetched nothing.
    EXPECT_EQ(server_.Hits("/dir/a.gif"), 3);
    // Neither later run added anything to the window's archive.
    EXPECT_EQ(ReadFile(windowArchive), Utf8Line(qPrintable(server_.Url("/dir/a.gif"))));
}

// -i: one harvest per address of the list, in order, each into the folder;
// blank lines and "#" lines are passed over.
class CliHarvestInput : public CliHarvest, public ::testing::WithParamInterface<bool> {};

TEST_P(CliHarvestInput, RunsEachAddressInOrder) {
    // false reads the list from a file; true reads it from standard input, given as "-".
    const bool fromStandardInput = GetParam();
    server_.Serve("/dir/a.mid", "a");
    ServePage({"a.mid"});
    server_.Serve("/other/page.html", "<embed src=\"b.gif\"><embed src=\"gone.gif\">", "text/html");
    server_.Serve("/other/b.gif", "b");
    server_.ServeStatus("/other/gone.gif", 404);
    server_.Serve("/skipped/page.html", "<embed src=\"c.gif\">", "text/html");
    // The list mixes a comment, an empty line, leading spaces, a CRLF ending, a line of spaces, a
    // commented-out address and a last line with no newline; only two addresses remain.
    const QByteArray list = "# pages\n\n  " + PageUrl().toUtf8() + "\r\n   \n#" +
                            server_.Url("/skipped/page.html").toUtf8() + "\n" +
                            server_.Url("/other/page.html").toUtf8();
    QTemporaryDir listFolder;
    const QString listPath = listFolder.filePath(QStringLiteral("addresses.txt"));
    ASSERT_TRUE(WriteFile(listPath, list));

    const auto r =
        RunCli({"harvest", "-q", "-i", fromStandardInput ? "-" : listPath, "--dir", folder_.path()},
               fromStandardInput ? list : QByteArray());

    // gone.gif on the second page fails, so the exit code is 1.
    EXPECT_EQ(r.exitCode, 1) << r.err.constData();
    // One output line per run: the address, a tab, and its closing text.
    EXPECT_EQ(QString::fromUtf8(r.out),
              PageUrl() + QString::fromUtf8("\t終了．\n") + server_.Url("/other/page.html") +
                  QString::fromUtf8("\t終了．1件のファイルを保存できませんでした．\n"));
    EXPECT_EQ(Entries(folder_.path()), (QStringList{"a.mid", "b.gif"}));
    EXPECT_EQ(server_.Hits("/skipped/page.html"), 0);
    QStringList pages;
    for (const auto& request : server_.Requests()) {
        if (QString::fromStdString(request.path).endsWith(u"page.html")) {
            pages << QString::fromStdString(request.path);
        }
    }
    // Pages are requested in the order of the list.
    EXPECT_EQ(pages, (QStringList{"/dir/page.html", "/other/page.html"}));
}

INSTANTIATE_TEST_SUITE_P(Sources, CliHarvestInput, ::testing::Values(false, true),
                         [](const auto& info) {
                             return std::string(info.param ? "standard_input" : "file");
                         });

// The exit status of several runs is that of the worst; every run is made.
struct WorstCase {
    const char* name;
    QStringList pages;  // of "/ok", "/some_failed", "/page_failed"
    int exitCode;
};

void PrintTo(const WorstCase& c, std::ostream* os) {
    *os << c.name;
}

class CliHarvestWorst : public CliHarvest, public ::testing::WithParamInterface<WorstCase> {};

TEST_P(CliHarvestWorst, ExitStatusOfTheWorstRun) {
    const WorstCase& c = GetParam();
    server_.Serve("/ok/page.html", "<embed src=\"a.gif\">", "text/html");
    server_.Serve("/ok/a.gif", "a");
    server_.Serve("/some_failed/page.html", "<embed src=\"gone.gif\">", "text/html");
    server_.ServeStatus("/some_failed/gone.gif", 404);
    server_.ServeStatus("/page_failed/page.html", 500);
    QByteArray list;
    // One line per page, each ending in '\n'.
    for (const QString& page : c.pages) {
        list += server_.Url(page + "/page.html").toUtf8() + '\n';
    }

    const auto r = RunCli({"harvest", "-q", "-i", "-", "--dir", folder_.path()}, list);

    // 2 if any page failed, else 1 if any file failed, else 0, checked with the failing page both
    // first and last.
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err.constData();
    // Every run still prints its line, even after a page has failed.
    EXPECT_EQ(r.out.count('\n'), c.pages.size()) << r.out.constData();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliHarvestWorst,
    ::testing::Values(WorstCase{"all_stored", {"/ok", "/ok"}, 0},
                      WorstCase{"files_failed", {"/some_failed", "/ok"}, 1},
                      WorstCase{"page_failed_first", {"/page_failed", "/some_failed", "/ok"}, 2},
                      WorstCase{"page_failed_last", {"/ok", "/some_failed", "/page_failed"}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

#ifndef Q_OS_WIN
// A cancellation during one run of several ends them all, with its status.
TEST_F(CliHarvest, CancelStopsTheRemainingRuns) {
    server_.Serve("/dir/first.gif", "first");
    server_.Stall("/dir/slow.avi", QByteArray(8192, 's'), 1 << 24);
    ServePage({"first.gif", "slow.avi"});
    server_.Serve("/next/page.html", "<embed src=\"n.gif\">", "text/html");

    QTemporaryDir listFolder;
    const QString list = listFolder.filePath(QStringLiteral("addresses.txt"));
    ASSERT_TRUE(
        WriteFile(list, PageUrl().toUtf8() + '\n' + server_.Url("/next/page.html").toUtf8()));

    QProcess process;
    // -j 1 keeps the files in order, so first.gif is done before slow.avi begins.
    process.start(QStringLiteral(ZAMURO_CLI_PATH),
                  {"harvest", "-j", "1", "-i", list, "--dir", folder_.path()});
    ASSERT_TRUE(process.waitForStarted());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Polls every 5 ms, for up to 30 s, until the program has asked for slow.avi, so the interrupt
    // falls inside the first page's run.
    while (server_.Hits("/dir/slow.avi") == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(server_.Hits("/dir/slow.avi"), 1);
    ::kill(pid_t(process.processId()), SIGINT);
    ASSERT_TRUE(process.waitForFinished(30000));

    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    // Cancelled by SIGINT, the program still ends normally, with 130.
    EXPECT_EQ(process.exitCode(), 130);
    // Only the first run prints a line, saying it was cancelled; the second page is never
    // requested.
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardOutput()),
              PageUrl() + QString::fromUtf8("\t中止しました．\n"));
    EXPECT_EQ(server_.Hits("/next/page.html"), 0);
    // Only first.gif remains; no part of slow.avi is left in the folder.
    EXPECT_EQ(Entries(folder_.path()), QStringList{"first.gif"});
    server_.Release();
}
#endif

// --failures lists every failed file of every run, one line each, so that
// they can be tried again; the file is replaced, also when nothing failed.
TEST_F(CliHarvest, FailuresFileListsEveryFailedFile) {
    server_.Serve("/dir/a.mid", "a");
    server_.ServeStatus("/dir/gone.gif", 404);
    ServePage({"a.mid", "gone.gif"});
    server_.Serve("/other/page.html", "<embed src=\"snd/lost.wav\">", "text/html");
    server_.ServeStatus("/other/snd/lost.wav", 410);
    QTemporaryDir listFolder;
    const QString failures = listFolder.filePath(QStringLiteral("failed.tsv"));
    // The file already holds text from before, which the run must replace.
    ASSERT_TRUE(WriteFile(failures, "from an earlier run\n"));
    const QByteArray list = PageUrl().toUtf8() + '\n' + server_.Url("/other/page.html").toUtf8();

    const auto r =
        RunCli({"harvest", "-q", "-i", "-", "--failures", failures, "--dir", folder_.path()}, list);

    EXPECT_EQ(r.exitCode, 1) << r.err.constData();
    // One line per failed file across both runs: the reference as the page wrote it, the address
    // and the cause, separated by tabs.
    EXPECT_EQ(QString::fromUtf8(ReadFile(failures)),
              "gone.gif\t" + server_.Url("/dir/gone.gif") + "\tHTTP 404\n" + "snd/lost.wav\t" +
                  server_.Url("/other/snd/lost.wav") + "\tHTTP 410\n");

    server_.Serve("/ok/page.html", "<embed src=\"a.mid\">", "text/html");
    server_.Serve("/ok/a.mid", "a");
    // A run with no failures still rewrites the file, leaving it empty.
    const auto none = RunCli({"harvest", "-q", "--failures", failures, "--dir", folder_.path(),
                              server_.Url("/ok/page.html")});
    EXPECT_EQ(none.exitCode, 0) << none.err.constData();
    EXPECT_EQ(ReadFile(failures), QByteArray());
    // Nothing else, such as a temporary file, is left beside it.
    EXPECT_EQ(Entries(listFolder.path()), QStringList{"failed.tsv"}) << "no temporary file left";
}

// Text from the page reaches the terminal and the failures file with its
// control and bidirectional characters escaped, each record one line.
TEST_F(CliHarvest, ControlCharactersFromThePageArePrintedEscaped) {
    // DEL, the C1 control CSI (which some terminals act on) and a right-to-left
    // override that would show the name as "...fig.jpg".
    const QString reference = QString::fromUtf8(
        "bad\x7f\u009b"
        "2Jname\u202Egpj.gif");
    // The reference is never served, so the file fails and is written to the failures file.
    ServePage({reference});
    QTemporaryDir listFolder;
    const QString failures = listFolder.filePath(QStringLiteral("failed.tsv"));

    const auto run =
        RunCli({"harvest", "--failures", failures, "--dir", folder_.path(), PageUrl()});
    const auto dry = RunCli({"harvest", "--dry-run", "--dir", folder_.path(), PageUrl()});

    EXPECT_EQ(run.exitCode, 1) << run.err.constData();
    const QByteArray record = ReadFile(failures);
    for (const QByteArray& text : {run.err, run.out, dry.out, record}) {
        for (const char* raw : {"\x7f", "\u009b", "\u202E"}) {
            EXPECT_FALSE(text.contains(raw)) << text.constData();
        }
    }
    const QByteArray escaped = "bad\\x7f\\x9b2Jname\\u202egpj.gif";
    EXPECT_TRUE(run.err.contains(escaped)) << run.err.constData();
    EXPECT_TRUE(record.startsWith(escaped + '\t')) << record.constData();
    // Two tabs and one newline: the escapes keep each record on one line, with its three fields.
    EXPECT_EQ(record.count('\t'), 2) << record.constData();
    EXPECT_EQ(record.count('\n'), 1) << record.constData();
    EXPECT_EQ(dry.exitCode, 0) << dry.err.constData();
    // --dry-run's local name replaces each of the three characters with '_'.
    EXPECT_TRUE(dry.out.endsWith("bad__2Jname_gpj.gif\n")) << dry.out.constData();
}

struct UsageCase {
    const char* name;
    QStringList args;
};

void PrintTo(const UsageCase& c, std::ostream* os) {
    *os << c.name;
}

class CliHarvestUsage : public ::testing::TestWithParam<UsageCase> {};

// A usage error prints nothing on standard output, exactly one line on standard error, and exits
// 2.
TEST_P(CliHarvestUsage, OneLineOnStandardErrorAndExit2) {
    const auto r = RunCli(GetParam().args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_EQ(r.err.count('\n'), 1) << r.err.constData();
}

// A size takes an optional unit but no fraction, sign or empty value, and must stay in range.
// --jobs takes 1 to 32 and --retries 0 to 10. --page excludes --keyword, and -i excludes an
// address and needs an existing list with addresses. A missing folder for --failures, a value
// given to a flag, and --min-size above --max-size are usage errors too.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliHarvestUsage,
    ::testing::Values(
        UsageCase{"no_address", {"harvest"}},
        UsageCase{"two_addresses", {"harvest", "http://a/", "http://b/"}},
        UsageCase{"unknown_option", {"harvest", "--fast", "http://a/"}},
        UsageCase{"dir_without_value", {"harvest", "http://a/", "--dir"}},
        UsageCase{"page_size_zero", {"harvest", "--max-page-size", "0", "http://a/"}},
        UsageCase{"page_size_unit", {"harvest", "--max-page-size=12X", "http://a/"}},
        UsageCase{"page_size_negative", {"harvest", "--max-page-size=-5", "http://a/"}},
        UsageCase{"page_size_empty", {"harvest", "--max-page-size=", "http://a/"}},
        UsageCase{"page_size_overflow",
                  {"harvest", "--max-page-size=9999999999999999999G", "http://a/"}},
        UsageCase{"page_size_fraction", {"harvest", "--max-page-size=1.5M", "http://a/"}},
        UsageCase{"ca_file_missing", {"harvest", "--ca-file", "/nonexistent/ca.pem", "https://a/"}},
        UsageCase{"no_jobs", {"harvest", "-j", "0", "http://a/"}},
        UsageCase{"too_many_jobs", {"harvest", "--jobs=33", "http://a/"}},
        UsageCase{"jobs_not_a_number", {"harvest", "--jobs", "six", "http://a/"}},
        UsageCase{"too_many_retries", {"harvest", "--retries", "11", "http://a/"}},
        UsageCase{"negative_retries", {"harvest", "--retries=-1", "http://a/"}},
        UsageCase{"negative_max_time", {"harvest", "--max-time", "-5", "http://a/"}},
        UsageCase{"types_empty_entry", {"harvest", "--types", "jpg,,png", "http://a/"}},
        UsageCase{"types_pattern", {"harvest", "--types=*.jpg", "http://a/"}},
        UsageCase{"types_empty", {"harvest", "--types=", "http://a/"}},
        UsageCase{"page_with_keyword", {"harvest", "--page", "--keyword", "SRC", "http://a/"}},
        UsageCase{"existing_unknown", {"harvest", "--existing", "overwrite", "http://a/"}},
        UsageCase{"existing_empty", {"harvest", "--existing=", "http://a/"}},
        UsageCase{"existing_without_value", {"harvest", "http://a/", "--existing"}},
        UsageCase{"referer_with_value", {"harvest", "--no-referer=yes", "http://a/"}},
        UsageCase{"settings_with_value", {"harvest", "--use-settings=no", "http://a/"}},
        UsageCase{"input_and_address", {"harvest", "-i", "-", "http://a/"}},
        UsageCase{"input_missing", {"harvest", "-i", "/nonexistent/addresses.txt"}},
        UsageCase{"input_without_addresses", {"harvest", "--input-file=-"}},
        UsageCase{"input_without_value", {"harvest", "-i"}},
        UsageCase{"failures_folder_missing",
                  {"harvest", "--failures", "/nonexistent/folder/failed.tsv", "http://a/"}},
        UsageCase{"failures_empty", {"harvest", "--failures=", "http://a/"}},
        UsageCase{"accept_empty_entry", {"harvest", "--accept", ",jpg", "http://a/"}},
        UsageCase{"accept_regex_invalid", {"harvest", "--accept-regex=[", "http://a/"}},
        UsageCase{"max_size_unit", {"harvest", "--max-size=3T", "http://a/"}},
        UsageCase{"min_over_max", {"harvest", "--min-size=2M", "--max-size=1M", "http://a/"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CliHarvestHelp, NamesTheCommand) {
    const auto r = RunCli({"--help"});
    // simplified folds runs of spaces and newlines into one space, so help lines that wrap still
    // match.
    const QByteArray out = r.out.simplified();
    EXPECT_TRUE(out.contains("harvest [--keyword K] [--dir DIR] [--dry-run] [--quiet] URL"));
    // Among the options, the help lists the exit codes 129 for SIGHUP and 141 for closed output.
    for (const char* text :
         {"--max-page-size SIZE", "--ca-file FILE", "129 cancelled by SIGHUP", "141 output closed",
          "--page", "--types TYPES", "--existing replace|skip|keep-both|keep",
          "--referer, --no-referer", "-i, --input-file FILE", "--failures FILE", "--use-settings",
          "-j, --jobs N", "(1 to 32, default 6)"}) {
        EXPECT_TRUE(out.contains(text)) << text;
    }
}

// Each command's own help goes to standard output, and the program ends well.
TEST(CliHarvestHelp, EachCommandHasItsOwn) {
    // Each command's help goes to standard output with exit 0 and nothing on standard error;
    // alongside --help, the out-of-range --jobs=99 is not reported.
    for (const auto& [args, says] :
         {std::pair{QStringList{"harvest", "--help"}, "zamuro-cli harvest [OPTIONS] -i FILE"},
          std::pair{QStringList{"scan", "-h"}, "zamuro-cli scan --render [--types TYPES] URL"},
          std::pair{QStringList{"harvest", "--jobs=99", "--help"}, "--follow, --no-follow"}}) {
        const auto r = RunCli(args);
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();
        EXPECT_TRUE(r.out.contains(says)) << says;
        // harvest's help never shows the scan command's usage line.
        EXPECT_FALSE(r.out.contains("scan [--keyword K]") && args[0] == "harvest");
    }
}

// A page the harvest must refuse as too large: a page failure, nothing fetched after it.
struct PageFaultCase {
    const char* name;
    QStringList options;
    // Sets up the page's route before the run; the test serves a.gif itself.
    void (*setUp)(LocalServer& server);
    const char* cause;
};

void PrintTo(const PageFaultCase& c, std::ostream* os) {
    *os << c.name;
}

class CliHarvestPageFaults : public CliHarvest,
                             public ::testing::WithParamInterface<PageFaultCase> {};

TEST_P(CliHarvestPageFaults, FailAsAPageFailureWithTheCause) {
    const PageFaultCase& c = GetParam();
    c.setUp(server_);
    server_.Serve("/dir/a.gif", "a");

    const auto r = RunCli(QStringList{"harvest", "-q", "--dir", folder_.path()} + c.options +
                          QStringList{PageUrl()});

    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, Utf8Line("ページを取得できませんでした．"));
    EXPECT_EQ(r.err, "zamuro-cli: " + PageUrl().toUtf8() + ": " + c.cause + "\n");
    EXPECT_TRUE(Entries(folder_.path()).isEmpty());
    // a.gif is served but never requested.
    EXPECT_EQ(server_.Hits("/dir/a.gif"), 0);
}

// Without an option the limit is 32 MiB. A gzip body counts by its decoded size, 8 MiB against 1M,
// however small it arrives. "2KiB" is 2048 bytes against 3017. A plain number counts bytes, 1017
// against 1000, the reference itself being 17 bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliHarvestPageFaults,
    ::testing::Values(PageFaultCase{"endless_page",
                                    {},
                                    [](LocalServer& s) { s.Endless("/dir/page.html"); },
                                    "the page is larger than 32 MiB"},
                      PageFaultCase{"compressed_bomb",
                                    {"--max-page-size", "1M"},
                                    [](LocalServer& s) {
                                        const QByteArray bomb =
                                            Compress("<embed src=a.gif>" + QByteArray(8 << 20, ' '),
                                                     Encoding::Gzip);
                                        s.Route("/dir/page.html", [bomb](const httplib::Request&,
                                                                         httplib::Response& res) {
                                            res.set_header("Content-Encoding", "gzip");
                                            res.set_content(bomb.toStdString(), "text/html");
                                        });
                                    },
                                    "the page is larger than 1 MiB"},
                      PageFaultCase{"over_a_limit_in_kib",
                                    {"--max-page-size=2KiB"},
                                    [](LocalServer& s) {
                                        s.Serve("/dir/page.html",
                                                "<embed src=a.gif>" + QByteArray(3000, ' '),
                                                "text/html");
                                    },
                                    "the page is larger than 2 KiB"},
                      PageFaultCase{"over_a_limit_in_bytes",
                                    {"--max-page-size=1000"},
                                    [](LocalServer& s) {
                                        s.Serve("/dir/page.html",
                                                "<embed src=a.gif>" + QByteArray(1000, ' '),
                                                "text/html");
                                    },
                                    "the page is larger than 1000 bytes"}),
    [](const auto& info) { return std::string(info.param.name); });

// The page comes gzip-compressed although the server was not asked for that
// encoding in particular: it is scanned decoded, while a file sent compressed
// is stored exactly as sent.
TEST_F(CliHarvest, CompressedPageIsReadAndCompressedFilesStayAsSent) {
    // Decoded, the page is far smaller than the 1K limit given below.
    const QByteArray page = Compress("<embed src=\"a.gif\"><embed src=b.txt>", Encoding::Gzip);
    // b.txt is compressed random bytes and must be stored still compressed, byte for byte.
    const QByteArray packed = Compress(RandomBytes(5000), Encoding::Gzip);
    for (const auto& [path, body] :
         {std::pair{"/dir/page.html", page}, std::pair{"/dir/b.txt", packed}}) {
        server_.Route(
            path, [bytes = body.toStdString()](const httplib::Request&, httplib::Response& res) {
                // Both answers carry Content-Encoding gzip and text/html, so only their roles as
                // page and file tell them apart.
                res.set_header("Content-Encoding", "gzip");
                res.set_content(bytes, "text/html");
            });
    }
    server_.Serve("/dir/a.gif", "picture");

    const auto r =
        RunCli({"harvest", "-q", "--max-page-size", "1K", "--dir", folder_.path(), PageUrl()});

    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(ReadFile(InFolder("a.gif")), QByteArray("picture"));
    // b.txt is kept exactly as it was sent.
    EXPECT_EQ(ReadFile(InFolder("b.txt")), packed);
}

// An https harvest whose server certificate is trusted through --ca-file only.
TEST(CliHarvestTls, TrustsTheGivenCaFileOnly) {
    const TestCertificate certificate;
    httplib::SSLServer server(certificate.cert(), certificate.key());
    server.Get("/dir/page.html", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<embed src=\"a.gif\">", "text/html");
    });
    server.Get("/dir/a.gif", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("secure picture", "image/gif");
    });
    // A free port on the loopback address, bound before listening so the address is known.
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&server] { server.listen_after_bind(); });
    // Waits until the server runs before the program connects.
    while (!server.is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString caPath = folder.filePath(QStringLiteral("ca.pem"));
    {
        QFile ca(caPath);
        ASSERT_TRUE(ca.open(QIODevice::WriteOnly));
        ca.write(certificate.Pem());
    }
    const QString url = QStringLiteral("https://127.0.0.1:%1/dir/page.html").arg(port);
    const QString dir = folder.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(dir));

    // Without --ca-file the server's certificate is not trusted: the page fails with exit 2.
    const auto refused = RunCli({"harvest", "-q", "--dir", dir, url});
    const auto trusted = RunCli({"harvest", "-q", "--ca-file", caPath, "--dir", dir, url});
    // The server is stopped and its thread joined before the checks below.
    server.stop();
    thread.join();

    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(refused.err.contains("certificate")) << refused.err.constData();
    EXPECT_EQ(trusted.exitCode, 0) << trusted.err.constData();
    EXPECT_EQ(trusted.out, Utf8Line("終了．"));
    EXPECT_EQ(ReadFile(dir + QStringLiteral("/a.gif")), QByteArray("secure picture"));
}

#ifndef Q_OS_WIN
struct SignalCase {
    const char* name;
    int signal;
    int exitCode;
};

void PrintTo(const SignalCase& c, std::ostream* os) {
    *os << c.name;
}

class CliHarvestSignals : public CliHarvest, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(CliHarvestSignals, CancelTheRunCleanly) {
    server_.Serve("/dir/first.gif", "first");
    server_.Stall("/dir/slow.avi", QByteArray(8192, 's'), 1 << 24);
    server_.Serve("/dir/last.gif", "last");
    ServePage({"first.gif", "slow.avi", "last.gif"});

    QProcess process;
    // One file at a time, so that the last file is known not to have begun.
    process.start(QStringLiteral(ZAMURO_CLI_PATH),
                  {"harvest", "-j", "1", "--dir", folder_.path(), PageUrl()});
    ASSERT_TRUE(process.waitForStarted());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (server_.Hits("/dir/slow.avi") == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(server_.Hits("/dir/slow.avi"), 1);
    ::kill(pid_t(process.processId()), GetParam().signal);
    ASSERT_TRUE(process.waitForFinished(30000));

    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), GetParam().exitCode);
    // The closing line says the run was cancelled.
    EXPECT_EQ(process.readAllStandardOutput(), Utf8Line("中止しました．"));
    EXPECT_EQ(Entries(folder_.path()), QStringList{"first.gif"});
    // last.gif was never begun.
    EXPECT_EQ(server_.Hits("/dir/last.gif"), 0);
    server_.Release();
}

// SIGINT and SIGTERM end with 130 and SIGHUP with 129, the codes the help lists.
INSTANTIATE_TEST_SUITE_P(Signals, CliHarvestSignals,
                         ::testing::Values(SignalCase{"interrupt", SIGINT, 130},
                                           SignalCase{"terminate", SIGTERM, 130},
                                           SignalCase{"hang_up", SIGHUP, 129}),
                         [](const auto& info) { return std::string(info.param.name); });

// Standard output, standard error or both lose their reader during a file, as
// in "zamuro-cli harvest ... 2>&1 | head -c1".
struct ClosedOutputCase {
    const char* name;
    bool outToPipe;
    bool errToPipe;
    bool quiet;
};

void PrintTo(const ClosedOutputCase& c, std::ostream* os) {
    *os << c.name;
}

class CliHarvestClosedOutput : public CliHarvest,
                               public ::testing::WithParamInterface<ClosedOutputCase> {};

TEST_P(CliHarvestClosedOutput, CancelsTheRunCleanlyWithExit141) {
    const ClosedOutputCase& c = GetParam();
    server_.Serve("/dir/first.gif", "first");
    server_.Trickle("/dir/slow.avi", 1 << 24, 1024, std::chrono::milliseconds(20));
    server_.Serve("/dir/last.gif", "last");
    ServePage({"first.gif", "slow.avi", "last.gif"});

    // ends[0] is the read end and ends[1] the write end.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Each case sends standard output, standard error or both into the pipe; the other stream goes
    // to /dev/null, so only the pipe can close under the program.
    for (const auto& [fd, toPipe] : {std::pair{1, c.outToPipe}, std::pair{2, c.errToPipe}}) {
        if (toPipe) {
            posix_spawn_file_actions_adddup2(&actions, ends[1], fd);
        } else {
            posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_WRONLY, 0);
        }
    }
    // The child's copies of both pipe ends are closed after the dup, so it keeps only the streams
    // it writes to.
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    posix_spawn_file_actions_addclose(&actions, ends[1]);
    // One file at a time, so that the file after the slow one is known not
    // to have begun.
    std::vector<std::string> args = {
        ZAMURO_CLI_PATH,        "harvest", "-j", "1", "--dir", folder_.path().toStdString(),
        PageUrl().toStdString()};
    if (c.quiet) {
        // --quiet goes right after "harvest", at index 2.
        args.insert(args.begin() + 2, "--quiet");
    }
    // argv points into args, which must outlive the spawn; the list ends with a null pointer.
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, ZAMURO_CLI_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    ASSERT_EQ(spawned, 0);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (server_.Hits("/dir/slow.avi") == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(server_.Hits("/dir/slow.avi"), 1);
    // Without --quiet some output has arrived by now; one byte is read and then the read end is
    // closed. With --quiet nothing is read and the end closes at once.
    if (!c.quiet) {
        char byte = 0;
        EXPECT_EQ(::read(ends[0], &byte, 1), 1);  // as head -c1 does
    }
    ::close(ends[0]);

    int status = 0;
    // Polls every 10 ms until the program ends; at the deadline it is killed and reaped instead.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            ADD_FAILURE() << "the run went on with its output closed";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A normal exit, not death by SIGPIPE; 141 is the code the help lists for closed output.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 141);
    EXPECT_EQ(Entries(folder_.path()), QStringList{"first.gif"});
    EXPECT_EQ(server_.Hits("/dir/last.gif"), 0);
    server_.Release();
}

// Both streams into one pipe, standard error alone, and standard output alone under --quiet.
INSTANTIATE_TEST_SUITE_P(Cases, CliHarvestClosedOutput,
                         ::testing::Values(ClosedOutputCase{"both_to_one_pipe", true, true, false},
                                           ClosedOutputCase{"standard_error", false, true, false},
                                           ClosedOutputCase{"standard_output_when_quiet", true,
                                                            false, true}),
                         [](const auto& info) { return std::string(info.param.name); });
#endif

}  // namespace
}  // namespace zamuro
