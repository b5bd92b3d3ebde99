#pragma once

#include <QString>
#include <set>

namespace zamuro {

// Why a file the archive lists is left out, as the window and the terminal say it.
inline const QString kArchivedReason = QStringLiteral("取得済み");

// The addresses stored by earlier runs, one per line in a file that any
// number of runs may share: each address is added with one write to a file
// opened for appending, so lines of concurrent runs never interleave.
class DownloadArchive {
public:
    // Reads what the file holds now (none when it does not exist yet).
    // Throws RetrievalError when the file cannot be read or opened for adding.
    explicit DownloadArchive(QString path);
    ~DownloadArchive();
    DownloadArchive(const DownloadArchive&) = delete;
    DownloadArchive& operator=(const DownloadArchive&) = delete;

    bool Contains(const QString& address) const;
    // Adds the address, at once, to the file; false when it could not be written.
    bool Add(const QString& address);

    const QString& path() const { return path_; }

private:
    QString path_;
    std::set<QString> known_;
    int fd_ = -1;
};

}  // namespace zamuro
