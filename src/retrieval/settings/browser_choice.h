#pragma once

// Which browser's cookies a run uses, as the settings, the command line and
// the settings window write it: "BROWSER[:PROFILE]".
#include <QString>
#include <optional>

namespace zamuro {

enum class Browser { Firefox, Chromium, Chrome };

// "BROWSER[:PROFILE]" read: the browser, and the profile folder (empty:
// the default one).
struct BrowserChoice {
    Browser browser = Browser::Firefox;
    QString profile;
};

// The choice, or nothing when the browser is not firefox, chromium or
// chrome (any letter case).
std::optional<BrowserChoice> ParseBrowserChoice(const QString& text);

}  // namespace zamuro
