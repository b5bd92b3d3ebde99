#pragma once

#include <QString>
#include <QtGlobal>

#include "harvest_plan.h"
#include "retrieval_error.h"

namespace zamuro {

// What a run reads its inputs from and gives its closing status to: the
// window's operations (the command line and tests answer them too).
class HarvestHost {
public:
    virtual ~HarvestHost() = default;

    virtual QString AddressText() = 0;
    virtual QString KeywordText() = 0;
    virtual QString DownloadFolder() = 0;
    virtual void SetStatusText(const QString& text) = 0;
    // The folder changed: a file was stored in it.
    virtual void RefreshFileList() = 0;
};

struct FileFailure {
    QString reference;     // as the page wrote it
    QString fetchAddress;  // what was fetched
    QString targetPath;    // where it was to be stored (may be empty)
    QString cause;         // plain words
    RetrievalError::Reason reason = RetrievalError::Reason::Other;
    long httpStatus = 0;  // for Reason::HttpStatus
};

// How a file that reached the queue ended, with what is known of it, for
// output that scripts read.
struct FileResult {
    enum class Status { Stored, Skipped, Failed };
    Status status = Status::Stored;
    const PlannedFile* file = nullptr;
    QString path;       // where it was stored, or would have been
    qint64 bytes = -1;  // of a stored file
    QByteArray sha256;  // hex, of a stored file when the observer asks for digests
    QString reason;     // of a skipped or failed file, in English
};

// Where a harvest stands: files over of all, and the bytes of the files in
// flight (those running now; a file tried again starts from zero).
struct HarvestProgress {
    qsizetype filesDone = 0;  // stored or failed
    qsizetype fileCount = 0;
    qsizetype inFlight = 0;  // files started and not yet over
    qint64 bytesInFlight = 0;
    qint64 bytesDone = 0;  // of the files stored so far
    // The file that started or moved last (-1: none yet), its bytes so far
    // and its total (-1 when unknown).
    qsizetype file = -1;
    qint64 fileReceived = 0;
    qint64 fileTotal = -1;
    // Whether this report is that file's bytes moving (rather than a file
    // starting or ending).
    bool fileMoved = false;
    // A stream under way: its segments joined so far and in all (0: none).
    qsizetype segmentsDone = 0;
    qsizetype segmentCount = 0;
};

// What a run tells as it goes. Every call comes on the thread that runs the
// job; each has a default that ignores it, so an observer overrides only
// what it shows.
class HarvestObserver {
public:
    virtual ~HarvestObserver() = default;

    // A transfer state of the page's fetch.
    virtual void PageStateChanged(qint16 state) { Q_UNUSED(state); }
    // The page could not be fetched; the run ends.
    virtual void PageFailed(const QString& address, const RetrievalError& error) {
        Q_UNUSED(address);
        Q_UNUSED(error);
    }
    // A page read one link deeper, or a next page, could not be read; the
    // run goes on without it.
    virtual void LinkedPageFailed(const QString& address, const RetrievalError& error) {
        Q_UNUSED(address);
        Q_UNUSED(error);
    }
    // A linked or next page was not read, with why (its site's robots.txt).
    virtual void PageLeftOut(const QString& address, const QString& reason) {
        Q_UNUSED(address);
        Q_UNUSED(reason);
    }
    // Planned file `index` (0-based) of `total` is about to be fetched.
    virtual void FileStarted(qsizetype index, qsizetype total, const PlannedFile& file) {
        Q_UNUSED(index);
        Q_UNUSED(total);
        Q_UNUSED(file);
    }
    // A transfer state of the file with index `index`.
    virtual void FileStateChanged(qsizetype index, qint16 state) {
        Q_UNUSED(index);
        Q_UNUSED(state);
    }
    // The whole run's progress, whenever a file starts, moves or ends.
    virtual void ProgressChanged(const HarvestProgress& progress) { Q_UNUSED(progress); }
    virtual void FileStored(const QString& targetPath) { Q_UNUSED(targetPath); }
    virtual void FileFailed(const FileFailure& failure) { Q_UNUSED(failure); }
    // A planned file left out, with why; it is neither fetched nor a
    // failure. The settings' filters say why as a FilterRefusal.
    virtual void FileLeftOut(const PlannedFile& file, const QString& reason) {
        Q_UNUSED(file);
        Q_UNUSED(reason);
    }
    virtual void FileFilteredOut(const PlannedFile& file, const FilterRefusal& refusal) {
        Q_UNUSED(file);
        Q_UNUSED(refusal);
    }
    // A file already in the folder was kept, and its reference not fetched
    // (the existing-files choice "skip"); it counts as stored.
    virtual void FileSkipped(const QString& reference, const QString& targetPath) {
        Q_UNUSED(reference);
        Q_UNUSED(targetPath);
    }
    // A file stored, skipped as already there, or failed, besides the call
    // above that says it; files the filters leave out come only through
    // FileLeftOut. With WantsDigests, a stored file's SHA-256 is in it.
    virtual void FileEnded(const FileResult& result) { Q_UNUSED(result); }
    virtual bool WantsDigests() const { return false; }
};

}  // namespace zamuro
