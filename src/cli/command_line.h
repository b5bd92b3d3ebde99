#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

#include "harvest_settings.h"
#include "option_table.h"

namespace zamuro::cli {

// One command's arguments, read by Qt's parser from the option table: the
// options given (in order, for "the last one wins"), their values, and the
// arguments that are not options.
class CommandLine {
public:
    // `command` is kScanCommand or kHarvestCommand; `commandName` starts
    // every message ("harvest: unknown option --jbos (did you mean --jobs?)").
    static CommandLine Parse(const QStringList& args, CommandSet command,
                             const QString& commandName);

    // The usage error, empty when the arguments were fine.
    const QString& error() const { return error_; }
    bool helpAsked() const { return help_; }
    const QStringList& positional() const { return positional_; }

    // Whether an option was given at all (either of a flag's two names).
    bool given(const QString& name) const;
    // A flag's value: the last of its two names given; `otherwise` if neither.
    bool flag(const QString& name, bool otherwise = false) const;
    // An option's last value, or every value of a repeated one.
    QString value(const QString& name) const;
    QStringList values(const QString& name) const;

    // Checks every option given and sets those that live in the settings;
    // the usage error, or empty. Options the command reads itself are
    // checked by their rule too.
    QString ApplyTo(HarvestSettings& settings) const;

private:
    QString Fail(const QString& message) const;

    QString commandName_;
    CommandSet command_ = kNoCommand;
    QString error_;
    bool help_ = false;
    QStringList positional_;
    // Each option given, by its table name, and whether it was the opposite.
    std::vector<std::pair<const Option*, bool>> order_;
    std::vector<std::pair<const Option*, QStringList>> values_;
};

// The usage of one command, made from the table, for --help.
QString CommandHelp(CommandSet command);
// The usage of the whole program: its commands and each command's options.
QString ProgramHelp();
// The known option nearest to `unknown`, as "--name", or empty.
QString NearestOption(const QString& unknown, CommandSet command);

}  // namespace zamuro::cli
