#include "private_module.h"

#include <QDir>
#include <QFileInfo>

namespace zamuro {

std::shared_ptr<QLibrary> LoadPrivateModule(const QString& fileName, QString* problem) {
    // Beside the installed programs (in the library folder they name),
    // else where this build tree made it.
    QStringList folders;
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

}  // namespace zamuro
