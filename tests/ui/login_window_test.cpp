// The login window, driven offscreen: the user's sign-in filled in by
// script, the window closed, the jar checked, and a harvest made with it.
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "local_server.h"
#include "login_window.h"
#include "members_site.h"
#include "test_bytes.h"
#include "test_files.h"

namespace zamuro {

using testing::LocalServer;
using testing::MembersSite;

// Two slots run through one QApplication that main sets up for Qt WebEngine.
class LoginWindowTest : public QObject {
    Q_OBJECT
private slots:
    void SignInKeepsTheSessionInTheJarForTheNextHarvest();
    void speaksTheLanguageItIsGiven_data();
    void speaksTheLanguageItIsGiven();
};

// Each row gives a language code, whether InstallLoginLanguage accepts it, and the title, button
// text and tooltip the window must then show; a null code is accepted and gives Japanese, the same
// texts a refused code leaves in place.
void LoginWindowTest::speaksTheLanguageItIsGiven_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("known");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("tip");
    QTest::newRow("en") << QStringLiteral("en") << true << QStringLiteral("Sign in — 127.0.0.1")
                        << QStringLiteral("Done")
                        << QStringLiteral("Save the cookies from signing in and close");
    const QString japanese[] = {QStringLiteral("ログイン — 127.0.0.1"), QStringLiteral("完了"),
                                QStringLiteral("ログインで得たクッキーを保存して閉じます")};
    QTest::newRow("ja") << QStringLiteral("ja") << true << japanese[0] << japanese[1]
                        << japanese[2];
    QTest::newRow("none given") << QString() << true << japanese[0] << japanese[1] << japanese[2];
    // An unknown code is refused and leaves the window Japanese.
    QTest::newRow("fr") << QStringLiteral("fr") << false << japanese[0] << japanese[1]
                        << japanese[2];
}

void LoginWindowTest::speaksTheLanguageItIsGiven() {
    QFETCH(QString, code);
    QFETCH(bool, known);
    QFETCH(QString, title);
    QFETCH(QString, button);
    QFETCH(QString, tip);
    // English first, so that each row shows it is taken back as well.
    QVERIFY(render::InstallLoginLanguage(QStringLiteral("en")));
    QCOMPARE(render::InstallLoginLanguage(code), known);
    QTemporaryDir data;
    {
        // Port 1 answers nothing: only the window's own texts are looked at.
        render::LoginWindow window(QUrl(QStringLiteral("http://127.0.0.1:1/")),
                                   data.filePath(QStringLiteral("cookies.txt")));
        QCOMPARE(window.windowTitle(), title);
        // Found by its object name, so renaming the button breaks this lookup.
        auto* done = window.findChild<QPushButton*>(QStringLiteral("doneButton"));
        QVERIFY(done);
        QCOMPARE(done->text(), button);
        QCOMPARE(done->toolTip(), tip);
    }
    // Puts Japanese back so later rows and tests start from it.
    QVERIFY(render::InstallLoginLanguage(QStringLiteral("ja")));
}

void LoginWindowTest::SignInKeepsTheSessionInTheJarForTheNextHarvest() {
    // The session value the site hands out on sign-in; the end of the test also checks that the
    // harvest never prints it.
    const QByteArray session = "login-window-session-c0ffee";
    LocalServer server;
    const QByteArray picture = testing::RandomBytes(1500);
    MembersSite site(server, session, picture);
    QTemporaryDir data;
    // With XDG_DATA_HOME set to data below, this is where the harvest at the end finds the jar, so
    // the two paths must stay in step.
    const QString jar = data.filePath(QStringLiteral("zamuro/zamuro/cookies.txt"));
    QDir().mkpath(QFileInfo(jar).absolutePath());
    // What an earlier login left, for another site, stays.
    QFile earlier(jar);
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    // One line in the cookie file's tab-separated form: domain, subdomains, path, secure, expiry
    // 0, name, value.
    earlier.write(".example.org\tTRUE\t/\tFALSE\t0\tkept\tyes-kept\n");
    earlier.close();

    {
        render::LoginWindow window(QUrl(server.Url(QStringLiteral("/signin"))), jar);
        // The spy is made before show() so that the first loadFinished cannot be missed.
        QSignalSpy loaded(window.view()->page(), &QWebEnginePage::loadFinished);
        QSignalSpy saved(&window, &render::LoginWindow::Saved);
        window.show();
        // The script below needs the sign-in form in the page, so it waits for the load first.
        QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), 30000);
        // Fills and submits the form by the element ids user, password and go that the members
        // site serves.
        window.view()->page()->runJavaScript(
            QStringLiteral("document.getElementById('user').value = 'member';"
                           "document.getElementById('password').value = 'open sesame';"
                           "document.getElementById('go').click();"));
        // Polled until the window's cookies hold one named "session" with exactly the site's
        // value.
        const auto signedIn = [&window, &session] {
            for (const QNetworkCookie& cookie : window.cookies()) {
                if (cookie.name() == "session" && cookie.value() == session) {
                    return true;
                }
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(signedIn(), 30000);
        // Closing is what saves the jar; Saved must be emitted once, and with true.
        window.close();
        QCOMPARE(saved.size(), 1);
        QCOMPARE(saved.first().first().toBool(), true);
    }

    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(jar).constData(), &info), 0);
    // Only the owner may read or write the jar: 0600.
    QCOMPARE(int(info.st_mode & 0777), 0600);
    const QByteArray text = testing::ReadFile(jar);
    QVERIFY2(text.contains("\tsession\t" + session), text.constData());
    // The new cookies are written under the server's host, beside the earlier site's line that
    // must survive the save.
    QVERIFY2(text.contains("127.0.0.1\t"), text.constData());
    QVERIFY2(text.contains("\tkept\tyes-kept"), text.constData());

    // The window's runs and zamuro-cli --use-settings take the jar.
    QTemporaryDir out;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), data.filePath(QStringLiteral("config")));
    QProcess cli;
    cli.setProcessEnvironment(env);
    cli.start(
        QStringLiteral(ZAMURO_CLI_PATH),
        {QStringLiteral("harvest"), QStringLiteral("--page"), QStringLiteral("--use-settings"),
         QStringLiteral("--dir"), out.path(), site.Gallery()});
    QVERIFY(cli.waitForFinished(60000));
    // Both streams are joined so that neither may show the session value.
    const QByteArray said = cli.readAllStandardOutput() + cli.readAllStandardError();
    QVERIFY2(!said.contains(session), said.constData());
    QCOMPARE(cli.exitCode(), 0);
    // The site's 1500 random bytes must arrive unchanged as a.png.
    QCOMPARE(testing::ReadFile(out.filePath(QStringLiteral("a.png"))), picture);
}

}  // namespace zamuro

int main(int argc, char** argv) {
    // Chromium's sandbox will not start as root (it needs an unprivileged
    // user namespace); the tests run as root in the build container. Only
    // the tests turn it off.
    if (::geteuid() == 0) {
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
    }
    // Qt WebEngine needs shared OpenGL contexts, and the attribute must be set before the
    // QApplication is built.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    zamuro::LoginWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "login_window_test.moc"
