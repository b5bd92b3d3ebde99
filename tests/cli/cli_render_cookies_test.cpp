// The rendered reading carries the run's cookies, User-Agent and headers,
// which reach zamuro-render on its standard input, never in its arguments.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "local_server.h"
#include "members_site.h"
#include "render_program.h"
#include "test_bytes.h"
#include "test_files.h"

namespace zamuro {
namespace {

using testing::LocalServer;
using testing::MembersSite;

const QByteArray kSession = "render-session-4d1e";

// The command line of the zamuro-render whose parent is `parent`, once it
// runs; empty when none started within the time given.
QByteArray RendererCommandLine(qint64 parent, const QProcess& cli) {
    for (int tries = 0; tries < 3000 && cli.state() == QProcess::Running; ++tries) {
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
            if (!stat.open(QIODevice::ReadOnly)) {
                continue;
            }
            // "PID (comm) STATE PPID ..."
            const QByteArray text = stat.readAll();
            const QList<QByteArray> after = text.mid(text.lastIndexOf(')') + 2).split(' ');
            if (text.contains("(zamuro-render)") && after.size() > 1 &&
                after[1].toLongLong() == parent) {
                QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
                if (cmdline.open(QIODevice::ReadOnly)) {
                    return cmdline.readAll();
                }
            }
        }
        QThread::msleep(10);
    }
    return {};
}

TEST(RenderCookies, TheRenderedPageIsSignedInAndNoCookieIsInTheArguments) {
    const QString program = testing::RenderProgram();
    if (program.isEmpty() || !QFileInfo(program).isExecutable()) {
        GTEST_SKIP() << "zamuro-render is not built (no Qt WebEngine)";
    }
    LocalServer server;
    const QByteArray picture = testing::RandomBytes(2000);
    // A picture that answers late keeps the renderer running while its
    // arguments are read.
    MembersSite site(server, kSession, picture, "<img src=\"/late.png\">");
    server.Hang("/late.png");
    QTemporaryDir folder;
    QFile cookies(folder.filePath(QStringLiteral("cookies.txt")));
    ASSERT_TRUE(cookies.open(QIODevice::WriteOnly));
    cookies.write("127.0.0.1\tFALSE\t/\tFALSE\t0\tsession\t" + kSession + "\n" +
                  "localhost\tFALSE\t/\tFALSE\t0\tsession\tnot-this-site-62\n");
    cookies.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Chromium's sandbox will not start as root; only the tests turn it off.
    if (::geteuid() == 0) {
        env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--no-sandbox"));
    }
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess cli;
    cli.setProcessEnvironment(env);
    cli.start(QStringLiteral(ZAMURO_CLI_PATH),
              {QStringLiteral("harvest"), QStringLiteral("--render"), QStringLiteral("--dir"),
               folder.path(), QStringLiteral("--cookies"), cookies.fileName(),
               QStringLiteral("--user-agent"), QStringLiteral("RenderAgent/7"),
               QStringLiteral("--header"), QStringLiteral("X-Members: yes"),
               QStringLiteral("--reject"), QStringLiteral("late.png"), site.Gallery()});
    ASSERT_TRUE(cli.waitForStarted());
    const QByteArray arguments = RendererCommandLine(cli.processId(), cli);
    server.Release();
    ASSERT_TRUE(cli.waitForFinished(120000));
    const QByteArray out = cli.readAllStandardOutput() + cli.readAllStandardError();

    ASSERT_FALSE(arguments.isEmpty()) << "zamuro-render was not seen running";
    EXPECT_TRUE(arguments.contains("--request-stdin"));
    EXPECT_FALSE(arguments.contains(kSession)) << arguments.constData();
    EXPECT_FALSE(out.contains(kSession)) << out.constData();
    EXPECT_EQ(cli.exitCode(), 0) << out.constData();
    EXPECT_EQ(testing::ReadFile(folder.filePath(QStringLiteral("a.png"))), picture);

    // The renderer asked for the gallery signed in, with the run's agent and
    // header, and sent no other site's cookie.
    bool gallerySeen = false;
    for (const LocalServer::Seen& seen : server.Requests()) {
        const auto header = [&seen](const char* name) {
            const auto it = seen.headers.find(name);
            return it == seen.headers.end() ? std::string() : it->second;
        };
        EXPECT_EQ(header("Cookie").find("not-this-site-62"), std::string::npos);
        if (seen.path == "/members/gallery.html") {
            gallerySeen = true;
            EXPECT_EQ(header("User-Agent"), "RenderAgent/7");
            EXPECT_EQ(header("X-Members"), "yes");
            EXPECT_NE(header("Cookie").find(kSession.toStdString()), std::string::npos);
        }
    }
    EXPECT_TRUE(gallerySeen);
}

}  // namespace
}  // namespace zamuro
