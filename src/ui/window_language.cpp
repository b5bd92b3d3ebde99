#include "window_language.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>
#include <memory>

namespace zamuro::ui {

WindowLanguage ResolvedLanguage(WindowLanguage language) {
    if (language != WindowLanguage::System) {
        return language;
    }
    return QLocale::system().language() == QLocale::Japanese ? WindowLanguage::Japanese
                                                             : WindowLanguage::English;
}

namespace {

WindowLanguage installedLanguage = WindowLanguage::Japanese;

}  // namespace

WindowLanguage InstalledLanguage() {
    return installedLanguage;
}

bool InstallWindowLanguage(WindowLanguage language) {
    static QTranslator* installed = nullptr;
    if (installed != nullptr) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
        installed = nullptr;
    }
    installedLanguage = WindowLanguage::Japanese;
    if (ResolvedLanguage(language) == WindowLanguage::Japanese) {
        return true;
    }
    // Built from resources/translations/zamuro_en.ts into the program.
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral(":/i18n/zamuro_en.qm"))) {
        return false;
    }
    installed = translator.release();
    QCoreApplication::installTranslator(installed);
    installedLanguage = WindowLanguage::English;
    return true;
}

std::optional<WindowLanguage> LanguageFromCode(const QString& code) {
    for (const EnumName<WindowLanguage>& each : setting::kLanguageNames) {
        if (each.value != WindowLanguage::System && code == QLatin1StringView(each.name)) {
            return each.value;
        }
    }
    return std::nullopt;
}

}  // namespace zamuro::ui
