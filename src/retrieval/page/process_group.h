#pragma once

#include <QtGlobal>

namespace zamuro {

// The resident memory of every process in the process group `group`, in
// bytes, as /proc tells it (0 where there is no /proc).
qint64 ProcessGroupResidentBytes(qint64 group);

// True while any process of the group is left (a zombie counts as gone).
bool ProcessGroupAlive(qint64 group);

}  // namespace zamuro
