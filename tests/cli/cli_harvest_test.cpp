#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <chrono>
#include <thread>

#include "local_server.h"
#include "run_cli.h"

#ifndef Q_OS_WIN
#include <csignal>
#endif

namespace zamuro {
namespace {

using testing::LocalServer;
using testing::RunCli;

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

QByteArray Utf8Line(const char* text) {
    return QByteArray(text) + '\n';
}

class CliHarvest : public ::testing::Test {
protected:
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
    EXPECT_TRUE(err.contains("[2/2] " + server_.Url("/dir/snd/b.wav") + "\n"));
    EXPECT_TRUE(err.contains("70000/70000 bytes (100%)\n"));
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
    EXPECT_TRUE(err.contains("[1/2] a.mid: " + done)) << err.toStdString();
    EXPECT_TRUE(err.contains("[2/2] b.wav: " + done)) << err.toStdString();
    EXPECT_TRUE(err.contains("[2/2] b.wav: 70000/70000 bytes (100%)\n")) << err.toStdString();

    const auto one = RunCli({"harvest", "--jobs=1", "--retries", "0", "--max-time", "30", "--dir",
                             folder_.path(), PageUrl()});
    EXPECT_EQ(one.exitCode, 0) << one.err.constData();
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
    for (int i = 0; i < 30; ++i) {
        const QString name = QStringLiteral("picture-with-a-long-name-%1.gif").arg(i);
        // Slow enough for the line to be redrawn several times.
        server_.Route("/dir/" + name.toStdString(),
                      [](const httplib::Request&, httplib::Response& res) {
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
    env.insert(QStringLiteral("COLUMNS"), QStringLiteral("40"));
    process.setProcessEnvironment(env);
    const QString command = QStringLiteral("'%1' harvest -j 3 --dir '%2' '%3'")
                                .arg(QStringLiteral(ZAMURO_CLI_PATH), folder_.path(), PageUrl());
    process.start(QStringLiteral("script"), {"-qec", command, "/dev/null"});
    ASSERT_TRUE(process.waitForStarted()) << "script(1) from bsdutils is needed";
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0);
    const QString output = QString::fromUtf8(process.readAllStandardOutput());

    EXPECT_EQ(Entries(folder_.path()).size(), 30);
    EXPECT_GE(output.count(u'\r'), 4) << "redrawn in place";
    EXPECT_LE(output.count(u'\n'), 2) << "only the closing status ends a line";
    QString plain = output;
    plain.remove(QStringLiteral("\x1b[K"));
    for (const QString& line : plain.split(QRegularExpression(QStringLiteral("[\r\n]")))) {
        EXPECT_LT(Columns(line), 40) << line.toStdString();
    }
}
#endif

TEST_F(CliHarvest, QuietShowsOnlyFailures) {
    server_.Serve("/dir/a.mid", "a");
    server_.ServeStatus("/dir/gone.gif", 404);
    ServePage({"a.mid", "gone.gif"});

    const auto r =
        RunCli({"harvest", "--quiet", "--keyword=embed", "--dir", folder_.path(), PageUrl()});

    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, Utf8Line("終了．1件のファイルを保存できませんでした．"));
    EXPECT_EQ(r.err,
              "zamuro-cli: gone.gif (" + server_.Url("/dir/gone.gif").toUtf8() + "): HTTP 404\n");
    EXPECT_EQ(Entries(folder_.path()), QStringList{"a.mid"});
}

TEST_F(CliHarvest, CurrentFolderIsTheDefault) {
    server_.Serve("/dir/a.mid", "a");
    ServePage({"a.mid"});
    QProcess process;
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
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, Utf8Line("ページを取得できませんでした．"));
    EXPECT_EQ(r.err, "zamuro-cli: " + PageUrl().toUtf8() + ": HTTP 500\n");
}

TEST_F(CliHarvest, DryRunPrintsAddressesAndTargetsAndFetchesNothingElse) {
    server_.Serve("/dir/a.mid", "a");
    ServePage({"a.mid", "snd/b.wav", "http://example.invalid/c.gif"});

    const auto r = RunCli({"harvest", "--dry-run", "--dir", folder_.path(), PageUrl()});

    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    const QString dir = QDir::toNativeSeparators(folder_.path()) + QDir::separator();
    EXPECT_EQ(QString::fromUtf8(r.out), server_.Url("/dir/a.mid") + "\t" + dir + "a.mid\n" +
                                            server_.Url("/dir/snd/b.wav") + "\t" + dir + "b.wav\n" +
                                            "http://example.invalid/c.gif\t" + dir + "c.gif\n");
    EXPECT_EQ(server_.Requests().size(), 1u);
    EXPECT_TRUE(Entries(folder_.path()).isEmpty());
}

struct UsageCase {
    const char* name;
    QStringList args;
};

void PrintTo(const UsageCase& c, std::ostream* os) {
    *os << c.name;
}

class CliHarvestUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(CliHarvestUsage, OneLineOnStandardErrorAndExit2) {
    const auto r = RunCli(GetParam().args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_EQ(r.err.count('\n'), 1) << r.err.constData();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliHarvestUsage,
    ::testing::Values(UsageCase{"no_address", {"harvest"}},
                      UsageCase{"two_addresses", {"harvest", "http://a/", "http://b/"}},
                      UsageCase{"unknown_option", {"harvest", "--fast", "http://a/"}},
                      UsageCase{"dir_without_value", {"harvest", "http://a/", "--dir"}},
                      UsageCase{"no_jobs", {"harvest", "-j", "0", "http://a/"}},
                      UsageCase{"too_many_jobs", {"harvest", "--jobs=33", "http://a/"}},
                      UsageCase{"jobs_not_a_number", {"harvest", "--jobs", "six", "http://a/"}},
                      UsageCase{"too_many_retries", {"harvest", "--retries", "11", "http://a/"}},
                      UsageCase{"negative_retries", {"harvest", "--retries=-1", "http://a/"}},
                      UsageCase{"negative_max_time", {"harvest", "--max-time", "-5", "http://a/"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CliHarvestHelp, NamesTheCommand) {
    const auto r = RunCli({"--help"});
    EXPECT_TRUE(r.out.contains("harvest [--keyword K] [--dir DIR] [--dry-run] [--quiet] URL"));
}

#ifndef Q_OS_WIN
class CliHarvestSignals : public CliHarvest, public ::testing::WithParamInterface<int> {};

TEST_P(CliHarvestSignals, CancelTheRunCleanlyWithExit130) {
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
    ::kill(pid_t(process.processId()), GetParam());
    ASSERT_TRUE(process.waitForFinished(30000));

    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 130);
    EXPECT_EQ(process.readAllStandardOutput(), Utf8Line("中止しました．"));
    EXPECT_EQ(Entries(folder_.path()), QStringList{"first.gif"});
    EXPECT_EQ(server_.Hits("/dir/last.gif"), 0);
    server_.Release();
}

INSTANTIATE_TEST_SUITE_P(Signals, CliHarvestSignals, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) {
                             return std::string(info.param == SIGINT ? "interrupt" : "terminate");
                         });
#endif

}  // namespace
}  // namespace zamuro
