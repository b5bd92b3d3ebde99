#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtGlobal>
#include <functional>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "byte_size.h"
#include "harvest_settings.h"

class QSettings;

namespace zamuro {

// The form of an option's value, which decides how it is typed on the
// command line, kept in the settings file and edited in the window.
enum class OptionKind {
    Flag,      // yes or no: --name and its opposite --no-name
    Number,    // a whole number within limits
    Seconds,   // seconds with up to three decimals, held in milliseconds
    Size,      // bytes, typed as 200K, 5M or 1048576; 0: none
    PageSize,  // bytes, typed as a size; kept in the file as whole MiB
    Text,      // one text, checked by its rule
    Lines,     // texts, each checked by the rule; the option may repeat
    Choice,    // one of a few names
    Types,     // classic, media or a list of extensions
};

// What a text must be to reach a run. The settings file, the settings
// window and the command line all check with these.
enum class TextRule {
    Any,
    OneLine,         // sent as one header value: no line break or NUL
    HeaderLine,      // "Name: value" with a token name
    FolderTemplate,  // the fields {host}, {page}, {date} and folders between "/"
    Pattern,         // a regular expression that compiles
    ReadableFile,    // a file that can be read now (stored as absolute)
    OutputFile,      // a file that may be written (stored as absolute)
    Folder,          // a folder (stored as absolute)
    StreamQuality,   // a stream's variant: best, worst or a height (720)
    Browser,         // a browser and its profile, "BROWSER[:PROFILE]"
};

// The window's tabs of settings; None: the window shows no row for it.
enum class SettingsTab { None, Fetch, Connection, Reading, Storing };

// Which zamuro-cli commands take an option.
enum CommandSet : unsigned {
    kNoCommand = 0,
    kScanCommand = 1,
    kHarvestCommand = 2,
    kBothCommands = kScanCommand | kHarvestCommand,
};

using OptionValue = std::variant<bool, qint64, QString, QStringList>;

// One option, declared once: what the settings file, the command line, its
// help, the man page, the shell completions and the settings window's rows
// are made from.
struct Option {
    OptionKind kind = OptionKind::Flag;
    // In the settings file; empty: not kept there.
    QString key;
    // On the command line without the dashes; empty: not there. A flag
    // "no-X" has the opposite "X", any other flag "X" has "no-X".
    QString name;
    QChar shortName;
    unsigned commands = kNoCommand;
    // What the help calls the value ("N", "SIZE", "FILE").
    QString valueName;
    QString help;
    // The window's row: its label and tab; an empty label: the window's own
    // row (written by hand, named by objectName).
    QString label;
    SettingsTab tab = SettingsTab::None;
    // The row's control's object name, for tests and screen readers' tools,
    // and the control's grey hint and tool tip.
    QString objectName;
    QString placeholder;
    QString toolTip;
    // Number, Seconds (milliseconds) and PageSize (MiB) limits.
    qint64 minimum = 0;
    qint64 maximum = 0;
    // Text and Lines: the longest text, and the most lines.
    qsizetype maxLength = 0;
    int maxCount = 0;
    TextRule rule = TextRule::Any;
    // Choice: the names read, the first of each value being the one written.
    QStringList choices;
    std::vector<qint64> choiceValues;  // the value of each name, as a number
    // The value when nothing says otherwise.
    OptionValue defaultValue;
    // Where the value lives in the settings; without them the command
    // itself reads the option.
    std::function<OptionValue(const HarvestSettings&)> get;
    std::function<void(HarvestSettings&, const OptionValue&)> set;

    bool onCommandLine() const { return !name.isEmpty(); }
    bool inFile() const { return !key.isEmpty(); }
    bool takesValue() const { return kind != OptionKind::Flag; }
    // "--jobs", and the opposite of a flag ("--no-follow", "--referer").
    QString longName() const { return QStringLiteral("--") + name; }
    QString oppositeName() const;

    // The value typed on the command line (or in a window's text box), or
    // the reason it is refused, in English ("takes a number from 1 to 32").
    std::optional<OptionValue> FromText(const QString& text, QString& why) const;
    // Every value of a repeated option (Lines), each checked.
    std::optional<OptionValue> FromTexts(const QStringList& texts, QString& why) const;
    // The value as typed, for help texts and man pages; empty for none.
    QString ToText(const OptionValue& value) const;
    // "(1 to 32, default 6)": what the help says after the text.
    QString LimitsText() const;

    // The value kept under `key`, or nothing when it is missing or damaged.
    std::optional<OptionValue> Read(const QSettings& file) const;
    void Write(QSettings& file, const OptionValue& value) const;
};

// Every option, in the order of the help and the window's rows.
std::span<const Option> Options();
// The option named on the command line ("jobs", "no-follow" and "j" too),
// or the one of settings file `key`; nullptr when there is none.
const Option* FindOption(const QString& name);
const Option* FindOptionByKey(const QString& key);

// The one check of each text rule; the reason in English, empty when fine.
QString CheckText(TextRule rule, const QString& text);

}  // namespace zamuro
