#include "harvest_controller.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <limits>

#include "byte_size.h"
#include "failure_texts.h"

namespace zamuro::ui {

HarvestController::HarvestController(const HarvestControls& controls, const SharedFolder& folder,
                                     const TransferSettings& transfer, QObject* parent)
    : QObject(parent), controls_(controls), folder_(folder) {
    thread_.setObjectName(QStringLiteral("harvest"));
    worker_ = new HarvestWorker(*this, *this, this, folder_, transfer);
    worker_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    connect(worker_, &HarvestWorker::Finished, this, &HarvestController::OnFinished);
    connect(worker_, &HarvestWorker::Crashed, this, &HarvestController::Crashed);
    thread_.start();
}

HarvestController::~HarvestController() {
    Shutdown();
}

void HarvestController::Shutdown() {
    if (!thread_.isRunning()) {
        return;
    }
    if (running_) {
        // The worker may be waiting for an answer from this thread: keep
        // serving events until it has finished.
        worker_->Cancel();
        QEventLoop loop;
        connect(this, &HarvestController::Ended, &loop, &QEventLoop::quit);
        if (running_) {
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        }
    }
    thread_.quit();
    thread_.wait();
}

bool HarvestController::Start(const QString& address, const HarvestSettings& settings,
                              QSet<QString> only,
                              std::shared_ptr<const PrefetchedFiles> prefetched) {
    if (running_) {
        return false;
    }
    running_ = true;
    address_ = address;
    counts_ = {};
    clock_.start();
    fileFailures_.clear();
    failedPageAddress_.clear();
    failedPageCause_.clear();
    fileIndex_ = 0;
    fileCount_ = 0;
    controls_.progress->setRange(0, 0);  // busy until the first file is known
    controls_.progress->setFormat(QString());
    controls_.progress->show();
    worker_->ClearCancel();
    worker_->setSettings(settings);
    worker_->setPick(std::move(only), std::move(prefetched));
    QMetaObject::invokeMethod(worker_, &HarvestWorker::Run, Qt::QueuedConnection);
    return true;
}

void HarvestController::Cancel() {
    if (running_) {
        worker_->Cancel();
    }
}

void HarvestController::OnFinished(int outcome) {
    // The last state and the closing text first, and every stored file.
    worker_->FlushReports();
    controls_.files->FlushStoredFiles();
    running_ = false;
    // The picker's files are not held past its run: they go with the picker.
    worker_->setPick({}, nullptr);
    controls_.progress->hide();
    emit Ended(outcome);
}

void HarvestController::FileStarted(qsizetype index, qsizetype total, const PlannedFile&) {
    fileIndex_ = index;
    fileCount_ = total;
    ShowProgress(0, -1);
}

void HarvestController::FileStateChanged(qsizetype, qint16 state) {
    emit StateChanged(state);
}

void HarvestController::ProgressChanged(const HarvestProgress& progress) {
    // The file under way, as with one transfer at a time: the first not over.
    fileCount_ = progress.fileCount;
    fileIndex_ = qMin(progress.filesDone, qMax<qsizetype>(0, progress.fileCount - 1));
    if (progress.inFlight != 1) {
        ShowProgress(progress.bytesInFlight, -1);
    } else if (progress.fileMoved) {
        ShowProgress(progress.fileReceived, progress.fileTotal);
    }
}

void HarvestController::FileStored(const QString& targetPath) {
    controls_.files->AddStoredFile(targetPath);
    ++counts_.stored;
}

void HarvestController::FileSkipped(const QString&, const QString& targetPath) {
    // Already there, so normally listed; listed now if it came meanwhile.
    controls_.files->AddStoredFile(targetPath);
    ++counts_.skipped;
}

void HarvestController::FileFailed(const FileFailure& failure) {
    fileFailures_.append(failure);
    ++counts_.failed;
}

void HarvestController::PageFailed(const QString& address, const RetrievalError& error) {
    failedPageAddress_ = address;
    failedPageCause_ = FailureText(error);
}

void HarvestController::ShowProgress(qint64 received, qint64 total) {
    // Each file is a thousand steps, so the bar also moves within a large file.
    constexpr int kSteps = 1000;
    QProgressBar* bar = controls_.progress;
    const qint64 within =
        total > 0 ? qBound(qint64{0}, received * kSteps / total, qint64{kSteps}) : 0;
    bar->setRange(0, int(qMin<qint64>(fileCount_ * kSteps, std::numeric_limits<int>::max())));
    bar->setValue(int(qMin<qint64>(fileIndex_ * kSteps + within, bar->maximum())));
    // Literal text: a % in it must not be read as a placeholder.
    QString text =
        QCoreApplication::translate("MainWindow", "%1/%2件").arg(fileIndex_ + 1).arg(fileCount_);
    if (received > 0) {
        text = QCoreApplication::translate("MainWindow", "%1　%2", "files, then bytes")
                   .arg(text, SizeText(received));
    }
    bar->setFormat(text.replace(QLatin1Char('%'), QStringLiteral("%%")));
}

}  // namespace zamuro::ui
