// zamuro: the harvester's window program.
#include <QApplication>
#include <QIcon>
#include <QStringList>
#include <cstdio>

#include "form1.h"
#include "termination_signals.h"
#include "zamuro_version.h"

namespace {

// Without a display Qt would abort with a platform plugin error; say plainly
// what is missing and where the same work can be done without a window.
bool HasDisplay() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS) && !defined(Q_OS_ANDROID)
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ||
           !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#else
    return true;
#endif
}

}  // namespace

int main(int argc, char* argv[]) {
    if (!HasDisplay()) {
        std::fputs(
            "zamuro: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is "
            "set).\n"
            "Start it from a desktop session, or harvest from the terminal with zamuro-cli "
            "(see 'zamuro-cli --help').\n",
            stderr);
        return 1;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zamuro"));
    QApplication::setApplicationVersion(QString::fromLatin1(zamuro::kVersion));
    QApplication::setDesktopFileName(QStringLiteral("zamuro"));

    // Qt has taken its own options (-platform, ...); anything left is not ours.
    if (QApplication::arguments().size() > 1) {
        std::fputs(
            "zamuro: the window program takes no arguments.\n"
            "To harvest from the terminal use zamuro-cli (see 'zamuro-cli --help').\n",
            stderr);
        return 2;
    }

    zamuro::ui::Form1 form;
    QApplication::setWindowIcon(form.windowIcon());
    form.show();
    // From here on a harvest may run: the session ending (SIGTERM, SIGHUP)
    // closes the window as its close button would, which cancels the harvest
    // and leaves no temporary file. Before, the default (ending at once) is fine.
    const zamuro::ui::TerminationSignals terminationSignals(form);
    return QApplication::exec();
}
