#include "part_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "local_names.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/utime.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zamuro {

namespace {

namespace fs = std::filesystem;
using Kind = RetrievalError::Kind;

fs::path FsPath(const QString& path) {
#ifdef _WIN32
    return fs::path(path.toStdWString());
#else
    return fs::path(QFile::encodeName(path).toStdString());
#endif
}

// The reason a system error code gives a storage failure.
RetrievalError::Reason StorageReason(int error) {
    switch (error) {
        case ENOSPC:
#ifdef EDQUOT
        case EDQUOT:
#endif
            return RetrievalError::Reason::DiskFull;
        case EACCES:
        case EPERM:
        case EROFS:
            return RetrievalError::Reason::NoPermission;
        case ENAMETOOLONG:
        case EILSEQ:
            return RetrievalError::Reason::NameRefused;
        default:
            return RetrievalError::Reason::Other;
    }
}

QString ErrorText(int error) {
    return QString::fromLocal8Bit(std::generic_category().message(error));
}

// True when none of the permission bits lets anyone write: the user made
// the file read-only. Checked on the mode bits, since root may write anyway.
bool IsReadOnly(const fs::file_status& status) {
    constexpr fs::perms kWrite =
        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    return status.type() == fs::file_type::regular &&
           (status.permissions() & kWrite) == fs::perms::none;
}

// Refuses a target name that holds something other than a regular file or a
// symbolic link (which the rename replaces, never follows), and a read-only
// file, which is never replaced.
void CheckTarget(const fs::path& target, const QString& targetPath) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(target, ec);
    // A name not found is reported with an error code too, but is what we want.
    if (ec && status.type() != fs::file_type::not_found) {
        throw RetrievalError(Kind::Storage, StorageReason(ec.value()), targetPath,
                             QString::fromLocal8Bit(ec.message()));
    }
    switch (status.type()) {
        case fs::file_type::not_found:
        case fs::file_type::symlink:
            return;
        case fs::file_type::regular:
            if (IsReadOnly(status)) {
                throw RetrievalError(
                    Kind::Storage, RetrievalError::Reason::NoPermission, targetPath,
                    QStringLiteral("the file already there is read-only, so it is not replaced"));
            }
            return;
        case fs::file_type::directory:
            throw RetrievalError(Kind::Storage, targetPath,
                                 QStringLiteral("a folder of that name is in the way"));
        default:
            throw RetrievalError(Kind::Storage, targetPath,
                                 QStringLiteral("a special file of that name is in the way"));
    }
}

// True when something of that name is in the folder: a file or a link,
// dangling or not (never followed).
bool IsFileThere(const fs::path& target) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(target, ec);
    return status.type() == fs::file_type::regular || status.type() == fs::file_type::symlink;
}

// Moves `from` to `to` unless `to` exists, in one step: 0, or the error
// (EEXIST when the name is taken). Two processes can never both take a name.
int MoveNoReplace(const fs::path& from, const fs::path& to) {
#ifdef _WIN32
    // rename never replaces an existing file here.
    return _wrename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
#else
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP && errno != EOPNOTSUPP) {
        return errno;
    }
#endif
    // A second name for the file fails when the name is taken.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return 0;
    }
    if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP && errno != ENOSYS &&
        errno != EMLINK) {
        return errno;
    }
    // A file system without links: claim the name with an empty file made
    // exclusively, then put the complete file over it.
    const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
        return errno;
    }
    ::close(fd);
    if (::rename(from.c_str(), to.c_str()) != 0) {
        const int error = errno;
        ::unlink(to.c_str());
        return error;
    }
    return 0;
#endif
}

// How many numbered names "keep both" tries before it gives up.
constexpr int kMaxNumberedNames = 9999;

// A new file without a name in `dir` (O_TMPFILE), or -1 where the system
// has none or could not give it a name later: that goes through the file's
// entry under /proc, which is not mounted everywhere.
int OpenUnnamed(const fs::path& dir) {
#if defined(O_TMPFILE) && !defined(_WIN32)
    static const bool canName = ::access("/proc/self/fd", X_OK) == 0;
    return canName ? ::open(dir.c_str(), O_WRONLY | O_TMPFILE | O_CLOEXEC, 0666) : -1;
#else
    Q_UNUSED(dir);
    return -1;
#endif
}

// Gives the unnamed file `fd` the name `to` unless something has it: 0, or
// the error (EEXIST when the name is taken). A link never replaces.
int LinkUnnamed(int fd, const fs::path& to) {
#if defined(O_TMPFILE) && !defined(_WIN32)
    // Straight from the descriptor where the system lets us (Linux 6.10 on,
    // or with CAP_DAC_READ_SEARCH): no walk through /proc. Elsewhere that
    // fails with ENOENT, and the /proc path is used from then on.
    static std::atomic<bool> fromDescriptor = true;
    if (fromDescriptor.load(std::memory_order_relaxed)) {
        if (::linkat(fd, "", AT_FDCWD, to.c_str(), AT_EMPTY_PATH) == 0) {
            return 0;
        }
        if (errno != ENOENT && errno != EPERM && errno != EINVAL) {
            return errno;
        }
        if (errno == ENOENT && ::access(to.parent_path().c_str(), F_OK) != 0) {
            return errno;  // the folder itself is gone
        }
        fromDescriptor.store(false, std::memory_order_relaxed);
    }
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0
                                                                                          : errno;
#else
    Q_UNUSED(fd);
    Q_UNUSED(to);
    return ENOSYS;
#endif
}

// A new file in the download folder that becomes the target only when it is
// complete. Where the system can, it has no name until then (O_TMPFILE):
// nothing is left behind even when the process is killed, and storing it is
// one link rather than a create and a rename. Elsewhere it is a hidden file
// created exclusively (never through an existing name or link) and removed

}  // namespace

// The open file and its system calls.
class PartFile::File {
public:
    static constexpr size_t kBufferBytes = 256 * 1024;

    File(const QString& folder, const QString& targetPath, bool unnamed, bool openLater)
        : targetPath_(targetPath),
          target_(FsPath(targetPath)),
          dir_(FsPath(folder)),
          folder_(folder),
          wantUnnamed_(unnamed) {
        if (!openLater) {
            Open();
        }
        // No buffer yet: a small file never needs the whole of one, and a
        // fresh 256 KiB block for each of thousands of small files costs more
        // in page faults than their transfers.
    }

    // The kept partial of a file of an earlier run, opened to be continued.
    File(const QString& targetPath, const fs::path& kept, qint64 size)
        : targetPath_(targetPath), target_(FsPath(targetPath)), dir_(kept.parent_path()) {
#ifdef _WIN32
        fd_ = _wopen(kept.c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
        if (fd_ < 0 || _lseeki64(fd_, size, SEEK_SET) != size) {
            Fail(QStringLiteral("cannot continue the file"), errno);
        }
#else
        fd_ = ::open(kept.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd_ < 0 || ::lseek(fd_, size, SEEK_SET) != size) {
            Fail(QStringLiteral("cannot continue the file"), errno);
        }
#endif
        path_ = kept;
        keep_ = true;
        written_ = size;
        opened_ = true;
    }

    ~File() {
        if (fd_ >= 0) {
            if (keep_ && !committed_) {
                // What is kept is what a later run continues from.
                try {
                    Flush();
                } catch (const RetrievalError&) {
                    // The record's size is the file's: whatever was written.
                }
            }
            Close(fd_);
        }
        if (!committed_ && !keep_ && !path_.empty()) {
            std::error_code ec;
            fs::remove(path_, ec);
        }
    }

    File(const File&) = delete;
    File& operator=(const File&) = delete;

    qint64 size() const {
        return written_;
    }

    void Truncate() {
        Open();
        buffer_.clear();
#ifdef _WIN32
        const bool ok = _chsize_s(fd_, 0) == 0 && _lseeki64(fd_, 0, SEEK_SET) == 0;
#else
        const bool ok = ::ftruncate(fd_, 0) == 0 && ::lseek(fd_, 0, SEEK_SET) == 0;
#endif
        if (!ok) {
            Fail(QStringLiteral("cannot write"), errno);
        }
        written_ = 0;
    }

    void Write(QByteArrayView bytes) {
        written_ += bytes.size();
        if (buffer_.size() + size_t(bytes.size()) > kBufferBytes) {
            Flush();
        }
        if (size_t(bytes.size()) >= kBufferBytes) {
            WriteAll(bytes.data(), size_t(bytes.size()));
        } else {
            buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
        }
    }

    // Puts the complete file in place of the target, replacing a regular file
    // or a symbolic link of that name, but never a read-only file. No reader
    // ever sees a partial file under the target name. Like other downloaders
    // this does not fsync: forcing each file to the disk made a harvest
    // several times slower than wget or curl, and a download interrupted by
    // a power cut is simply fetched again.
    void Commit() {
        Open();
        Flush();
        ApplyTime();
        if (unnamed_) {
            // Mostly the name is free: the file takes it in one step (a link
            // never replaces anything). A name that is taken is checked and
            // replaced as a named file would replace it.
            const int error = LinkUnnamed(fd_, target_);
            if (error == 0) {
                committed_ = true;
                CloseStored(target_);
                return;
            }
            if (error != EEXIST) {
                Fail(QStringLiteral("cannot store the file"), error);
            }
            CheckTarget(target_, targetPath_);
            NameForRename();
        } else {
            CheckTarget(target_, targetPath_);
        }
        Close();
        std::error_code ec;
        fs::rename(path_, target_, ec);
        if (ec) {
            throw RetrievalError(
                Kind::Storage, StorageReason(ec.value()), targetPath_,
                QStringLiteral("cannot store the file: ") + QString::fromLocal8Bit(ec.message()));
        }
        committed_ = true;
        RemoveRecord();
    }

    void Discard() {
        keep_ = false;
        RemoveRecord();
    }

    void Seek(qint64 position) {
        Open();
        Flush();
#ifdef _WIN32
        const bool ok = _lseeki64(fd_, position, SEEK_SET) == position;
#else
        const bool ok = ::lseek(fd_, position, SEEK_SET) == position;
#endif
        if (!ok) {
            Fail(QStringLiteral("cannot write"), errno);
        }
        written_ = position;
    }

    void Retarget(const QString& targetPath) {
        targetPath_ = targetPath;
        target_ = FsPath(targetPath);
    }

    // Keeps the file under its hidden partial name, with the record of
    // where it comes from, so that a later run can ask for the rest.
    void KeepForLater(const QString& localName, const QString& address,
                      const QByteArray& validator) {
        Open();
        const fs::path kept = dir_ / FsPath(PartFile::KeptName(localName));
        if (path_ != kept) {
            std::error_code ec;
            fs::remove(kept, ec);  // an older partial of that name: this one is newer
            if (unnamed_) {
                if (const int error = LinkUnnamed(fd_, kept); error != 0) {
                    return;  // kept only as long as the run: no worse than before
                }
                unnamed_ = false;
            } else {
                fs::rename(path_, kept, ec);
                if (ec) {
                    return;
                }
            }
            path_ = kept;
        }
        record_ = dir_ / FsPath(PartFile::RecordName(localName));
        QFile record(QFile::decodeName(record_.c_str()));
        if (record.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            record.write(address.toUtf8() + '\n' + validator + '\n');
        }
        keep_ = true;
    }

    void setRecord(const fs::path& record) {
        record_ = record;
    }

    void setModificationTime(qint64 seconds) {
        time_ = seconds;
    }

    // Gives the complete file the first free name of `localName`,
    // "name (2).ext", "name (3).ext"..., replacing nothing; returns its path.
    QString CommitBeside(const QString& folder, const QString& localName) {
        Open();
        // An unnamed file stays open: it is named through its descriptor.
        Flush();
        ApplyTime();
        if (!unnamed_) {
            Close();
        }
        for (int n = 1; n <= kMaxNumberedNames; ++n) {
            const QString path =
                TargetPath(folder, n == 1 ? localName : NumberedName(localName, n));
            const fs::path to = FsPath(path);
            const int error = unnamed_ ? LinkUnnamed(fd_, to) : MoveNoReplace(path_, to);
            if (error == 0) {
                committed_ = true;
                RemoveRecord();
                if (unnamed_) {
                    CloseStored(to);
                }
                return path;
            }
            if (error != EEXIST) {
                Fail(QStringLiteral("cannot store the file as %1").arg(path), error);
            }
        }
        throw RetrievalError(
            Kind::Storage, targetPath_,
            QStringLiteral("no free name: %1 numbered names are taken").arg(kMaxNumberedNames));
    }

private:
    // Makes the file in the folder, unless it is open already.
    void Open() {
        if (opened_) {
            return;
        }
        if (wantUnnamed_) {
            fd_ = OpenUnnamed(dir_);
            if (fd_ >= 0) {
                unnamed_ = true;
                opened_ = true;
                return;
            }
            // A file system without unnamed files, or a folder that cannot
            // take any: the named file below succeeds or says why.
        }
        const int error = CreateNamed();
        if (fd_ < 0) {
            throw RetrievalError(
                Kind::Storage, StorageReason(error), targetPath_,
                QStringLiteral("cannot create a file in %1: %2").arg(folder_, ErrorText(error)));
        }
        opened_ = true;
    }

    // Creates the hidden file under a random name; 0 or the last error.
    int CreateNamed() {
        int error = 0;
        for (int attempt = 0; attempt < 16 && fd_ < 0; ++attempt) {
            path_ = dir_ / FsPath(RandomName());
            fd_ = Open(path_);
            error = errno;
            if (fd_ < 0 && error != EEXIST) {
                break;
            }
        }
        if (fd_ < 0) {
            path_.clear();
        }
        return error;
    }

    static QString RandomName() {
        return QStringLiteral(".zamuro-%1.part")
            .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
    }

    // Gives the unnamed file a hidden random name, so that a rename can put
    // it over the target in one step.
    void NameForRename() {
        int error = 0;
        for (int attempt = 0; attempt < 16; ++attempt) {
            const fs::path path = dir_ / FsPath(RandomName());
            error = LinkUnnamed(fd_, path);
            if (error == 0) {
                path_ = path;
                unnamed_ = false;
                return;
            }
            if (error != EEXIST) {
                break;
            }
        }
        Fail(QStringLiteral("cannot store the file"), error);
    }

    // Closes the file already stored under `stored`; should that fail, the
    // file is not trusted and goes.
    void CloseStored(const fs::path& stored) {
        const int fd = std::exchange(fd_, -1);
        if (Close(fd) != 0) {
            const int error = errno;
            std::error_code ec;
            fs::remove(stored, ec);
            committed_ = false;
            Fail(QStringLiteral("cannot write"), error);
        }
    }

    void Close() {
        Flush();
        const int fd = std::exchange(fd_, -1);
        if (Close(fd) != 0) {
            Fail(QStringLiteral("cannot write"), errno);
        }
    }

    [[noreturn]] void Fail(const QString& what, int error) {
        throw RetrievalError(Kind::Storage, StorageReason(error), targetPath_,
                             what + QStringLiteral(": ") + ErrorText(error));
    }

    // As wget and curl -R do, on the open file once every byte is written;
    // a time that cannot be set leaves the file as stored.
    void ApplyTime() {
        if (time_ < 0 || fd_ < 0) {
            return;
        }
#ifdef _WIN32
        struct _utimbuf times {
            time_t(time_), time_t(time_)
        };
        _futime(fd_, &times);
#else
        const struct timespec times[2] = {{0, UTIME_OMIT}, {time_t(time_), 0}};
        ::futimens(fd_, times);
#endif
        time_ = -1;
    }

    void Flush() {
        if (!buffer_.empty()) {
            WriteAll(buffer_.data(), buffer_.size());
            buffer_.clear();
        }
    }

    void WriteAll(const char* data, size_t size) {
        Open();
        while (size > 0) {
#ifdef _WIN32
            const int chunk = int(std::min<size_t>(size, 1 << 30));
            const int written = _write(fd_, data, unsigned(chunk));
#else
            const ssize_t written = ::write(fd_, data, size);
#endif
            if (written < 0) {
                if (errno == EINTR) {
                    continue;
                }
                Fail(QStringLiteral("cannot write"), errno);
            }
            data += written;
            size -= size_t(written);
        }
    }

    static int Open(const fs::path& path) {
#ifdef _WIN32
        return _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                      _S_IREAD | _S_IWRITE);
#else
        int flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
#ifdef O_NOFOLLOW
        flags |= O_NOFOLLOW;
#endif
        return ::open(path.c_str(), flags, 0666);
#endif
    }

    static int Close(int fd) {
#ifdef _WIN32
        return _close(fd);
#else
        return ::close(fd);
#endif
    }

    QString targetPath_;
    fs::path target_;
    fs::path dir_;
    QString folder_;
    bool wantUnnamed_ = false;
    // The file was made (it may be closed since, once stored).
    bool opened_ = false;
    // The hidden name while there is one; empty for an unnamed file.
    fs::path path_;
    int fd_ = -1;
    bool unnamed_ = false;
    bool committed_ = false;
    // Left in the folder, not removed, when not committed.
    bool keep_ = false;
    fs::path record_;

    void RemoveRecord() {
        if (!record_.empty()) {
            std::error_code ec;
            fs::remove(record_, ec);
        }
    }
    std::vector<char> buffer_;
    qint64 written_ = 0;
    qint64 time_ = -1;
};

PartFile::PartFile(const QString& folder, const QString& targetPath, bool unnamed, Opening opening)
    : file_(std::make_unique<File>(folder, targetPath, unnamed, opening == Opening::Later)) {}

PartFile::~PartFile() = default;

void PartFile::Write(QByteArrayView bytes) {
    file_->Write(bytes);
}

PartFile::PartFile(std::unique_ptr<File> file) : file_(std::move(file)) {}

QString PartFile::KeptName(const QString& localName) {
    return QStringLiteral(".zamuro-partial-") + localName;
}

QString PartFile::RecordName(const QString& localName) {
    return QStringLiteral(".zamuro-record-") + localName;
}

void PartFile::KeepForLater(const QString& localName, const QString& address,
                            const QByteArray& validator) {
    file_->KeepForLater(localName, address, validator);
}

std::unique_ptr<PartFile> PartFile::OpenKept(const QString& folder, const QString& targetPath,
                                             const QString& localName, const QString& address,
                                             QByteArray* validator) {
    const fs::path dir = FsPath(folder);
    const fs::path kept = dir / FsPath(KeptName(localName));
    const fs::path recordPath = dir / FsPath(RecordName(localName));
    QFile record(QFile::decodeName(recordPath.c_str()));
    if (!record.open(QIODevice::ReadOnly)) {
        return nullptr;
    }
    const QList<QByteArray> lines = record.readAll().split('\n');
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(kept, ec);
    if (lines.size() < 2 || QString::fromUtf8(lines[0]) != address || lines[1].isEmpty() ||
        status.type() != fs::file_type::regular) {
        return nullptr;
    }
    const auto size = qint64(fs::file_size(kept, ec));
    if (ec || size <= 0) {
        return nullptr;
    }
    *validator = lines[1];
    auto file = std::make_unique<File>(targetPath, kept, size);
    file->setRecord(recordPath);
    return std::unique_ptr<PartFile>(new PartFile(std::move(file)));
}

void PartFile::RemoveStaleKept(const QString& folder, const QStringList& names,
                               std::chrono::hours maxAge) {
    const QDir dir(folder);
    const QDateTime oldest = QDateTime::currentDateTimeUtc().addSecs(
        -std::chrono::duration_cast<std::chrono::seconds>(maxAge).count());
    for (const QString& name : names) {
        const QFileInfo info(dir.filePath(name));
        if (info.isFile() && !info.isSymLink() && info.lastModified().toUTC() < oldest) {
            QFile::remove(info.absoluteFilePath());
        }
    }
}

QString PartFile::KeptPrefix() {
    return KeptName(QString());
}

QString PartFile::RecordPrefix() {
    return RecordName(QString());
}

void PartFile::SetModificationTime(qint64 seconds) {
    file_->setModificationTime(seconds);
}

qint64 PartFile::size() const {
    return file_->size();
}

void PartFile::Truncate() {
    file_->Truncate();
}

void PartFile::Commit() {
    file_->Commit();
}

void PartFile::Discard() {
    file_->Discard();
}

void PartFile::Seek(qint64 position) {
    file_->Seek(position);
}

void PartFile::Retarget(const QString& targetPath) {
    file_->Retarget(targetPath);
}

QString PartFile::CommitBeside(const QString& folder, const QString& localName) {
    return file_->CommitBeside(folder, localName);
}

void CheckTarget(const QString& targetPath) {
    CheckTarget(FsPath(targetPath), targetPath);
}

bool IsFileThere(const QString& path) {
    return IsFileThere(FsPath(path));
}

}  // namespace zamuro
