#pragma once

#include <QString>
#include <atomic>
#include <optional>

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
};

enum class HarvestOutcome { Finished, NoFiles, SomeFailed, PageFailed, Cancelled };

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
    // Bytes of the current file so far and its total (-1 when unknown).
    virtual void FileProgress(qint64 received, qint64 total) {
        Q_UNUSED(received);
        Q_UNUSED(total);
    }
    virtual void FileStored(const QString& targetPath) { Q_UNUSED(targetPath); }
    virtual void FileFailed(const FileFailure& failure) { Q_UNUSED(failure); }
    virtual void PageFailed(const QString& address, const QString& cause) {
        Q_UNUSED(address);
        Q_UNUSED(cause);
    }
};

// The base address: the address up to its last "/" from position 8 on, or
// the address with "/" appended.
QString BaseAddress(const QString& address);
// The reference itself when it is absolute (http:// or https://, any case),
// else the base address followed by the reference.
QString FetchAddress(const QString& baseAddress, const QString& reference);
// The text after the reference's last "/".
QString LocalName(const QString& reference);
// Why a local name must not be used as a file name in the download folder
// (empty, "." or "..", a separator of this platform, a NUL), or nothing when
// it may be used. Names the file system itself refuses are found when storing.
std::optional<QString> LocalNameRefusal(const QString& localName);
// The folder and the local name joined by the platform's separator, unless
// the folder already ends with one.
QString TargetPath(const QString& folder, const QString& localName);

// One harvest: fetch the page, scan it, fetch and store every file. Each file
// streams into a temporary file in the download folder that is renamed to its
// local name only when complete. While the files are fetched, the client's
// progress handler is the host's FileProgress (the previous one comes back at
// the end of the run).
class HarvestJob {
public:
    HarvestJob(TransferClient& inet, HarvestHost& host);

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
    TransferClient& inet_;
    HarvestHost& host_;
    std::atomic<bool> cancelled_{false};
};

}  // namespace zamuro
