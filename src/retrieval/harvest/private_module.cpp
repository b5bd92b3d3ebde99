/*
 * Finds a module file in a fixed list of folders, loads it with QLibrary and resolves the symbols
 * asked for, all or none. Load picks and loads the file. LoadPrivateModule resolves the symbols
 * and turns any miss into a null library, with every function pointer cleared and a reason in
 * problem.
 */
#include "private_module.h"

#include <QDir>
#include <QFileInfo>

namespace zamuro {

namespace {

std::shared_ptr<QLibrary> Load(const QString& fileName, QString* problem) {
    // Beside the installed programs (in the library folder they name),
    // else where this build tree made it.
    QStringList folders;
    // The running program's folder, read through the /proc/self/exe link. When it cannot be
    // resolved it is empty, and only the build folder is tried.
    const QString programs = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    if (!programs.isEmpty()) {
        folders << QDir(programs).filePath(QStringLiteral(ZAMURO_MODULES_FROM_BINDIR));
    }
    folders << QStringLiteral(ZAMURO_MODULES_BUILD_DIR);
    problem->clear();
    for (const QString& folder : folders) {
        const QString path = QDir(folder).filePath(fileName);
        if (!QFileInfo(path).isFile()) {
            continue;
        }
        auto library = std::make_shared<QLibrary>(path);
        if (library->load()) {
            return library;
        }
        *problem = library->errorString();
    }
    if (problem->isEmpty()) {
        *problem = fileName + QStringLiteral(" was not found");
    }
    return nullptr;
}

}  // namespace

std::shared_ptr<QLibrary> LoadPrivateModule(const QString& fileName,
                                            std::initializer_list<ModuleSymbol> symbols,
                                            QString* problem) {
    std::shared_ptr<QLibrary> library = Load(fileName, problem);
    bool whole = library != nullptr;
    for (const auto& [name, function] : symbols) {
        *function = whole ? library->resolve(name) : nullptr;
        whole = whole && *function != nullptr;
    }
    // When the load itself failed, problem already holds Load's reason and is kept as it is.
    if (library && !whole) {
        *problem = library->errorString();
        for (const auto& [name, function] : symbols) {
            *function = nullptr;
        }
        return nullptr;
    }
    return library;
}

}  // namespace zamuro
