#pragma once

#include <QString>
#include <span>

#include "option_table.h"

namespace zamuro::cli {

// A command's prose: its usage lines, what it does, and what follows its
// options (exit statuses). Its options come from the option table.
struct CommandText {
    CommandSet command;
    const char* name;
    const char* usages[4];
    const char* description;
    const char* epilogue;  // paragraphs separated by "\n"
};
std::span<const CommandText> Commands();

// "-j, --jobs N", "--follow, --no-follow", "--existing replace|skip|...".
QString OptionSynopsis(const Option& option);
// The help line with the limits and the default after it.
QString OptionHelpLine(const Option& option);

}  // namespace zamuro::cli
