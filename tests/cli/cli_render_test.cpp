// The rendered reading from the command line: `scan --render URL` and
// `harvest --render` against a page whose pictures only its script names;
// the one line said when zamuro-render is not there; and the hint on a
// script page where the static reading finds nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <string>

#include "local_server.h"
#include "render_program.h"
#include "run_cli.h"
#include "test_files.h"

namespace zamuro {
namespace {

using testing::Entries;
using testing::LocalServer;
using testing::ReadFile;
using testing::RenderProgram;
using testing::RunCli;

// The pictures exist only once the script has run.
constexpr char kScriptPage[] =
    "<!doctype html><title>built</title><body><div id=g></div><script>"
    "for (let i = 1; i <= 3; ++i) {"
    "  const img = document.createElement('img');"
    "  img.src = '/pics/s' + i + '.gif';"
    "  document.getElementById('g').appendChild(img);"
    "}</script>";

// 1x1 GIF.
const unsigned char kGif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01,
                              0x00, 0x80, 0x00, 0x00, 0xff, 0xff, 0xff, 0x00, 0x00,
                              0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01,
                              0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3b};

class CliRender : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        const QByteArray gif(reinterpret_cast<const char*>(kGif), sizeof kGif);
        for (int i = 1; i <= 3; ++i) {
            server_.Serve("/pics/s" + std::to_string(i) + ".gif", gif, "image/gif");
        }
        server_.Serve("/built.html", kScriptPage, "text/html");
    }

    // zamuro-render, or the test is skipped.
    bool RequireRenderer() {
        const QString program = RenderProgram();
        if (program.isEmpty() || !QFileInfo(program).isExecutable()) {
            return false;
        }
        // Chromium's sandbox will not start as root (it needs an unprivileged
        // user namespace) and the tests run as root in the build container;
        // only the tests turn it off.
        environment_ = QProcessEnvironment::systemEnvironment();
        if (::geteuid() == 0) {
            environment_.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
                                QStringLiteral("--no-sandbox"));
        }
        environment_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return true;
    }

    LocalServer server_;
    QTemporaryDir folder_;
    QProcessEnvironment environment_;
};

TEST_F(CliRender, ScanPrintsWhatTheScriptMade) {
    if (!RequireRenderer()) {
        GTEST_SKIP() << "zamuro-render is not built (no Qt WebEngine)";
    }
    const auto r = RunCli({"scan", "--render", server_.Url(QStringLiteral("/built.html"))}, {},
                          90000, environment_);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(r.out), server_.Url(QStringLiteral("/pics/s1.gif\n")) +
                                            server_.Url(QStringLiteral("/pics/s2.gif\n")) +
                                            server_.Url(QStringLiteral("/pics/s3.gif\n")));
}

TEST_F(CliRender, HarvestStoresWhatTheScriptMade) {
    if (!RequireRenderer()) {
        GTEST_SKIP() << "zamuro-render is not built (no Qt WebEngine)";
    }
    const auto r = RunCli({"harvest", "--render", "--dir", folder_.path(),
                           server_.Url(QStringLiteral("/built.html"))},
                          {}, 90000, environment_);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("終了．\n").toUtf8());
    EXPECT_EQ(Entries(folder_.path()), (QStringList{"s1.gif", "s2.gif", "s3.gif"}));
    EXPECT_EQ(ReadFile(folder_.filePath(QStringLiteral("s2.gif"))),
              QByteArray(reinterpret_cast<const char*>(kGif), sizeof kGif));
    // Fetched by our engine, once each (the renderer loaded them too).
    for (int i = 1; i <= 3; ++i) {
        EXPECT_GE(server_.Hits("/pics/s" + std::to_string(i) + ".gif"), 1);
    }
}

// A dry run renders the page and prints the plan, storing nothing. Run with
// --render-no-sandbox where root needs it, instead of Chromium's own flag.
TEST_F(CliRender, DryRunPrintsWhatTheScriptMade) {
    if (!RequireRenderer()) {
        GTEST_SKIP() << "zamuro-render is not built (no Qt WebEngine)";
    }
    environment_.remove(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"));
    QStringList args{"harvest", "--render", "--dry-run", "--dir", folder_.path()};
    if (::geteuid() == 0) {
        args << "--render-no-sandbox";
    }
    args << server_.Url(QStringLiteral("/built.html"));
    const auto r = RunCli(args, {}, 90000, environment_);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QString expected;
    for (int i = 1; i <= 3; ++i) {
        expected += server_.Url(QStringLiteral("/pics/s%1.gif").arg(i)) + u'\t' +
                    QDir(folder_.path()).filePath(QStringLiteral("s%1.gif").arg(i)) + u'\n';
    }
    EXPECT_EQ(QString::fromUtf8(r.out), expected);
    EXPECT_TRUE(Entries(folder_.path()).isEmpty());
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(server_.Hits("/pics/s" + std::to_string(i) + ".gif"), 1);  // the renderer's
    }
}

// As root without --render-no-sandbox, one line says why and the way out.
TEST_F(CliRender, AsRootTheSandboxIsNeverDroppedSilently) {
    if (!RequireRenderer()) {
        GTEST_SKIP() << "zamuro-render is not built (no Qt WebEngine)";
    }
    if (::geteuid() != 0) {
        GTEST_SKIP() << "not root: the sandbox starts";
    }
    environment_.remove(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"));
    const auto r = RunCli({"scan", "--render", server_.Url(QStringLiteral("/built.html"))}, {},
                          90000, environment_);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("running as root")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("--render-no-sandbox")) << r.err.toStdString();
}

// A zamuro-cli with no zamuro-render beside it nor on the PATH says so in
// one line, for scan and harvest alike, and fetches nothing.
TEST_F(CliRender, NotInstalledIsOneClearLine) {
    const QString lone = folder_.filePath(QStringLiteral("zamuro-cli"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZAMURO_CLI_PATH), lone));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"), folder_.filePath(QStringLiteral("none")));
    const QString page = server_.Url(QStringLiteral("/built.html"));
    for (const QStringList& args :
         {QStringList{"scan", "--render", page}, QStringList{"harvest", "--render", page}}) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(lone, args);
        ASSERT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitCode(), 2);
        const QByteArray err = process.readAllStandardError();
        EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
        EXPECT_TRUE(err.contains("zamuro-render was not found")) << err.toStdString();
    }
    EXPECT_EQ(server_.Hits("/built.html"), 0);
}

// Read without its script, the page names nothing: the closing line stays
// the one scripts read, and standard error suggests --render.
TEST_F(CliRender, ScriptPageWithNothingFoundSuggestsRendering) {
    const auto r = RunCli(
        {"harvest", "--page", "--dir", folder_.path(), server_.Url(QStringLiteral("/built.html"))});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("ファイルが存在しない．\n").toUtf8());
    EXPECT_TRUE(r.err.contains("--render may find")) << r.err.toStdString();
    EXPECT_TRUE(Entries(folder_.path()).isEmpty());
}

}  // namespace
}  // namespace zamuro
