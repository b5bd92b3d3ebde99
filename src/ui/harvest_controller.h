#pragma once

#include <QElapsedTimer>
#include <QLineEdit>
#include <QList>
#include <QObject>
#include <QProgressBar>
#include <QThread>
#include <chrono>
#include <memory>

#include "folder_lists.h"
#include "harvest_job.h"
#include "harvest_notice.h"
#include "harvest_worker.h"

namespace zamuro::ui {

// What the window's harvests read and show.
struct HarvestControls {
    QLineEdit* keyword;      // read when a run asks for its keyword
    FileList* files;         // the download folder's files: stored ones are added
    QProgressBar* progress;  // files done of N and the current file's bytes
};

// Runs the window's harvests on a worker thread, one at a time: answers the
// job's questions and shows its reports on the window's thread, keeps the
// run's counts and failures, and moves the progress bar. The status line
// and the transfer states go to the window through its signals.
class HarvestController : public QObject, public HarvestHost, public HarvestObserver {
    Q_OBJECT
public:
    HarvestController(const HarvestControls& controls, const SharedFolder& folder,
                      const TransferSettings& transfer, QObject* parent = nullptr);
    ~HarvestController() override;

    // Starts a run of `address`; `only` and `prefetched` narrow it to the
    // files a picker chose. False when a run is under way.
    bool Start(const QString& address, const HarvestSettings& settings, QSet<QString> only,
               std::shared_ptr<const PrefetchedFiles> prefetched);
    // Stops the run under way, if any.
    void Cancel();
    // Stops the run under way and waits for it to end, serving the window's
    // events meanwhile (the worker may be waiting for an answer), then ends
    // the worker's thread. The window calls it before its controls go.
    void Shutdown();

    bool running() const { return running_; }
    // The run under way or the last one: its address, what it did with its
    // files, its failures and how long it ran.
    const QString& address() const { return address_; }
    const HarvestCounts& counts() const { return counts_; }
    qsizetype fileCount() const { return fileCount_; }
    const QList<FileFailure>& fileFailures() const { return fileFailures_; }
    const QString& failedPageAddress() const { return failedPageAddress_; }
    const QString& failedPageCause() const { return failedPageCause_; }  // in Japanese
    std::chrono::milliseconds elapsed() const {
        return std::chrono::milliseconds(clock_.isValid() ? clock_.elapsed() : 0);
    }

    // HarvestHost, answered on the window's thread.
    QString AddressText() override { return address_; }
    QString KeywordText() override { return controls_.keyword->text(); }
    QString DownloadFolder() override { return folder_.get(); }
    void SetStatusText(const QString& text) override { emit StatusText(text); }
    void RefreshFileList() override { controls_.files->Refresh(); }
    // HarvestObserver, shown on the window's thread.
    void FileStarted(qsizetype index, qsizetype total, const PlannedFile& file) override;
    void FileStateChanged(qsizetype index, qint16 state) override;
    void ProgressChanged(const HarvestProgress& progress) override;
    void FileStored(const QString& targetPath) override;
    void FileSkipped(const QString& reference, const QString& targetPath) override;
    void FileFailed(const FileFailure& failure) override;
    void PageFailed(const QString& address, const RetrievalError& error) override;

signals:
    // The harvest's status text, and a transfer state to show.
    void StatusText(const QString& text);
    void StateChanged(qint16 state);
    // The run has ended, its last reports shown; `outcome` is a HarvestOutcome.
    void Ended(int outcome);
    // The run broke off for a reason the job did not report itself.
    void Crashed(const QString& cause);

private:
    void OnFinished(int outcome);
    void ShowProgress(qint64 received, qint64 total);

    HarvestControls controls_;
    const SharedFolder& folder_;
    QThread thread_;
    HarvestWorker* worker_ = nullptr;  // lives in thread_
    bool running_ = false;

    QString address_;
    HarvestCounts counts_;
    QList<FileFailure> fileFailures_;
    QString failedPageAddress_;
    QString failedPageCause_;
    qsizetype fileIndex_ = 0;
    qsizetype fileCount_ = 0;
    QElapsedTimer clock_;
};

}  // namespace zamuro::ui
