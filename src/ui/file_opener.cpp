#include "file_opener.h"

#include <QDesktopServices>
#include <QUrl>

namespace zamuro::ui {

bool DesktopFileOpener::Open(const QString& path) {
    // A file URL: the path is never read as a command or as an address.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

}  // namespace zamuro::ui
