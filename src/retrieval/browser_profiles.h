#pragma once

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

// The profile folder to read: the one given, else the default profile:
// Firefox's from profiles.ini (the profile marked Default=1, else the
// install's default), Chromium's and Chrome's "Default" under the user's
// configuration folder. Empty when there is none.
QString ProfileFolder(const BrowserChoice& choice);

// The name a keyring knows the browser by ("chrome", "chromium").
QString KeyringApplication(Browser browser);

}  // namespace zamuro
