#pragma once

#include <QLibrary>
#include <QString>
#include <initializer_list>
#include <memory>
#include <utility>

namespace zamuro {

// Loads one of the program's own modules (lib/zamuro/modules/NAME as
// installed, else this build tree's): libraries that only some runs need
// and that would cost every start to link. Each of `symbols` (a name and
// where its function goes) is resolved. Null, with every function null and
// `problem` set, when the module is not there, does not load, or lacks one.
using ModuleSymbol = std::pair<const char*, QFunctionPointer*>;
std::shared_ptr<QLibrary> LoadPrivateModule(const QString& fileName,
                                            std::initializer_list<ModuleSymbol> symbols,
                                            QString* problem);

}  // namespace zamuro
