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
// 128 plus the signal's number, as a shell reports a program the signal ended.
inline constexpr int kExitHangUp = 129;
inline constexpr int kExitOutputClosed = 141;

// Writes text as UTF-8, whatever the locale says. A write that finds the
// reader of the stream gone (EPIPE) is noted for OutputClosed().
void Write(std::FILE* stream, const QString& text);
void WriteLine(std::FILE* stream, const QString& text);
// fflush, noting a reader gone as Write does; false when the flush failed.
bool Flush(std::FILE* stream);

// True once standard output or standard error has lost its reader: a write
// failed with EPIPE, or (where the system tells) the pipe's reading end is
// closed. SIGPIPE must be ignored for a write to fail rather than end the
// program.
bool OutputClosed();

// One line on standard error, "zamuro-cli: <message>"; returns kExitUsage.
int UsageError(const QString& message);

// Options of one command: those that take a value ("--keyword K" or
// "--keyword=K") and flags that take none.
struct ValueOption {
    QString name;
    QString* value;
    bool* given = nullptr;       // set when the option appears, even with an empty value
    QStringList* all = nullptr;  // every value in order, for an option that may repeat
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
