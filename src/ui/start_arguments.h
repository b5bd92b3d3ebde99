#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "settings_schema.h"

namespace zamuro::ui {

// What the window program was asked for on its command line (after Qt has
// taken its own options).
struct StartArguments {
    enum class Action {
        Start,          // open the window, with `address` in TURL when given
        ResetSettings,  // forget the remembered settings and choices
        Refuse,         // print `message` and end with status 2
    };
    Action action = Action::Start;
    QString address;
    QString message;
    // --language en|ja: the windows' language for this run only.
    std::optional<WindowLanguage> language;

    // `arguments` as QCoreApplication::arguments() gives them, program first.
    static StartArguments Parse(const QStringList& arguments);

private:
    // What follows the program, --language taken out.
    static StartArguments ParseRest(const QStringList& given);
};

}  // namespace zamuro::ui
