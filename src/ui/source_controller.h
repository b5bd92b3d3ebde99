#pragma once

#include <QObject>
#include <QThread>

#include "retrieval_error.h"
#include "transfer_settings.h"

namespace zamuro::ui {

class SourceWorker;

// Fetches a page's source for the window on a worker thread, one at a time.
class SourceController : public QObject {
    Q_OBJECT
public:
    explicit SourceController(const TransferSettings& transfer, QObject* parent = nullptr);
    ~SourceController() override;

    // Fetches the source of `address` with `transfer`; false while a fetch
    // is under way.
    bool Fetch(const QString& address, const TransferSettings& transfer);
    void Cancel();
    // Stops the fetch under way and ends the worker's thread.
    void Shutdown();
    bool running() const { return running_; }

signals:
    void Fetched(const QString& text);
    void Failed(const QString& address, const zamuro::RetrievalError& error);

private:
    QThread thread_;
    SourceWorker* worker_ = nullptr;  // lives in thread_
    bool running_ = false;
};

}  // namespace zamuro::ui
