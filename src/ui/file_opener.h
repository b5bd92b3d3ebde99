#pragma once

#include <QString>

namespace zamuro::ui {

// Opens a stored file with the desktop's default program for its type.
class FileOpener {
public:
    virtual ~FileOpener() = default;
    // False when the desktop could not start a program for it.
    virtual bool Open(const QString& path) = 0;
};

// Through QDesktopServices (xdg-open and the portal on Linux).
class DesktopFileOpener : public FileOpener {
public:
    bool Open(const QString& path) override;
};

}  // namespace zamuro::ui
