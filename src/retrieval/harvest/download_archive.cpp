/*
 * Keeps the set of addresses listed in an archive file and appends new ones to it. The constructor
 * opens a raw descriptor for appending, then reads the existing lines into known_. Add checks and
 * updates known_ before writing one line through that descriptor, which the destructor closes.
 */
#include "download_archive.h"

#include <QFile>
#include <QFileInfo>
#include <utility>

#include "retrieval_error.h"

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace zamuro {

namespace {

int OpenForAppending(const QString& path) {
#ifdef Q_OS_WIN
    return ::_wopen(reinterpret_cast<const wchar_t*>(path.utf16()),
                    _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY, 0644);
#else
    return ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC,
                  0644);
#endif
}

}  // namespace

DownloadArchive::DownloadArchive(QString path) : path_(std::move(path)) {
    // Opening for appending first creates a missing file, so the read below finds an empty file
    // instead of failing.
    fd_ = OpenForAppending(path_);
    if (fd_ < 0) {
        throw RetrievalError(RetrievalError::Kind::Storage, path_,
                             QStringLiteral("cannot open the archive file"));
    }
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly)) {
        throw RetrievalError(RetrievalError::Kind::Storage, path_,
                             QStringLiteral("cannot read the archive file: ") + file.errorString());
    }
    while (!file.atEnd()) {
        // Surrounding blanks are trimmed and empty lines are skipped; repeated lines collapse into
        // one entry of the set.
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (!line.isEmpty()) {
            known_.insert(line);
        }
    }
}

DownloadArchive::~DownloadArchive() {
    if (fd_ >= 0) {
#ifdef Q_OS_WIN
        ::_close(fd_);
#else
        ::close(fd_);
#endif
    }
}

bool DownloadArchive::Contains(const QString& address) const {
    return known_.contains(address);
}

bool DownloadArchive::Add(const QString& address) {
    // An address with a line break would break the file into two lines.
    if (address.isEmpty() || address.contains(u'\n') || address.contains(u'\r')) {
        return false;
    }
    // From here the address counts as known even if the write below fails; an address already
    // known writes nothing, so this object never writes it twice.
    if (!known_.insert(address).second) {
        return true;
    }
    const QByteArray line = address.toUtf8() + '\n';
    // One write of the whole line: with O_APPEND the system puts it at the
    // end in one piece, whatever other runs write meanwhile.
#ifdef Q_OS_WIN
    return ::_write(fd_, line.constData(), unsigned(line.size())) == line.size();
#else
    ssize_t written = -1;
    // A write cut short by a signal before anything was written is tried again; a short write
    // makes Add return false.
    do {
        written = ::write(fd_, line.constData(), size_t(line.size()));
    } while (written < 0 && errno == EINTR);
    return written == line.size();
#endif
}

}  // namespace zamuro
