#pragma once

#include <QString>
#include <QtGlobal>

namespace zamuro {

// A byte count as people read it: "32 MiB", "1.5 KiB", "200 bytes".
QString ByteSizeText(qint64 bytes);

}  // namespace zamuro
