#include "file_queue.h"

#include <algorithm>
#include <utility>

#include "local_names.h"

namespace zamuro {

using Kind = RetrievalError::Kind;

FileQueue::FileQueue(HarvestHost& host, HarvestObserver& observer,
                     const std::vector<PlannedFile>& plan, ExistingFiles existing,
                     bool unnamedPartialFiles)
    : host_(host),
      observer_(observer),
      plan_(plan),
      existing_(existing),
      unnamedPartialFiles_(unnamedPartialFiles),
      files_(plan.size()) {
    progress_.fileCount = qsizetype(plan.size());
}

FileQueue::~FileQueue() = default;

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
        busyNames_[NameKey(plan_[size_t(i)].localName)] = i;
        id = i;
        request = TransferRequest{plan_[size_t(i)].fetchAddress, plan_[size_t(i)].referer};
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
    // only moves it on to the next number.
    if (!file.beside) {
        CheckTarget(file.targetPath);
    }
    file.part = std::make_unique<PartFile>(file.folder, file.targetPath, unnamedPartialFiles_);
    file.received = 0;
    PartFile* part = file.part.get();
    return [part](QByteArrayView chunk) { part->Write(chunk); };
}

void FileQueue::TryFailed(qsizetype id, const RetrievalError&, std::chrono::milliseconds) {
    File& file = files_[size_t(id)];
    file.part.reset();
    progress_.bytesInFlight -= std::exchange(file.received, 0);
    ReportProgress();
}

void FileQueue::Finished(qsizetype id, const std::optional<RetrievalError>& result) {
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
        observer_.FileFailed(FileFailure{planned.reference, planned.fetchAddress, file.targetPath,
                                         failure->cause(), failure->reason(),
                                         failure->httpStatus()});
        ReportProgress();
        return;
    }
    progress_.bytesDone += file.received;
    ReportProgress();
    observer_.FileStored(file.targetPath);
    host_.RefreshFileList();
}

void FileQueue::StateChanged(qsizetype id, qint16 state) {
    observer_.FileStateChanged(id, state);
}

void FileQueue::Progress(qsizetype id, qint64 received, qint64 total) {
    File& file = files_[size_t(id)];
    progress_.bytesInFlight += received - file.received;
    file.received = received;
    progress_.file = id;
    progress_.fileReceived = received;
    progress_.fileTotal = total;
    ReportProgress(true);
}

QString FileQueue::NameKey(const QString& localName) {
#ifdef Q_OS_WIN
    return localName.toCaseFolded();
#else
    return localName;
#endif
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
    file.folder = host_.DownloadFolder();
    if (file.folder.isEmpty() || LocalNameRefusal(planned.localName)) {
        return false;
    }
    file.targetPath = TargetPath(file.folder, planned.localName);
    if (const auto own = storedByRun_.find(NameKey(file.targetPath)); own != storedByRun_.end()) {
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
            if (!IsFileThere(file.targetPath)) {
                return false;
            }
            ++progress_.filesDone;
            observer_.FileSkipped(planned.reference, file.targetPath);
            ReportProgress();
            return true;
    }
    return false;
}

void FileQueue::ReportProgress(bool moved) {
    progress_.fileMoved = moved;
    observer_.ProgressChanged(progress_);
}

}  // namespace zamuro
