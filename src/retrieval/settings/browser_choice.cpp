/*
 * Splits the text at its first colon and matches the trimmed, lower-cased name. Everything after
 * the colon is kept untrimmed as the profile, so "Chrome:work" gives Chrome with profile "work".
 */
#include "browser_choice.h"

namespace zamuro {

std::optional<BrowserChoice> ParseBrowserChoice(const QString& text) {
    const qsizetype colon = text.indexOf(u':');
    const QString name = (colon < 0 ? text : text.left(colon)).trimmed().toLower();
    BrowserChoice choice;
    if (name == u"firefox") {
        choice.browser = Browser::Firefox;
    } else if (name == u"chromium") {
        choice.browser = Browser::Chromium;
    } else if (name == u"chrome") {
        choice.browser = Browser::Chrome;
    } else {
        return std::nullopt;
    }
    if (colon >= 0) {
        choice.profile = text.mid(colon + 1);
    }
    return choice;
}

}  // namespace zamuro
