#pragma once

#include <QString>
#include <optional>

#include "settings_schema.h"

namespace zamuro::ui {

// The language the windows speak: the texts are written in Japanese, so
// English alone needs a translation. System follows the desktop's language:
// Japanese for a Japanese desktop, English for any other.
WindowLanguage ResolvedLanguage(WindowLanguage language);

// Installs the windows' translation for `language` into the application
// (before any window is made); false when English was asked for and its
// translation could not be loaded.
bool InstallWindowLanguage(WindowLanguage language);

// The language of the translation installed last: Japanese or English.
WindowLanguage InstalledLanguage();

// "en" or "ja" as given to --language; nothing for any other text.
std::optional<WindowLanguage> LanguageFromCode(const QString& code);

}  // namespace zamuro::ui
