#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <mutex>

#include "cancel_token.h"
#include "connection_pool.h"
#include "harvest_job.h"
#include "transfer_client.h"

namespace zamuro::ui {

// The download folder as the window shows it, readable from any thread
// without waiting for the window's thread.
class SharedFolder {
public:
    void set(const QString& folder) {
        const std::lock_guard lock(mutex_);
        folder_ = folder;
    }
    QString get() const {
        const std::lock_guard lock(mutex_);
        return folder_;
    }

private:
    mutable std::mutex mutex_;
    QString folder_;
};

// Runs harvests on a worker thread. It owns the harvesting transfer instance
// `Inet`, its connections and the cancel token; the window's host operations
// and reports are reached through `uiHost` and `uiObserver`, always on the
// thread of `uiContext` (the window's thread): the address and keyword
// questions wait for their answer there; the folder is read from `folder`;
// the reports are queued in the order they happen, except that transfer
// states, the status text and progress are merged to the screen's pace (the
// latest always shown).
class HarvestWorker : public QObject {
    Q_OBJECT
public:
    HarvestWorker(HarvestHost& uiHost, HarvestObserver& uiObserver, QObject* uiContext,
                  const SharedFolder& folder, TransferSettings settings);
    ~HarvestWorker() override;

    // Read by the next run; callable from any thread.
    void setSettings(const HarvestSettings& settings);
    // The files the next runs take, and copies fetched before (see
    // HarvestJob::setPick); callable from any thread.
    void setPick(QSet<QString> only, std::shared_ptr<const PrefetchedFiles> prefetched);
    // Shows at once the merged reports not shown yet; on the window's thread.
    void FlushReports();

    // Forgets an earlier cancellation; the window calls it before each run.
    void ClearCancel();
    // Stops the running harvest, or the next one if it has not begun yet.
    // Callable from any thread.
    void Cancel();

public slots:
    // One harvest; runs on the worker thread.
    void Run();

signals:
    // The run has ended; `outcome` is a HarvestOutcome.
    void Finished(int outcome);
    // The run broke off for a reason the job did not report itself.
    void Crashed(const QString& cause);

private:
    class ThreadHost;

    std::unique_ptr<ThreadHost> host_;
    ConnectionPool pool_;
    CancelToken cancel_;
    TransferClient Inet;
    std::mutex mutex_;
    HarvestSettings settings_;                           // guarded by mutex_
    QSet<QString> only_;                                 // guarded by mutex_
    std::shared_ptr<const PrefetchedFiles> prefetched_;  // guarded by mutex_
};

}  // namespace zamuro::ui
