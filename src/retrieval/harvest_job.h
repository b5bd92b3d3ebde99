#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "harvest_settings.h"
#include "prefetched_files.h"
#include "transfer_client.h"

namespace zamuro {

// Closing status texts of a run.
inline const QString kStatusFinished = QStringLiteral("終了．");
inline const QString kStatusNoFiles = QStringLiteral("ファイルが存在しない．");
inline const QString kStatusPageFailed = QStringLiteral("ページを取得できませんでした．");
inline const QString kStatusCancelled = QStringLiteral("中止しました．");
// "終了．N件のファイルを保存できませんでした．"
QString StatusSomeFailed(qsizetype failedCount);

struct FileFailure {
    QString reference;     // as the page wrote it
    QString fetchAddress;  // what was fetched
    QString targetPath;    // where it was to be stored (may be empty)
    QString cause;         // plain words
    RetrievalError::Reason reason = RetrievalError::Reason::Other;
    long httpStatus = 0;  // for Reason::HttpStatus
};

enum class HarvestOutcome { Finished, NoFiles, SomeFailed, PageFailed, Cancelled };

// Where a harvest stands: files over of all, and the bytes of the files in
// flight (those running now; a file tried again starts from zero).
struct HarvestProgress {
    qsizetype filesDone = 0;  // stored or failed
    qsizetype fileCount = 0;
    qsizetype inFlight = 0;  // files started and not yet over
    qint64 bytesInFlight = 0;
    qint64 bytesDone = 0;  // of the files stored so far
};

// What a run reads its inputs from and reports to. The first five are the
// window's; the rest have defaults so a host need only override what it shows.
class HarvestHost {
public:
    virtual ~HarvestHost() = default;

    virtual QString AddressText() = 0;
    virtual QString KeywordText() = 0;
    virtual QString DownloadFolder() = 0;
    virtual void SetStatusText(const QString& text) = 0;
    virtual void RefreshFileList() = 0;

    // Reference `index` (0-based) of `total` is about to be fetched.
    virtual void FileStarted(qsizetype index, qsizetype total, const QString& reference,
                             const QString& fetchAddress) {
        Q_UNUSED(index);
        Q_UNUSED(total);
        Q_UNUSED(reference);
        Q_UNUSED(fetchAddress);
    }
    // Bytes of the current file so far and its total (-1 when unknown). With
    // several files in flight, of the one that moved last.
    virtual void FileProgress(qint64 received, qint64 total) {
        Q_UNUSED(received);
        Q_UNUSED(total);
    }
    // Bytes of the file with reference `index` so far, and its total.
    virtual void FileBytes(qsizetype index, qint64 received, qint64 total) {
        Q_UNUSED(index);
        Q_UNUSED(received);
        Q_UNUSED(total);
    }
    // A transfer state of the file with reference `index` (the page's own
    // states come through the client's state handler).
    virtual void FileStateChanged(qsizetype index, qint16 state) {
        Q_UNUSED(index);
        Q_UNUSED(state);
    }
    // The whole run's progress, whenever a file starts, moves or ends.
    virtual void ProgressChanged(const HarvestProgress& progress) { Q_UNUSED(progress); }
    virtual void FileStored(const QString& targetPath) { Q_UNUSED(targetPath); }
    virtual void FileFailed(const FileFailure& failure) { Q_UNUSED(failure); }
    // A file already in the folder was kept, and its reference not fetched
    // (the existing-files choice "skip"); it counts as stored.
    virtual void FileSkipped(const QString& reference, const QString& targetPath) {
        Q_UNUSED(reference);
        Q_UNUSED(targetPath);
    }
    virtual void PageFailed(const QString& address, const RetrievalError& error) {
        Q_UNUSED(address);
        Q_UNUSED(error);
    }
};

// The text after the reference's last "/".
QString LocalName(const QString& reference);
// Why a local name must not be used as a file name in the download folder
// (empty, "." or "..", a separator of this platform, a NUL), or nothing when
// it may be used. Names the file system itself refuses are found when storing.
std::optional<QString> LocalNameRefusal(const QString& localName);
// The folder and the local name joined by the platform's separator, unless
// the folder already ends with one.
QString TargetPath(const QString& folder, const QString& localName);

// One file of a run, in page order: what is fetched and where it goes.
struct PlannedFile {
    QString reference;     // as the scan or the page reading gave it
    QString fetchAddress;  // what is fetched: resolved, fully encoded
    QString localName;     // the name in the download folder
    QString referer;       // sent as the Referer header unless empty
};

// The files a run fetches from one page.
struct HarvestPlan {
    std::vector<PlannedFile> files;
    // References found on the page, fetchable or not: the keyword scan's
    // count (a reference that is not http or https is found but not planned);
    // for the whole page, the files it named.
    qsizetype found = 0;
    // Whole page only: files past the limit of one page, not taken.
    qsizetype leftOut = 0;
};

// Plans a run from the page's text and its final address (after redirects),
// as the settings' mode, types and Referer choice say. The keyword scan
// resolves each reference as a browser would and takes the text after its
// last "/" as the name, later files of one name replacing earlier ones; the
// whole-page reading takes each address once and numbers the names that an
// earlier file of the run took ("name (2).ext"). `keyword` is not read in
// the whole-page mode. References that are not http or https are left out:
// there is nothing a harvest could fetch there, so they are neither files
// nor failures.
HarvestPlan PlanHarvest(QStringView page, const QString& pageAddress, const QString& keyword,
                        const HarvestSettings& settings);

// One harvest: fetch the page, scan it, plan the files, then fetch and store
// them, several at once (HarvestSettings::parallelTransfers) over the page's
// connections. Each file streams into a temporary file in the download
// folder that is renamed to its local name only when complete. The outcome
// is that of fetching the files one by one in page order: two files of the
// same name are never in flight at once, and the later one is left.
//
// A file already in the folder before the run (one this run did not store)
// is replaced, skipped (not fetched; reported through FileSkipped) or kept
// beside the new one ("name (2).ext", the first free name, taken atomically
// so that two runs into one folder never take the same name), as
// HarvestSettings::existingFiles says. Whichever, a file without any write
// permission is never replaced: that file fails.
class HarvestJob {
public:
    HarvestJob(TransferClient& inet, HarvestHost& host, HarvestSettings settings = {});

    // Read by the next run.
    void setSettings(const HarvestSettings& settings) { settings_ = settings; }
    const HarvestSettings& settings() const { return settings_; }
    // For the next runs: only the files whose fetch address is in `only`
    // (every file when it is empty); a file `prefetched` holds whole is
    // stored from there, not fetched again.
    void setPick(QSet<QString> only, std::shared_ptr<const PrefetchedFiles> prefetched) {
        only_ = std::move(only);
        prefetched_ = std::move(prefetched);
    }

    // Runs one harvest to its end and returns how it ended; the closing
    // status text has been given to the host by then. Failures of the page
    // or of single files are reported to the host, not thrown; only what the
    // host itself throws leaves Run.
    HarvestOutcome Run();

    // Stops a running harvest promptly; callable from any thread, and from a
    // signal handler (it only stores lock-free atomics). A cancellation that
    // arrives before or during Run ends that run with "中止しました．"; the
    // job and the client are ready for a new run when Run returns.
    void Cancel();

private:
    class FileQueue;

    TransferClient& inet_;
    HarvestHost& host_;
    HarvestSettings settings_;
    QSet<QString> only_;
    std::shared_ptr<const PrefetchedFiles> prefetched_;
    std::atomic<bool> cancelled_{false};
};

}  // namespace zamuro
