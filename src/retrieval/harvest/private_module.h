#pragma once

#include <QLibrary>
#include <QString>
#include <memory>

namespace zamuro {

// Loads one of the program's own modules (lib/zamuro/modules/NAME as
// installed, else this build tree's): libraries that only some runs need
// and that would cost every start to link. Null with `problem` set when it
// is not there or does not load.
std::shared_ptr<QLibrary> LoadPrivateModule(const QString& fileName, QString* problem);

}  // namespace zamuro
