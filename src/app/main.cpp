// zamuro: the harvester's window program.
#include <QApplication>
#include <QIcon>
#include <QSettings>
#include <QStringList>
#include <cstdio>
#include <memory>

#include "desktop_names.h"
#include "form1.h"
#include "memory_tuning.h"
#include "settings_store.h"
#include "start_arguments.h"
#include "termination_signals.h"
#include "window_language.h"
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

    zamuro::KeepFreedMemoryForTransfers();
    QApplication app(argc, argv);
    QApplication::setOrganizationName(zamuro::kSettingsOrganization);
    QApplication::setApplicationName(zamuro::kSettingsApplication);
    QApplication::setApplicationVersion(QString::fromLatin1(zamuro::kVersion));
    QApplication::setDesktopFileName(zamuro::ui::kDesktopFileName);

    // Qt has taken its own options (-platform, ...); what is left is ours.
    const auto start = zamuro::ui::StartArguments::Parse(QApplication::arguments());
    const std::unique_ptr<QSettings> stored = zamuro::OpenUserSettings();
    QSettings& settings = *stored;
    switch (start.action) {
        case zamuro::ui::StartArguments::Action::Refuse:
            std::fputs(start.message.toLocal8Bit().constData(), stderr);
            return 2;
        case zamuro::ui::StartArguments::Action::ResetSettings:
            zamuro::SettingsStore(settings).Clear();
            settings.sync();
            if (settings.status() != QSettings::NoError) {
                std::fprintf(stderr, "zamuro: could not forget the settings in %s.\n",
                             settings.fileName().toLocal8Bit().constData());
                return 1;
            }
            std::printf("zamuro: settings forgotten (%s).\n",
                        settings.fileName().toLocal8Bit().constData());
            return 0;
        case zamuro::ui::StartArguments::Action::Start:
            break;
    }

    // Before any window: each takes its texts as it is made.
    const zamuro::WindowLanguage language =
        start.language.value_or(zamuro::SettingsStore(settings).Read(zamuro::setting::kLanguage));
    if (!zamuro::ui::InstallWindowLanguage(language)) {
        std::fputs("zamuro: the English texts could not be loaded; the window stays Japanese.\n",
                   stderr);
    }

    zamuro::ui::Form1 form({}, nullptr, &settings);
    form.setDataFolder(zamuro::UserDataFolder());
    QApplication::setWindowIcon(form.windowIcon());
    // Shown after the title window, in place of an empty box.
    form.addressBox->setText(start.address);
    form.show();
    // From here on a harvest may run: the session ending (SIGTERM, SIGHUP)
    // closes the window as its close button would, which cancels the harvest
    // and leaves no temporary file. Before, the default (ending at once) is fine.
    const zamuro::ui::TerminationSignals terminationSignals(form);
    return QApplication::exec();
}
