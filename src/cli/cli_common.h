#pragma once

#include <QString>
#include <QStringList>
#include <cstdio>
#include <initializer_list>

namespace zamuro::cli {

// Exit statuses shared by the commands.
inline constexpr int kExitOk = 0;
inline constexpr int kExitSomeFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitInterrupted = 130;

// Writes text as UTF-8, whatever the locale says.
void Write(std::FILE* stream, const QString& text);
void WriteLine(std::FILE* stream, const QString& text);

// One line on standard error, "zamuro-cli: <message>"; returns kExitUsage.
int UsageError(const QString& message);

// Options of one command: those that take a value ("--keyword K" or
// "--keyword=K") and flags that take none.
struct ValueOption {
    QString name;
    QString* value;
    bool* given = nullptr;  // set when the option appears, even with an empty value
};
struct FlagOption {
    QStringList names;
    bool* set;
};

struct ParsedArguments {
    QStringList positional;  // every other argument, in order ("-" among them)
    QString error;           // empty when the arguments were fine
};

// Sorts `args` into the options and the positional arguments of `command`.
ParsedArguments ParseArguments(const QStringList& args, const QString& command,
                               std::initializer_list<ValueOption> values,
                               std::initializer_list<FlagOption> flags = {});

}  // namespace zamuro::cli
