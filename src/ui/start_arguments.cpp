#include "start_arguments.h"

#include <QUrl>

namespace zamuro::ui {

namespace {

const QString kUsage = QStringLiteral(
    "The window program takes one web address (http:// or https://) to put in its address "
    "box, or --reset-settings to forget its remembered settings.\n"
    "To harvest from the terminal use zamuro-cli (see 'zamuro-cli --help').\n");

StartArguments Refused(const QString& why) {
    return {StartArguments::Action::Refuse, {}, QStringLiteral("zamuro: %1\n").arg(why) + kUsage};
}

}  // namespace

StartArguments StartArguments::Parse(const QStringList& arguments) {
    const QStringList given = arguments.mid(1);
    if (given.isEmpty()) {
        return {};
    }
    if (given.size() > 1) {
        return Refused(QStringLiteral("too many arguments."));
    }
    const QString& argument = given.first();
    if (argument == QLatin1StringView("--reset-settings")) {
        return {Action::ResetSettings, {}, {}};
    }
    // Strict parsing: a desktop passes %U already encoded; anything with
    // blanks or other stray characters is not an address.
    const QUrl url(argument, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() &&
        (scheme == QLatin1StringView("http") || scheme == QLatin1StringView("https")) &&
        !url.host().isEmpty()) {
        return {Action::Start, argument, {}};
    }
    return Refused(QStringLiteral("unexpected argument '%1'.").arg(argument));
}

}  // namespace zamuro::ui
