#pragma once

#include <QString>
#include <QStringList>
#include <cstdio>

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

// Takes the value of an option such as "--keyword K" or "--keyword=K" at args[i];
// advances i past it. Returns false when args[i] is not that option.
// Throws std::invalid_argument when the option has no value.
bool TakeOption(const QStringList& args, qsizetype& i, const QString& name, QString& value);

}  // namespace zamuro::cli
