#pragma once

#include <QString>
#include <QStringView>

#include "file_filters.h"

namespace zamuro::cli {

// The characters a stored name would have sanitised (NeedsSanitizing in
// local_names.h) written as escapes (\x7f, \u202e) for printing to a
// terminal; every other character stays as it is.
QString EscapeForTerminal(QStringView text);

// Why the filters left a file out, in the options' words ("not in --accept
// jpg,png", "matches --reject *thumb*").
QString FilterRefusalText(const FilterRefusal& refusal);

}  // namespace zamuro::cli
