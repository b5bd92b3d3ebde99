/*
 * Reads a folder's entry names once into a set, decoding each from the platform's native file-name
 * encoding; NamesStartingWith scans that set linearly.
 */
#include "folder_listing.h"

#include <QFile>
#include <filesystem>
#include <system_error>

namespace zamuro {

namespace fs = std::filesystem;

FolderListing::FolderListing(const QString& folder) {
    std::error_code ec;
#ifdef _WIN32
    fs::directory_iterator it(fs::path(folder.toStdWString()), ec);
#else
    fs::directory_iterator it(fs::path(QFile::encodeName(folder).toStdString()), ec);
#endif
    // Any other open error leaves known_ false, so MayHold answers true for every name.
    if (ec) {
        // Not made yet: nothing in it, so nothing to look for.
        known_ = ec == std::errc::no_such_file_or_directory;
        return;
    }
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        // An error partway through drops the names gathered so far and leaves known_ false, so a
        // half-read listing is never taken as complete.
        if (ec) {
            names_.clear();
            return;
        }
#ifdef _WIN32
        names_.insert(QString::fromStdWString(it->path().filename().wstring()));
#else
        names_.insert(QFile::decodeName(it->path().filename().c_str()));
#endif
    }
    known_ = true;
}

QStringList FolderListing::NamesStartingWith(QStringView prefix) const {
    QStringList found;
    for (const QString& name : names_) {
        if (name.startsWith(prefix)) {
            found.append(name);
        }
    }
    return found;
}

}  // namespace zamuro
