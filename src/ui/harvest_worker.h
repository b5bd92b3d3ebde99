#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <mutex>

#include "harvest_job.h"
#include "transfer_client.h"

namespace zamuro::ui {

// Runs harvests on a worker thread. It owns the harvesting transfer instance
// `Inet`; the window's host operations are reached through `uiHost`, always on
// the thread of `uiContext` (the window's thread): the three questions wait
// for their answer there, the reports are queued in the order they happen.
class HarvestWorker : public QObject {
    Q_OBJECT
public:
    HarvestWorker(HarvestHost& uiHost, QObject* uiContext, TransferSettings settings);
    ~HarvestWorker() override;

    // Forgets an earlier cancellation; the window calls it before each run.
    void ClearCancel();
    // Stops the running harvest, or the next one if it has not begun yet.
    // Callable from any thread.
    void Cancel();

public slots:
    // One harvest; runs on the worker thread.
    void Run();

signals:
    // A transfer state of `Inet`.
    void StateChanged(qint16 state);
    // The run has ended; `outcome` is a HarvestOutcome.
    void Finished(int outcome);
    // The run broke off for a reason the job did not report itself.
    void Crashed(const QString& cause);

private:
    class ThreadHost;

    std::unique_ptr<ThreadHost> host_;
    TransferClient Inet;
    std::mutex mutex_;
    HarvestJob* job_ = nullptr;  // the running job, guarded by mutex_
    bool cancelRequested_ = false;
};

// Fetches page sources on a worker thread through its own transfer instance
// `Inet1`, whose states nobody shows. Whatever page the server sends is
// fetched, an error page too; only a fetch that brings no page fails.
class SourceWorker : public QObject {
    Q_OBJECT
public:
    explicit SourceWorker(TransferSettings settings);
    ~SourceWorker() override;

    // Stops the running fetch and every later one; for shutting down.
    // Callable from any thread.
    void Cancel();

public slots:
    void Fetch(const QString& address);

signals:
    void Fetched(const QString& address, const QString& text);
    void Failed(const QString& address, const QString& cause);

private:
    TransferClient Inet1;
};

}  // namespace zamuro::ui
