#include "harvest_worker.h"

#include <QMetaObject>
#include <exception>
#include <utility>

namespace zamuro::ui {

// The worker thread's side of the window's host operations. Questions block
// the worker until the window's thread has answered; that thread never waits
// for the worker while the worker can be asking (see Form1), so this cannot
// deadlock. Reports are queued and so arrive in order, interleaved correctly
// with the state notifications, which are queued to the same thread.
class HarvestWorker::ThreadHost : public HarvestHost {
public:
    ThreadHost(HarvestHost& ui, QObject* context) : ui_(ui), context_(context) {}

    QString AddressText() override {
        return Ask([this] { return ui_.AddressText(); });
    }
    QString KeywordText() override {
        return Ask([this] { return ui_.KeywordText(); });
    }
    QString DownloadFolder() override {
        return Ask([this] { return ui_.DownloadFolder(); });
    }
    void SetStatusText(const QString& text) override {
        Tell([this, text] { ui_.SetStatusText(text); });
    }
    void RefreshFileList() override {
        Tell([this] { ui_.RefreshFileList(); });
    }
    void FileStarted(qsizetype index, qsizetype total, const QString& reference,
                     const QString& fetchAddress) override {
        Tell([this, index, total, reference, fetchAddress] {
            ui_.FileStarted(index, total, reference, fetchAddress);
        });
    }
    void FileProgress(qint64 received, qint64 total) override {
        // The transfer client already reports at most ten times a second.
        Tell([this, received, total] { ui_.FileProgress(received, total); });
    }
    void FileStored(const QString& targetPath) override {
        Tell([this, targetPath] { ui_.FileStored(targetPath); });
    }
    void FileFailed(const FileFailure& failure) override {
        Tell([this, failure] { ui_.FileFailed(failure); });
    }
    void PageFailed(const QString& address, const QString& cause) override {
        Tell([this, address, cause] { ui_.PageFailed(address, cause); });
    }

private:
    template <typename Question>
    QString Ask(Question question) {
        QString answer;
        QMetaObject::invokeMethod(context_, std::move(question), Qt::BlockingQueuedConnection,
                                  &answer);
        return answer;
    }
    template <typename Report>
    void Tell(Report report) {
        QMetaObject::invokeMethod(context_, std::move(report), Qt::QueuedConnection);
    }

    HarvestHost& ui_;
    QObject* context_;
};

HarvestWorker::HarvestWorker(HarvestHost& uiHost, QObject* uiContext, TransferSettings settings)
    : host_(std::make_unique<ThreadHost>(uiHost, uiContext)), Inet(settings) {
    Inet.setStateHandler([this](qint16 state) { emit StateChanged(state); });
}

HarvestWorker::~HarvestWorker() = default;

void HarvestWorker::ClearCancel() {
    const std::lock_guard lock(mutex_);
    cancelRequested_ = false;
}

void HarvestWorker::Cancel() {
    const std::lock_guard lock(mutex_);
    cancelRequested_ = true;
    if (job_) {
        job_->Cancel();
    }
}

void HarvestWorker::Run() {
    HarvestJob job(Inet, *host_);
    {
        const std::lock_guard lock(mutex_);
        job_ = &job;
        // A cancellation that came before the run began ends it at once. Any
        // other is stale: one that reached the previous job as it was ending
        // may have left the client cancelled.
        if (cancelRequested_) {
            job.Cancel();
        } else {
            Inet.ResetCancel();
        }
    }
    HarvestOutcome outcome = HarvestOutcome::Cancelled;
    QString crash;
    try {
        outcome = job.Run();
    } catch (const std::exception& e) {
        // The job reports its own failures; anything else must not end the
        // thread with an uncaught exception.
        crash = QString::fromLocal8Bit(e.what());
    } catch (...) {
        crash = QStringLiteral("unknown error");
    }
    {
        const std::lock_guard lock(mutex_);
        job_ = nullptr;
    }
    if (!crash.isEmpty()) {
        emit Crashed(crash);
    }
    emit Finished(static_cast<int>(outcome));
}

SourceWorker::SourceWorker(TransferSettings settings) : Inet1(settings) {}

SourceWorker::~SourceWorker() = default;

void SourceWorker::Cancel() {
    Inet1.Cancel();
}

void SourceWorker::Fetch(const QString& address) {
    try {
        // An error page is shown too: its source is what the user asked for.
        const QString text = Inet1.FetchPage(address).text;
        emit Fetched(address, text);
    } catch (const RetrievalError& e) {
        emit Failed(address, e.cause());
    } catch (const std::exception& e) {
        emit Failed(address, QString::fromLocal8Bit(e.what()));
    }
}

}  // namespace zamuro::ui
