#include "file_queue.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <functional>
#include <utility>

#include "content_disposition.h"
#include "local_names.h"
#include "picture_size.h"

namespace zamuro {

using Kind = RetrievalError::Kind;

FileQueue::FileQueue(HarvestHost& host, HarvestObserver& observer,
                     const std::vector<PlannedFile>& plan, ExistingFiles existing,
                     bool unnamedPartialFiles, bool continuePartials, bool serverTimes,
                     const PrefetchedFiles* prefetched)
    : host_(host),
      observer_(observer),
      prefetched_(prefetched),
      plan_(plan),
      existing_(existing),
      unnamedPartialFiles_(unnamedPartialFiles),
      continuePartials_(continuePartials),
      serverTimes_(serverTimes),
      files_(plan.size()),
      digests_(observer.WantsDigests()) {
    progress_.fileCount = qsizetype(plan.size());
}

FileQueue::~FileQueue() = default;

bool FileQueue::StorePrefetched(qsizetype i) {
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
            throw RetrievalError(RetrievalError::Kind::Storage, *copy, source.errorString());
        }
        const qint64 size = source.size();
        qint64 done = 0;
        while (!source.atEnd()) {
            const QByteArray chunk = source.read(qint64(1) << 20);
            if (chunk.isEmpty()) {
                throw RetrievalError(RetrievalError::Kind::Storage, *copy, source.errorString());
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

bool FileQueue::NextRequest(qsizetype& id, TransferRequest& request) {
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
        request =
            TransferRequest{plan_[size_t(i)].fetchAddress, plan_[size_t(i)].referer, 0, {}, 0};
        // What an earlier run kept of this file is continued.
        if (continuePartials_ && !file.targetPath.isEmpty() &&
            Listing(file.folder).MayHold(PartFile::RecordName(plan_[size_t(i)].localName))) {
            try {
                QByteArray validator;
                file.part =
                    PartFile::OpenKept(file.folder, file.targetPath, plan_[size_t(i)].localName,
                                       plan_[size_t(i)].fetchAddress, &validator);
                if (file.part) {
                    file.kept = file.received = file.part->size();
                    request.resumeFrom = file.kept;
                    request.ifRange = validator;
                }
            } catch (const RetrievalError&) {
                file.part.reset();  // fetched whole, as if nothing were kept
            }
        }
        return true;
    }
}

TransferClient::ByteSink FileQueue::TryStarted(qsizetype id, int attempt) {
    const PlannedFile& planned = plan_[size_t(id)];
    File& file = files_[size_t(id)];
    if (attempt == 0) {
        ++progress_.inFlight;
        progress_.file = id;
        progress_.fileReceived = 0;
        progress_.fileTotal = -1;
        observer_.FileStarted(id, qsizetype(plan_.size()), planned);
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
    // only moves it on to the next number. A name the folder did not hold
    // needs no look: should it appear, storing finds it and checks it then.
    if (!file.beside && Listing(file.folder).MayHold(QFileInfo(file.targetPath).fileName())) {
        CheckTarget(file.targetPath);
    }
    if (!file.part || file.kept == 0) {
        // Until a file could be made in the folder, each is made at once, so
        // that a folder that takes none fails its files before any
        // transfer. After that a file is made with its first bytes written
        // out, for a small one when it is stored, off this thread.
        const bool writable = writableFolders_.contains(file.folder);
        file.part = std::make_unique<PartFile>(
            file.folder, file.targetPath, unnamedPartialFiles_,
            writable ? PartFile::Opening::Later : PartFile::Opening::Now);
        if (!writable) {
            writableFolders_.insert(file.folder);
        }
        file.kept = 0;
        file.received = 0;
        // The checks see the whole file: a try that starts over starts them over.
        file.seen = 0;
        file.leftOut.clear();
        file.head.clear();
        file.pixelsDecided = !checks_.checksPixels();
        file.hashedWhole = true;
        file.hash = checks_.noDuplicates || digests_
                        ? std::make_unique<QCryptographicHash>(QCryptographicHash::Sha256)
                        : nullptr;
    }
    PartFile* part = file.part.get();
    if (checks_.isEmpty() && !digests_) {
        return [part](QByteArrayView chunk) { part->Write(chunk); };
    }
    return [this, id, part](QByteArrayView chunk) {
        Inspect(id, chunk);
        part->Write(chunk);
    };
}

qint64 FileQueue::TryFailed(qsizetype id, const RetrievalError&, std::chrono::milliseconds,
                            bool resumable) {
    File& file = files_[size_t(id)];
    if (resumable && file.part && file.part->size() > 0) {
        // The bytes stay, and so does the file under way: the next try
        // asks only for the rest.
        file.kept = file.part->size();
        progress_.bytesInFlight += file.kept - file.received;
        file.received = file.kept;
        ReportProgress();
        return file.kept;
    }
    file.part.reset();
    file.kept = 0;
    progress_.bytesInFlight -= std::exchange(file.received, 0);
    ReportProgress();
    return 0;
}

void FileQueue::BodyBegins(qsizetype id, bool continues, qint64 length, const QByteArray& validator,
                           qint64 serverTime) {
    File& file = files_[size_t(id)];
    file.serverTime = serverTime;
    if (!file.part) {
        return;
    }
    if (!continues && file.kept > 0) {
        // The whole file comes again (the server ignored the range, or the
        // file changed): what was kept goes.
        file.part->Truncate();
        file.kept = 0;
        progress_.bytesInFlight -= std::exchange(file.received, 0);
    }
    if (continuePartials_ && !validator.isEmpty() && length >= 0 &&
        file.kept + length >= kKeptFileBytes) {
        const PlannedFile& planned = plan_[size_t(id)];
        file.part->KeepForLater(planned.localName, planned.fetchAddress, validator);
    }
}

void FileQueue::ServerName(qsizetype id, const QString& name) {
    if (serverNames_) {
        files_[size_t(id)].serverName = ServerLocalName(name);
    }
}

void FileQueue::Finished(qsizetype id, const std::optional<RetrievalError>& result) {
    const PlannedFile& planned = plan_[size_t(id)];
    File& file = files_[size_t(id)];
    busyNames_.erase(NameKey(planned.localName));
    std::optional<RetrievalError> failure = result;
    const bool cancelled = failure && failure->kind() == Kind::Cancelled;
    if (!cancelled && file.leftOut.isEmpty() && !failure && file.part) {
        try {
            file.leftOut = CheckWhole(file);
        } catch (const RetrievalError& e) {
            failure = e;  // its size could not be asked
        }
    }
    if (!cancelled && !file.leftOut.isEmpty()) {
        // Neither stored nor failed: over, and said why.
        Ended(file, true);
        observer_.FileLeftOut(planned, file.leftOut);
        ReportProgress();
        return;
    }
    if (!failure && file.part && MayStoreAside(file)) {
        StoreAside(id);
        return;
    }
    if (!failure && file.part) {
        try {
            if (const std::optional<QString> kept = Store(planned, file)) {
                Ended(file, true);
                observer_.FileSkipped(planned.reference, *kept);
                TellOutcome(id, FileResult::Status::Skipped, *kept, kAlreadyThere);
                ReportProgress();
                return;
            }
        } catch (const RetrievalError& e) {
            failure = e;
        }
    }
    Conclude(id, failure);
}

bool FileQueue::MayStoreAside(const File& file) const {
    // Numbered and server-given names are decided as the file is stored,
    // and a duplicate is told by the files stored before it.
    return storeAside_ && !file.beside && !serverNames_ && !checks_.noDuplicates;
}

void FileQueue::StoreAside(qsizetype id) {
    const PlannedFile& planned = plan_[size_t(id)];
    File& file = files_[size_t(id)];
    // A later file of the same name waits until this one has its name.
    busyNames_[NameKey(planned.localName)] = id;
    GiveServerTime(file);
    stores_.Commit(id, std::move(file.part));
}

void FileQueue::StoredAside(qsizetype id, const std::optional<RetrievalError>& failure) {
    const PlannedFile& planned = plan_[size_t(id)];
    File& file = files_[size_t(id)];
    busyNames_.erase(NameKey(planned.localName));
    if (!failure) {
        NoteStored(planned, file);
    }
    Conclude(id, failure);
}

void FileQueue::Settle() {
    stores_.Settle(std::bind_front(&FileQueue::StoredAside, this));
}

void FileQueue::SettleAll() {
    stores_.SettleAll(std::bind_front(&FileQueue::StoredAside, this));
}

void FileQueue::Conclude(qsizetype id, const std::optional<RetrievalError>& failure) {
    const PlannedFile& planned = plan_[size_t(id)];
    File& file = files_[size_t(id)];
    if (failure && failure->kind() == Kind::Cancelled) {
        Ended(file, false);
        return;
    }
    Ended(file, true);
    if (failure) {
        ++failed_;
        observer_.FileFailed(FileFailure{planned.reference, planned.fetchAddress, file.targetPath,
                                         failure->cause(), failure->reason(),
                                         failure->httpStatus()});
        TellOutcome(id, FileResult::Status::Failed, file.targetPath, failure->cause());
        ReportProgress();
        return;
    }
    progress_.bytesDone += file.received;
    if (file.hash) {
        storedDigests_.emplace(file.hash->result(), QFileInfo(file.targetPath).fileName());
    }
    if (archive_ != nullptr) {
        archive_->Add(planned.fetchAddress);
    }
    ReportProgress();
    observer_.FileStored(file.targetPath);
    TellOutcome(id, FileResult::Status::Stored, file.targetPath, {});
    host_.RefreshFileList();
}

void FileQueue::Ended(File& file, bool counted) {
    file.part.reset();
    progress_.inFlight -= 1;
    progress_.bytesInFlight -= file.received;
    if (counted) {
        ++progress_.filesDone;
    }
}

std::optional<QString> FileQueue::Store(const PlannedFile& planned, File& file) {
    // The name the answer gave, decided now that the file is whole.
    QString localName = planned.localName;
    bool beside = file.beside;
    if (serverNames_ && !file.serverName.isEmpty() && file.serverName != planned.localName) {
        localName = file.serverName;
        const QString target = TargetPath(file.folder, localName);
        beside = existing_ == ExistingFiles::KeepBoth;
        if (existing_ == ExistingFiles::Skip && !takenByRun_.contains(NameKey(target)) &&
            Listing(file.folder).MayHold(localName) && IsFileThere(target)) {
            file.part->Discard();
            return target;
        }
        file.targetPath = target;
        file.part->Retarget(target);
    }
    // Two files of the run never share a name when names come from the
    // server: the later one stored takes the next number.
    if (serverNames_ && takenByRun_.contains(NameKey(file.targetPath))) {
        beside = true;
    }
    GiveServerTime(file);
    if (beside) {
        file.targetPath = file.part->CommitBeside(file.folder, localName);
    } else {
        file.part->Commit();
    }
    NoteStored(planned, file);
    return std::nullopt;
}

void FileQueue::GiveServerTime(File& file) {
    // Set on the open file before it is named: linking keeps it.
    if (serverTimes_ && file.serverTime >= 0) {
        file.part->SetModificationTime(file.serverTime);
    }
}

void FileQueue::NoteStored(const PlannedFile& planned, const File& file) {
    if (serverNames_) {
        takenByRun_.insert(NameKey(file.targetPath));
    }
    storedByRun_[NameKey(TargetPath(file.folder, planned.localName))] = file.targetPath;
    RemoveOlderKept(file.folder, planned.localName);
}

void FileQueue::TellOutcome(qsizetype id, FileResult::Status status, const QString& path,
                            const QString& reason) {
    if (!digests_) {
        return;
    }
    File& file = files_[size_t(id)];
    FileResult result{status, &plan_[size_t(id)], path, -1, {}, reason};
    if (status == FileResult::Status::Stored) {
        result.bytes = file.received;
        // A file continued from an earlier run was not hashed from its
        // first byte: its stored copy is read instead.
        if (file.hash && file.hashedWhole) {
            result.sha256 = file.hash->result().toHex();
        } else {
            QFile stored(path);
            QCryptographicHash hash(QCryptographicHash::Sha256);
            if (stored.open(QIODevice::ReadOnly) && hash.addData(&stored)) {
                result.sha256 = hash.result().toHex();
            }
        }
    }
    observer_.FileEnded(result);
}

void FileQueue::StateChanged(qsizetype id, qint16 state) {
    observer_.FileStateChanged(id, state);
}

void FileQueue::Progress(qsizetype id, qint64 received, qint64 total) {
    File& file = files_[size_t(id)];
    // The length the server announced decides at once: the next chunk
    // stops the transfer.
    if (total >= 0 && file.leftOut.isEmpty()) {
        if (checks_.maxBytes > 0 && total > checks_.maxBytes) {
            file.leftOut = QStringLiteral("larger than %1 bytes").arg(checks_.maxBytes);
        } else if (checks_.minBytes > 0 && total < checks_.minBytes) {
            file.leftOut = QStringLiteral("smaller than %1 bytes").arg(checks_.minBytes);
        }
    }
    received += file.kept;
    progress_.bytesInFlight += received - file.received;
    file.received = received;
    progress_.file = id;
    progress_.fileReceived = received;
    progress_.fileTotal = total >= 0 ? total + file.kept : -1;
    ReportProgress(true);
}

QString FileQueue::NameKey(const QString& localName) {
#ifdef Q_OS_WIN
    return localName.toCaseFolded();
#else
    return localName;
#endif
}

FolderListing& FileQueue::Listing(const QString& folder) {
    auto it = listings_.find(folder);
    if (it != listings_.end()) {
        return it->second;
    }
    it = listings_.emplace(folder, FolderListing(folder)).first;
    FolderListing& listing = it->second;
    if (continuePartials_) {
        QStringList kept = listing.NamesStartingWith(PartFile::KeptPrefix());
        kept += listing.NamesStartingWith(PartFile::RecordPrefix());
        PartFile::RemoveStaleKept(folder, kept, std::chrono::hours(24 * 7));
    }
    return listing;
}

void FileQueue::RemoveOlderKept(const QString& folder, const QString& localName) {
    FolderListing& listing = Listing(folder);
    for (const QString& name : {PartFile::KeptName(localName), PartFile::RecordName(localName)}) {
        if (listing.MayHold(name)) {
            QFile::remove(TargetPath(folder, name));
            listing.Forget(name);
        }
    }
}

// The first file in page order that may start now, or -1.
qsizetype FileQueue::NextStartable() {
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
bool FileQueue::Prepare(qsizetype i) {
    const PlannedFile& planned = plan_[size_t(i)];
    File& file = files_[size_t(i)];
    if (archive_ != nullptr && archive_->Contains(planned.fetchAddress)) {
        ++progress_.filesDone;
        // kArchivedReason when no translation is installed (zamuro-cli).
        observer_.FileLeftOut(planned, QCoreApplication::translate("Failure", "取得済み"));
        ReportProgress();
        return true;
    }
    file.folder = host_.DownloadFolder();
    if (file.folder.isEmpty() || LocalNameRefusal(planned.localName)) {
        return false;
    }
    if (!subfolder_.isEmpty()) {
        // Made here; a folder that cannot be made fails the file when it
        // is stored.
        const QString folder = QDir(file.folder).filePath(subfolder_);
        QDir().mkpath(folder);
        file.folder = QDir::toNativeSeparators(folder);
    }
    Listing(file.folder);
    file.targetPath = TargetPath(file.folder, planned.localName);
    if (const auto own = storedByRun_.find(NameKey(file.targetPath)); own != storedByRun_.end()) {
        file.targetPath = own->second;
        return false;
    }
    // A file of this run named by its server took this name: no file that
    // was already there, and not to be replaced (see Finished).
    if (serverNames_ && takenByRun_.contains(NameKey(file.targetPath))) {
        return false;
    }
    switch (existing_) {
        case ExistingFiles::Replace:
            return false;
        case ExistingFiles::KeepBoth:
            file.beside = true;
            return false;
        case ExistingFiles::Skip:
            if (!Listing(file.folder).MayHold(planned.localName) || !IsFileThere(file.targetPath)) {
                return false;
            }
            ++progress_.filesDone;
            observer_.FileSkipped(planned.reference, file.targetPath);
            TellOutcome(i, FileResult::Status::Skipped, file.targetPath, kAlreadyThere);
            ReportProgress();
            return true;
    }
    return false;
}

void FileQueue::Inspect(qsizetype id, QByteArrayView chunk) {
    File& file = files_[size_t(id)];
    file.seen += chunk.size();
    if (file.leftOut.isEmpty() && checks_.maxBytes > 0 && file.seen > checks_.maxBytes) {
        file.leftOut = QStringLiteral("larger than %1 bytes").arg(checks_.maxBytes);
    }
    if (!file.leftOut.isEmpty()) {
        // Stops the transfer; Finished tells it as left out, not failed.
        throw RetrievalError(Kind::Storage, plan_[size_t(id)].fetchAddress, file.leftOut);
    }
    if (file.hash) {
        file.hash->addData(chunk);
    }
    if (!file.pixelsDecided) {
        file.head.append(chunk);
        CheckPixels(file, false);
        if (!file.leftOut.isEmpty()) {
            throw RetrievalError(Kind::Storage, plan_[size_t(id)].fetchAddress, file.leftOut);
        }
    }
}

void FileQueue::CheckPixels(File& file, bool whole) {
    // Every header Qt reads gives the size well within this; past it the
    // file is no picture Qt knows.
    constexpr qsizetype kHeadLimit = 256 * 1024;
    // Enough to tell a picture by its signature.
    constexpr qsizetype kSignatureBytes = 64;
    if (file.pixelsDecided) {
        return;
    }
    const PictureHead head = ReadPictureHead(file.head);
    const bool picture = head.picture;
    if (head.size) {
        const QSize size = *head.size;
        file.pixelsDecided = true;
        file.head = QByteArray();
        if (checks_.minWidth > 0 && size.width() < checks_.minWidth) {
            file.leftOut = QStringLiteral("smaller than %1 px").arg(checks_.minWidth);
        } else if (checks_.minHeight > 0 && size.height() < checks_.minHeight) {
            file.leftOut = QStringLiteral("smaller than %1 px").arg(checks_.minHeight);
        }
        return;
    }
    if (whole || file.head.size() >= kHeadLimit ||
        (!picture && file.head.size() >= kSignatureBytes)) {
        // Not a picture, or one whose size cannot be read: it passes.
        file.pixelsDecided = true;
        file.head = QByteArray();
    }
}

QString FileQueue::CheckWhole(File& file) {
    CheckPixels(file, true);
    if (!file.leftOut.isEmpty()) {
        return file.leftOut;
    }
    if (checks_.minBytes > 0 && file.seen < checks_.minBytes) {
        return QStringLiteral("smaller than %1 bytes").arg(checks_.minBytes);
    }
    if (file.hash) {
        const auto same = storedDigests_.find(file.hash->result());
        if (same != storedDigests_.end()) {
            return QStringLiteral("same as %1").arg(same->second);
        }
    }
    return {};
}

void FileQueue::ReportProgress(bool moved) {
    progress_.fileMoved = moved;
    observer_.ProgressChanged(progress_);
}

}  // namespace zamuro
