#include "harvest_job.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "address_resolution.h"
#include "file_types.h"
#include "link_scanner.h"
#include "local_names.h"
#include "page_files.h"
#include "referer.h"
#include "transfer_engine.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace zamuro {

namespace {

namespace fs = std::filesystem;
using Kind = RetrievalError::Kind;

// InStr(pos, text, "/") with positions counted from 1; 0 when there is none.
qsizetype SlashAt(const QString& text, qsizetype pos) {
    return text.indexOf(u'/', pos - 1) + 1;
}

// The last "/" found by the scan loop of the local name:
// from `pos` on, while pos < length. Once a search finds nothing, every later
// one would find nothing too, so the loop can stop there.
qsizetype LastSlashFrom(const QString& text, qsizetype pos) {
    qsizetype last = 0;
    const qsizetype length = text.size();
    while (pos < length) {
        const qsizetype p = SlashAt(text, pos);
        if (p == 0) {
            break;
        }
        last = p;
        pos = p + 1;
    }
    return last;
}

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
// unless committed.
class PartFile {
public:
    static constexpr size_t kBufferBytes = 256 * 1024;

    PartFile(const QString& folder, const QString& targetPath, bool unnamed)
        : targetPath_(targetPath), target_(FsPath(targetPath)), dir_(FsPath(folder)) {
        if (unnamed) {
            fd_ = OpenUnnamed(dir_);
            if (fd_ >= 0) {
                unnamed_ = true;
                return;
            }
            // A file system without unnamed files, or a folder that cannot
            // take any: the named file below succeeds or says why.
        }
        const int error = CreateNamed();
        if (fd_ < 0) {
            throw RetrievalError(
                Kind::Storage, StorageReason(error), targetPath,
                QStringLiteral("cannot create a file in %1: %2").arg(folder, ErrorText(error)));
        }
        // No buffer yet: a small file never needs the whole of one, and a
        // fresh 256 KiB block for each of thousands of small files costs more
        // in page faults than their transfers.
    }

    ~PartFile() {
        if (fd_ >= 0) {
            Close(fd_);
        }
        if (!committed_ && !path_.empty()) {
            std::error_code ec;
            fs::remove(path_, ec);
        }
    }

    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    void Write(QByteArrayView bytes) {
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
        Flush();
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
    }

    // Gives the complete file the first free name of `localName`,
    // "name (2).ext", "name (3).ext"..., replacing nothing; returns its path.
    QString CommitBeside(const QString& folder, const QString& localName) {
        // An unnamed file stays open: it is named through its descriptor.
        if (unnamed_) {
            Flush();
        } else {
            Close();
        }
        for (int n = 1; n <= kMaxNumberedNames; ++n) {
            const QString path =
                TargetPath(folder, n == 1 ? localName : NumberedName(localName, n));
            const fs::path to = FsPath(path);
            const int error = unnamed_ ? LinkUnnamed(fd_, to) : MoveNoReplace(path_, to);
            if (error == 0) {
                committed_ = true;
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

    void Flush() {
        if (!buffer_.empty()) {
            WriteAll(buffer_.data(), buffer_.size());
            buffer_.clear();
        }
    }

    void WriteAll(const char* data, size_t size) {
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
    // The hidden name while there is one; empty for an unnamed file.
    fs::path path_;
    int fd_ = -1;
    bool unnamed_ = false;
    bool committed_ = false;
    std::vector<char> buffer_;
};

}  // namespace

QString StatusSomeFailed(qsizetype failedCount) {
    return QStringLiteral("終了．%1件のファイルを保存できませんでした．").arg(failedCount);
}

QString LocalName(const QString& reference) {
    const qsizetype last = LastSlashFrom(reference, 1);
    return reference.right(reference.size() - last);
}

std::optional<QString> LocalNameRefusal(const QString& localName) {
    if (localName.isEmpty()) {
        return QStringLiteral("the reference names no file");
    }
    if (localName == u"." || localName == u"..") {
        return QStringLiteral("\"%1\" is not a file name").arg(localName);
    }
    if (localName.contains(QChar(0))) {
        return QStringLiteral("the file name holds a NUL character");
    }
#ifdef Q_OS_WIN
    static const QString kForbidden = QStringLiteral("/\\:*?\"<>|");
#else
    static const QString kForbidden = QStringLiteral("/");
#endif
    for (const QChar c : localName) {
        if (kForbidden.contains(c)) {
            return QStringLiteral(
                       "the file name \"%1\" holds \"%2\", which this system does not "
                       "allow in a file name")
                .arg(localName, c);
        }
    }
    return std::nullopt;
}

QString TargetPath(const QString& folder, const QString& localName) {
    const QChar separator = QDir::separator();
    if (folder.endsWith(separator) || folder.endsWith(u'/')) {
        return folder + localName;
    }
    return folder + separator + localName;
}

HarvestPlan PlanHarvest(QStringView page, const QString& pageAddress, const QString& keyword,
                        const HarvestSettings& settings) {
    HarvestPlan plan;
    const QUrl pageUrl(pageAddress);
    const FileTypeSet types =
        FileTypeSet::ForChoice(settings.types, settings.mode, settings.customTypes);
    const PageReferer pageReferer(pageUrl);
    const auto referer = [&](const QUrl& file) {
        return settings.sendReferer ? pageReferer.For(file) : QString();
    };
    if (settings.mode == ReadingMode::WholePage) {
        const PageFiles found = CollectPageFiles(page, pageUrl, types);
        plan.found = found.files.size();
        plan.leftOut = found.leftOut;
        plan.files.reserve(size_t(found.files.size()));
#ifdef Q_OS_WIN
        RunLocalNames names(Qt::CaseInsensitive);
#else
        RunLocalNames names(Qt::CaseSensitive);
#endif
        for (const PageFile& file : found.files) {
            const QUrl address(file.address);
            // Without a page address a relative reference stays relative.
            if (!IsFetchable(address)) {
                continue;
            }
            // An empty name is refused when the file starts; it takes no name.
            const QString name = file.localName.isEmpty() ? QString() : names.Claim(file.localName);
            plan.files.push_back(PlannedFile{file.reference, file.address, name, referer(address)});
        }
        return plan;
    }
    const QList<ScannedLink> links = ScanFileLinks(page, keyword, types);
    plan.found = links.size();
    plan.files.reserve(size_t(links.size()));
    for (const ScannedLink& link : links) {
        // Resolved from the reference as written: the scan's value lacks the
        // "/" or "//" that begins it.
        const ResolvedReference resolved = ResolveReference(pageUrl, link.asWritten);
        if (!resolved.fetchable) {
            continue;
        }
        plan.files.push_back(PlannedFile{link.value, FetchAddressText(resolved.address),
                                         SanitizeLocalName(LocalName(link.value)),
                                         referer(resolved.address)});
    }
    return plan;
}

// The files of one run as the engine's queue: hands out the plan in page
// order, holding back a file while an earlier one of the same name is not
// over, skips or stores beside files already in the folder as the settings
// say, and stores or drops what each transfer brought.
class HarvestJob::FileQueue : public TransferQueue {
public:
    FileQueue(HarvestHost& host, const std::vector<PlannedFile>& plan, ExistingFiles existing,
              bool unnamedPartialFiles, const PrefetchedFiles* prefetched)
        : host_(host),
          prefetched_(prefetched),
          plan_(plan),
          existing_(existing),
          unnamedPartialFiles_(unnamedPartialFiles),
          files_(plan.size()) {
        progress_.fileCount = qsizetype(plan.size());
    }

    qsizetype failed() const { return failed_; }

    bool NextRequest(qsizetype& id, TransferRequest& request) override {
        while (true) {
            const qsizetype i = NextStartable();
            if (i < 0) {
                return false;
            }
            File& file = files_[size_t(i)];
            file.started = true;
            if (Prepare(i)) {
                continue;  // skipped: it is over already
            }
            if (StorePrefetched(i)) {
                continue;  // stored from the copy fetched before
            }
            busyNames_[NameKey(plan_[size_t(i)].localName)] = i;
            id = i;
            request = TransferRequest{plan_[size_t(i)].fetchAddress, plan_[size_t(i)].referer};
            return true;
        }
    }

    TransferClient::ByteSink TryStarted(qsizetype id, int attempt) override {
        const PlannedFile& planned = plan_[size_t(id)];
        File& file = files_[size_t(id)];
        if (attempt == 0) {
            ++progress_.inFlight;
            host_.FileStarted(id, qsizetype(plan_.size()), planned.reference, planned.fetchAddress);
            if (std::optional<QString> refusal = LocalNameRefusal(planned.localName)) {
                throw RetrievalError(Kind::Storage, RetrievalError::Reason::NameRefused,
                                     planned.localName, *refusal);
            }
            if (file.folder.isEmpty()) {
                throw RetrievalError(Kind::Storage, planned.localName,
                                     QStringLiteral("no download folder is given"));
            }
            ReportProgress();
        }
        // Stored beside, the file replaces nothing: whatever holds the name
        // only moves it on to the next number.
        if (!file.beside) {
            CheckTarget(FsPath(file.targetPath), file.targetPath);
        }
        file.part = std::make_unique<PartFile>(file.folder, file.targetPath, unnamedPartialFiles_);
        file.received = 0;
        PartFile* part = file.part.get();
        return [part](QByteArrayView chunk) { part->Write(chunk); };
    }

    void TryFailed(qsizetype id, const RetrievalError&, std::chrono::milliseconds) override {
        File& file = files_[size_t(id)];
        file.part.reset();
        progress_.bytesInFlight -= std::exchange(file.received, 0);
        ReportProgress();
    }

    void Finished(qsizetype id, const std::optional<RetrievalError>& result) override {
        const PlannedFile& planned = plan_[size_t(id)];
        File& file = files_[size_t(id)];
        busyNames_.erase(NameKey(planned.localName));
        std::optional<RetrievalError> failure = result;
        if (!failure && file.part) {
            try {
                const QString named = TargetPath(file.folder, planned.localName);
                if (file.beside) {
                    file.targetPath = file.part->CommitBeside(file.folder, planned.localName);
                } else {
                    file.part->Commit();
                }
                storedByRun_[NameKey(named)] = file.targetPath;
            } catch (const RetrievalError& e) {
                failure = e;
            }
        }
        file.part.reset();
        progress_.inFlight -= 1;
        progress_.bytesInFlight -= file.received;
        if (failure && failure->kind() == Kind::Cancelled) {
            return;
        }
        ++progress_.filesDone;
        if (failure) {
            ++failed_;
            host_.FileFailed(FileFailure{planned.reference, planned.fetchAddress, file.targetPath,
                                         failure->cause(), failure->reason(),
                                         failure->httpStatus()});
            ReportProgress();
            return;
        }
        progress_.bytesDone += file.received;
        ReportProgress();
        host_.FileStored(file.targetPath);
        host_.RefreshFileList();
    }

    void StateChanged(qsizetype id, qint16 state) override { host_.FileStateChanged(id, state); }

    void Progress(qsizetype id, qint64 received, qint64 total) override {
        File& file = files_[size_t(id)];
        progress_.bytesInFlight += received - file.received;
        file.received = received;
        host_.FileProgress(received, total);
        host_.FileBytes(id, received, total);
        ReportProgress();
    }

private:
    struct File {
        bool started = false;
        QString folder;
        QString targetPath;
        // Stored under the first free numbered name rather than over a file.
        bool beside = false;
        std::unique_ptr<PartFile> part;
        qint64 received = 0;
    };

    static QString NameKey(const QString& localName) {
#ifdef Q_OS_WIN
        return localName.toCaseFolded();
#else
        return localName;
#endif
    }

    // The first file in page order that may start now, or -1.
    qsizetype NextStartable() {
        // Past this many files held back, wait for one to end rather than
        // look further: the look stays cheap on any page.
        constexpr qsizetype kLookAhead = 64;
        while (next_ < qsizetype(files_.size()) && files_[size_t(next_)].started) {
            ++next_;
        }
        std::vector<QString> heldBack;
        for (qsizetype i = next_; i < qsizetype(files_.size()) && i < next_ + kLookAhead; ++i) {
            if (files_[size_t(i)].started) {
                continue;
            }
            const QString key = NameKey(plan_[size_t(i)].localName);
            if (busyNames_.contains(key) ||
                std::find(heldBack.begin(), heldBack.end(), key) != heldBack.end()) {
                heldBack.push_back(key);
                continue;
            }
            return i;
        }
        return -1;
    }

    // Reads the folder for file `i` and decides where it goes, before any
    // transfer: true when it is skipped (and so over). A file this run stored
    // earlier under the same name is no file "already there": the later one
    // replaces it, wherever it went. Only what was in the folder otherwise
    // is skipped or kept beside. Mistakes (no folder, a bad name) are left
    // for TryStarted to report as the file's failure.
    bool Prepare(qsizetype i) {
        const PlannedFile& planned = plan_[size_t(i)];
        File& file = files_[size_t(i)];
        file.folder = host_.DownloadFolder();
        if (file.folder.isEmpty() || LocalNameRefusal(planned.localName)) {
            return false;
        }
        file.targetPath = TargetPath(file.folder, planned.localName);
        if (const auto own = storedByRun_.find(NameKey(file.targetPath));
            own != storedByRun_.end()) {
            file.targetPath = own->second;
            return false;
        }
        switch (existing_) {
            case ExistingFiles::Replace:
                return false;
            case ExistingFiles::KeepBoth:
                file.beside = true;
                return false;
            case ExistingFiles::Skip:
                if (!IsFileThere(FsPath(file.targetPath))) {
                    return false;
                }
                ++progress_.filesDone;
                host_.FileSkipped(planned.reference, file.targetPath);
                ReportProgress();
                return true;
        }
        return false;
    }

    void ReportProgress() {
        host_.ProgressChanged(progress_);
    }

    // Stores file `i` from a complete copy fetched before the run, as if it
    // had just arrived; true when there was one.
    bool StorePrefetched(qsizetype i) {
        const std::optional<QString> copy =
            prefetched_ ? prefetched_->CompleteFile(plan_[size_t(i)].fetchAddress) : std::nullopt;
        if (!copy) {
            return false;
        }
        std::optional<RetrievalError> failure;
        try {
            const TransferClient::ByteSink sink = TryStarted(i, 0);
            QFile source(*copy);
            if (!source.open(QIODevice::ReadOnly)) {
                throw RetrievalError(Kind::Storage, *copy, source.errorString());
            }
            const qint64 size = source.size();
            qint64 done = 0;
            while (!source.atEnd()) {
                const QByteArray chunk = source.read(qint64(1) << 20);
                if (chunk.isEmpty()) {
                    throw RetrievalError(Kind::Storage, *copy, source.errorString());
                }
                sink(chunk);
                done += chunk.size();
            }
            Progress(i, done, size);
        } catch (const RetrievalError& e) {
            failure = e;
        }
        Finished(i, failure);
        return true;
    }

    HarvestHost& host_;
    const PrefetchedFiles* prefetched_;
    const std::vector<PlannedFile>& plan_;
    ExistingFiles existing_;
    bool unnamedPartialFiles_;
    std::vector<File> files_;
    std::map<QString, qsizetype> busyNames_;
    // Target path as planned -> where this run stored it.
    std::map<QString, QString> storedByRun_;
    qsizetype next_ = 0;
    qsizetype failed_ = 0;
    HarvestProgress progress_;
};

HarvestJob::HarvestJob(TransferClient& inet, HarvestHost& host, HarvestSettings settings)
    : inet_(inet), host_(host), settings_(std::move(settings)) {}

void HarvestJob::Cancel() {
    cancelled_.store(true);
    inet_.Cancel();
}

HarvestOutcome HarvestJob::Run() {
    // A cancellation belongs to the run it arrived before or during; once the
    // run is over, the job and the client are clear for the next one.
    struct ClearCancel {
        HarvestJob& job;
        ~ClearCancel() {
            job.cancelled_.store(false);
            job.inet_.ResetCancel();
        }
    } clearCancel{*this};
    const auto cancelled = [this] { return cancelled_.load() || inet_.IsCancelled(); };
    const auto end = [this](HarvestOutcome outcome, const QString& status) {
        host_.SetStatusText(status);
        return outcome;
    };

    const QString address = host_.AddressText();
    QString page;
    try {
        page = inet_.OpenURL(address, icString);
    } catch (const RetrievalError& e) {
        if (e.kind() == Kind::Cancelled || cancelled()) {
            return end(HarvestOutcome::Cancelled, kStatusCancelled);
        }
        host_.PageFailed(address, e);
        return end(HarvestOutcome::PageFailed, kStatusPageFailed);
    }

    // References are relative to where the page came from after redirects.
    QString pageAddress = inet_.EffectiveAddress();
    if (pageAddress.isEmpty()) {
        pageAddress = address;
    }
    // The whole-page reading has no use for the keyword: it is not asked for.
    const QString keyword =
        settings_.mode == ReadingMode::Keyword ? host_.KeywordText() : QString();
    HarvestPlan harvestPlan = PlanHarvest(page, pageAddress, keyword, settings_);
    page = QString();
    if (!only_.isEmpty()) {
        std::erase_if(harvestPlan.files, [this](const PlannedFile& file) {
            return !only_.contains(file.fetchAddress);
        });
    }
    const std::vector<PlannedFile>& plan = harvestPlan.files;
    if (plan.empty()) {
        return end(HarvestOutcome::NoFiles, kStatusNoFiles);
    }

    // The client's own flag as well as the job's: a signal that reached only
    // the client (before the job was known) stops the files too.
    if (cancelled()) {
        return end(HarvestOutcome::Cancelled, kStatusCancelled);
    }
    FileQueue queue(host_, plan, settings_.existingFiles, settings_.unnamedPartialFiles,
                    prefetched_.get());
    EngineSettings engineSettings;
    engineSettings.maxTransfers =
        std::clamp(settings_.parallelTransfers, HarvestSettings::kMinParallelTransfers,
                   HarvestSettings::kMaxParallelTransfers);
    engineSettings.retries =
        std::clamp(settings_.retries, HarvestSettings::kMinRetries, HarvestSettings::kMaxRetries);
    TransferEngine engine(inet_, settings_.transfer, engineSettings, cancelled_);
    if (!engine.Run(queue) || cancelled()) {
        return end(HarvestOutcome::Cancelled, kStatusCancelled);
    }
    const qsizetype failed = queue.failed();
    return failed == 0 ? end(HarvestOutcome::Finished, kStatusFinished)
                       : end(HarvestOutcome::SomeFailed, StatusSomeFailed(failed));
}

}  // namespace zamuro
