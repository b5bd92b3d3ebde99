#pragma once

#include <QString>
#include <optional>

namespace zamuro {

// The status text of a transfer state: codes 0 to 12 give their text (0 the
// empty text); any other code gives nothing, so the status line keeps its text.
std::optional<QString> StateText(qint16 state);

}  // namespace zamuro
