#include "source_controller.h"

#include "source_worker.h"

namespace zamuro::ui {

SourceController::SourceController(const TransferSettings& transfer, QObject* parent)
    : QObject(parent) {
    thread_.setObjectName(QStringLiteral("page source"));
    worker_ = new SourceWorker(transfer);
    worker_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    connect(worker_, &SourceWorker::Fetched, this, [this](const QString&, const QString& text) {
        running_ = false;
        emit Fetched(text);
    });
    connect(worker_, &SourceWorker::Failed, this,
            [this](const QString& address, const RetrievalError& error) {
                running_ = false;
                emit Failed(address, error);
            });
    thread_.start();
}

SourceController::~SourceController() {
    Shutdown();
}

void SourceController::Shutdown() {
    if (thread_.isRunning()) {
        worker_->Cancel();
        thread_.quit();
        thread_.wait();
    }
}

bool SourceController::Fetch(const QString& address, const TransferSettings& transfer) {
    if (running_) {
        return false;
    }
    running_ = true;
    QMetaObject::invokeMethod(
        worker_,
        [worker = worker_, address, transfer] {
            worker->setTransferSettings(transfer);
            worker->Fetch(address);
        },
        Qt::QueuedConnection);
    return true;
}

void SourceController::Cancel() {
    if (running_) {
        worker_->Cancel();
    }
}

}  // namespace zamuro::ui
