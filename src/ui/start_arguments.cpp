#include "start_arguments.h"

#include <QUrl>

#include "window_language.h"

namespace zamuro::ui {

namespace {

const QString kUsage = QStringLiteral(
    "The window program takes one web address (http:// or https://) to put in its address "
    "box, or --reset-settings to forget its remembered settings; --language en or ja chooses "
    "the windows' language for one run.\n"
    "To harvest from the terminal use zamuro-cli (see 'zamuro-cli --help').\n");

StartArguments Refused(const QString& why) {
    return {
        StartArguments::Action::Refuse, {}, QStringLiteral("zamuro: %1\n").arg(why) + kUsage, {}};
}

}  // namespace

StartArguments StartArguments::Parse(const QStringList& arguments) {
    QStringList given = arguments.mid(1);
    // --language CODE or --language=CODE, anywhere.
    std::optional<WindowLanguage> language;
    for (qsizetype i = 0; i < given.size(); ++i) {
        QString code;
        if (given[i] == QLatin1StringView("--language")) {
            if (i + 1 == given.size()) {
                return Refused(QStringLiteral("--language needs en or ja."));
            }
            code = given.takeAt(i + 1);
        } else if (given[i].startsWith(QLatin1StringView("--language="))) {
            code = given[i].mid(11);
        } else {
            continue;
        }
        given.removeAt(i);
        language = LanguageFromCode(code);
        if (!language) {
            return Refused(QStringLiteral("unknown language '%1' (en or ja).").arg(code));
        }
        break;
    }
    StartArguments parsed = ParseRest(given);
    parsed.language = language;
    return parsed;
}

StartArguments StartArguments::ParseRest(const QStringList& given) {
    if (given.isEmpty()) {
        return {};
    }
    if (given.size() > 1) {
        return Refused(QStringLiteral("too many arguments."));
    }
    const QString& argument = given.first();
    if (argument == QLatin1StringView("--reset-settings")) {
        return {Action::ResetSettings, {}, {}, {}};
    }
    // Strict parsing: a desktop passes %U already encoded; anything with
    // blanks or other stray characters is not an address.
    const QUrl url(argument, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() &&
        (scheme == QLatin1StringView("http") || scheme == QLatin1StringView("https")) &&
        !url.host().isEmpty()) {
        return {Action::Start, argument, {}, {}};
    }
    return Refused(QStringLiteral("unexpected argument '%1'.").arg(argument));
}

}  // namespace zamuro::ui
