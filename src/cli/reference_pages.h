#pragma once

#include <QString>

// The man pages and shell completions, made from the option table (and the
// README's prose for what is not an option) when the program is built.
namespace zamuro::cli {

QString CliManPage(const QString& version, const QString& readme);
QString WindowManPage(const QString& version, const QString& readme);
QString BashCompletion();
QString ZshCompletion();
QString FishCompletion();

}  // namespace zamuro::cli
