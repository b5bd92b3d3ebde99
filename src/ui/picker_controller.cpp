#include "picker_controller.h"

#include <QCoreApplication>
#include <QStandardPaths>

#include "picker_window.h"
#include "preview_worker.h"

namespace zamuro::ui {

PickerController::PickerController(const TransferSettings& transfer, QSettings* store,
                                   QWidget* window, QObject* parent)
    : QObject(parent), store_(store), window_(window) {
    thread_.setObjectName(QStringLiteral("preview"));
    worker_ = new PreviewWorker(transfer);
    worker_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    connect(worker_, &PreviewWorker::PageRead, this, &PickerController::OnPageRead);
    connect(worker_, &PreviewWorker::PageFailed, this, &PickerController::OnPageFailed);
    connect(worker_, &PreviewWorker::FileFetched, this, [this](const PreviewedFile& file) {
        if (picker_) {
            picker_->FileFetched(file);
        }
    });
    thread_.start();
}

PickerController::~PickerController() {
    Shutdown();
}

void PickerController::Shutdown() {
    // Gone while the window is whole: its going reaches back into it.
    delete picker_.data();
    if (thread_.isRunning()) {
        worker_->Cancel();
        thread_.quit();
        thread_.wait();
    }
}

void PickerController::Cancel() {
    worker_->Cancel();
}

void PickerController::Close() {
    if (picker_) {
        picker_->close();
    }
}

void PickerController::Open(const QString& address, const QString& keyword,
                            HarvestSettings settings) {
    // One picker at a time: a new page replaces the one shown.
    Close();
    // The cache of this session, under the user's cache folder; it goes when
    // the picker closes and no harvest holds it any more.
    worker_->Cancel();
    auto cache = std::make_shared<PreviewCache>(
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
    cache_ = cache;
    auto* picker = new PickerWindow(address, store_, window_);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker_ = picker;
    connect(picker, &PickerWindow::HarvestRequested, this,
            [this, address, cache](const QStringList& addresses) {
                // One engine at a time on the site: the preview stops for the harvest.
                worker_->Cancel();
                emit HarvestRequested(address, QSet<QString>(addresses.begin(), addresses.end()),
                                      cache);
            });
    connect(picker, &QObject::destroyed, this, [this, weak = std::weak_ptr(cache)] {
        if (cache_ == weak.lock()) {
            worker_->Cancel();
            cache_.reset();
        }
    });
    // The picker shows every version; its own filter chooses among them.
    settings.largestOnly = false;
    QMetaObject::invokeMethod(
        worker_,
        [worker = worker_, address, keyword, settings, cache] {
            // After the preview before it, which the cancel above ended.
            worker->ClearCancel();
            worker->Preview(address, keyword, settings, cache);
        },
        Qt::QueuedConnection);
}

void PickerController::OnPageRead(const QString& address, const QString& pageAddress,
                                  const QList<PlannedFile>& files) {
    if (!picker_ || picker_->windowTitle() !=
                        QCoreApplication::translate("Picker", "選んで取得 — %1").arg(address)) {
        return;
    }
    picker_->setFiles(pageAddress, files);
    picker_->show();
    emit Opened();
}

void PickerController::OnPageFailed(const QString& address, const RetrievalError& error) {
    if (picker_) {
        picker_->deleteLater();
    }
    emit PageFailed(address, error);
}

}  // namespace zamuro::ui
