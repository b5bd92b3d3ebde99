// zamuro-render: loads one page the way a browser shows it, scripts and all,
// and writes what it found as JSON lines on standard output (see
// page_renderer.h). It stores nothing and fetches no file for the harvest;
// the program that starts it does that with its own rules.
#include <unistd.h>
#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QUrl>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "login_window.h"
#include "page_renderer.h"
#include "request_settings.h"

namespace {

// Chromium's flags for every run, added to those the caller gives through
// QTWEBENGINE_CHROMIUM_FLAGS: a bounded script heap, so a page cannot make
// the renderer take all memory, and no GPU (nothing is shown). Its sandbox
// goes only when the caller asks (--no-sandbox: the user chose it, as root).
void AddEngineFlags(bool noSandbox) {
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    flags += " --js-flags=--max-old-space-size=512 --disable-gpu --mute-audio";
    if (noSandbox) {
        flags += " --no-sandbox";
    }
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
}

// Whether `flag` is among the arguments: the engine reads its flags as it
// starts, before the arguments are parsed.
bool HasFlag(int argc, char** argv, std::string_view flag) {
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == flag) {
            return true;
        }
    }
    return false;
}

// The login window on `address`; the program ends once it closed and its
// cookies are in the jar.
int RunLogin(QApplication& app, const QUrl& address, const QString& jar) {
    zamuro::render::LoginWindow window(address, jar);
    int status = 0;
    QObject::connect(&window, &zamuro::render::LoginWindow::Saved, &app, [&status](bool written) {
        if (!written) {
            std::fprintf(stderr, "zamuro-render: cannot write the cookie jar\n");
            status = 1;
        }
    });
    window.show();
    app.exec();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    const bool login = HasFlag(argc, argv, "--login");
    // Nothing else is ever shown: the offscreen platform works with no display.
    if (!login) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    AddEngineFlags(HasFlag(argc, argv, "--no-sandbox"));
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zamuro-render"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Loads a page with its scripts and reports what it shows, as JSON lines."));
    parser.addHelpOption();
    const QCommandLineOption renderTime(
        QStringLiteral("render-time"),
        QStringLiteral("At most this many seconds for loading, scrolling and reporting."),
        QStringLiteral("SECONDS"), QStringLiteral("30"));
    parser.addOption(renderTime);
    parser.addOption(QCommandLineOption(
        QStringLiteral("no-sandbox"),
        QStringLiteral("Run the page's scripts without Chromium's sandbox (needed as root).")));
    const QCommandLineOption requestStdin(
        QStringLiteral("request-stdin"),
        QStringLiteral("Read the requests' User-Agent, headers and cookies as JSON from standard "
                       "input (never from the arguments, which any user can read)."));
    parser.addOption(requestStdin);
    const QCommandLineOption loginOption(
        QStringLiteral("login"),
        QStringLiteral("Show the page in a window to sign in; on closing, write the cookies to "
                       "the jar."));
    parser.addOption(loginOption);
    const QCommandLineOption jarOption(QStringLiteral("jar"),
                                       QStringLiteral("The cookie jar of --login."),
                                       QStringLiteral("FILE"));
    parser.addOption(jarOption);
    const QCommandLineOption languageOption(
        QStringLiteral("language"),
        QStringLiteral("The language of --login's window: ja (the default) or en."),
        QStringLiteral("CODE"));
    parser.addOption(languageOption);
    parser.addPositionalArgument(QStringLiteral("URL"), QStringLiteral("An http or https page."));
    parser.process(app);

    const QStringList arguments = parser.positionalArguments();
    bool numberOk = false;
    const double seconds = parser.value(renderTime).toDouble(&numberOk);
    if (arguments.size() != 1 || !numberOk || seconds < 1 || seconds > 3600) {
        std::fprintf(
            stderr,
            "usage: zamuro-render [--render-time SECONDS (1-3600)] [--no-sandbox] "
            "[--request-stdin] URL\n"
            "       zamuro-render --login --jar FILE [--language ja|en] [--no-sandbox] URL\n");
        return 64;
    }
    const QUrl address(arguments.first(), QUrl::StrictMode);
    // Only web pages: a file: or other address would let whoever chose the
    // address read this machine's files through the report.
    if (!address.isValid() || address.host().isEmpty() ||
        (address.scheme() != u"http" && address.scheme() != u"https")) {
        std::fprintf(stderr, "zamuro-render: not an http or https address: %s\n",
                     qPrintable(arguments.first()));
        return 64;
    }

    if (login) {
        if (!parser.isSet(jarOption)) {
            std::fprintf(stderr, "zamuro-render: --login needs --jar FILE\n");
            return 64;
        }
        if (!zamuro::render::InstallLoginLanguage(parser.value(languageOption))) {
            std::fprintf(stderr, "zamuro-render: unknown --language (ja or en)\n");
            return 64;
        }
        return RunLogin(app, address, parser.value(jarOption));
    }
    zamuro::render::RequestSettings request;
    if (parser.isSet(requestStdin)) {
        QFile input;
        if (input.open(stdin, QIODevice::ReadOnly)) {
            request = zamuro::render::ReadRequestSettings(input.readAll());
        }
    }
    zamuro::render::PageRenderer renderer(std::chrono::milliseconds(qint64(seconds * 1000)),
                                          stdout);
    QObject::connect(&renderer, &zamuro::render::PageRenderer::Finished, &app, [](int code) {
        std::fflush(stdout);
        // The report is out and nothing was stored: ending here spares the
        // engine's slow tear-down; its helper processes end when their pipe
        // to this one closes.
        _exit(code);
    });
    renderer.SetRequest(request);
    renderer.Start(address);
    return app.exec();
}
