#include "harvest_worker.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QTimer>
#include <exception>
#include <optional>
#include <utility>

namespace zamuro::ui {

// The worker thread's side of the window's host operations. The address and
// keyword questions block the worker until the window's thread has answered;
// that thread never waits for the worker while the worker can be asking (see
// Form1), so this cannot deadlock. The folder is read without asking. Reports
// are queued and so arrive in order. States, status texts and progress only
// keep their latest value here: one queued flush shows it, at most once per
// frame, however fast the transfers report.
class HarvestWorker::ThreadHost : public HarvestHost, public HarvestObserver {
public:
    ThreadHost(HarvestHost& ui, HarvestObserver& uiObserver, QObject* context,
               const SharedFolder& folder)
        : ui_(ui), uiObserver_(uiObserver), context_(context), folder_(folder) {
        frameClock_.start();
    }

    QString AddressText() override {
        return Ask([this] { return ui_.AddressText(); });
    }
    QString KeywordText() override {
        return Ask([this] { return ui_.KeywordText(); });
    }
    QString DownloadFolder() override { return folder_.get(); }
    void SetStatusText(const QString& text) override {
        Post([&](Pending& p) { p.status = Status{true, -1, 0, text}; });
    }
    // Every stored file reaches the list through FileStored, one entry each; a
    // re-read of the whole folder per file would cost as much as the folder.
    void RefreshFileList() override {}
    // Merged with the progress that follows it: a flush shows a file's start
    // and then the latest progress, which knows of that start.
    void FileStarted(qsizetype index, qsizetype total, const PlannedFile& file) override {
        Post([&](Pending& p) { p.started = Started{index, total, file}; });
    }
    void PageStateChanged(qint16 state) override { FileStateChanged(-1, state); }
    void FileStateChanged(qsizetype index, qint16 state) override {
        Post([&](Pending& p) { p.status = Status{true, index, state, QString()}; });
    }
    void ProgressChanged(const HarvestProgress& progress) override {
        Post([&](Pending& p) { p.progress = progress; });
    }
    void FileStored(const QString& targetPath) override {
        Tell([this, targetPath] { uiObserver_.FileStored(targetPath); });
    }
    void FileSkipped(const QString& reference, const QString& targetPath) override {
        Tell([this, reference, targetPath] { uiObserver_.FileSkipped(reference, targetPath); });
    }
    void FileFailed(const FileFailure& failure) override {
        Tell([this, failure] { uiObserver_.FileFailed(failure); });
    }
    void PageFailed(const QString& address, const RetrievalError& error) override {
        Tell([this, address, error] { uiObserver_.PageFailed(address, error); });
    }

    // On the window's thread: shows what is pending.
    void Flush() {
        Pending p;
        {
            const std::lock_guard lock(mutex_);
            p = std::exchange(pending_, Pending());
            scheduled_ = false;
        }
        frameClock_.restart();
        if (p.started) {
            uiObserver_.FileStarted(p.started->index, p.started->total, p.started->file);
        }
        if (p.progress) {
            uiObserver_.ProgressChanged(*p.progress);
        }
        if (p.status.set) {
            if (p.status.text.isNull()) {
                uiObserver_.FileStateChanged(p.status.index, p.status.state);
            } else {
                ui_.SetStatusText(p.status.text);
            }
        }
    }

private:
    struct Status {
        bool set = false;
        qsizetype index = -1;
        qint16 state = 0;
        QString text;  // a status text rather than a state when not null
    };
    struct Started {
        qsizetype index = 0;
        qsizetype total = 0;
        PlannedFile file;
    };
    struct Pending {
        Status status;
        std::optional<Started> started;
        std::optional<HarvestProgress> progress;
    };

    template <typename Change>
    void Post(Change change) {
        const std::lock_guard lock(mutex_);
        change(pending_);
        if (scheduled_) {
            return;
        }
        scheduled_ = true;
        QMetaObject::invokeMethod(
            context_,
            [this] {
                // At most one flush per frame: a flush soon after the last
                // waits for the next frame, taking whatever came meanwhile.
                constexpr qint64 kFrameMs = 16;
                const qint64 since = frameClock_.elapsed();
                if (since < kFrameMs) {
                    QTimer::singleShot(int(kFrameMs - since), context_, [this] { Flush(); });
                } else {
                    Flush();
                }
            },
            Qt::QueuedConnection);
    }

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
    HarvestObserver& uiObserver_;
    QObject* context_;
    const SharedFolder& folder_;
    std::mutex mutex_;
    Pending pending_;           // guarded by mutex_
    bool scheduled_ = false;    // guarded by mutex_
    QElapsedTimer frameClock_;  // the window's thread only
};

HarvestWorker::HarvestWorker(HarvestHost& uiHost, HarvestObserver& uiObserver, QObject* uiContext,
                             const SharedFolder& folder, TransferSettings settings)
    : host_(std::make_unique<ThreadHost>(uiHost, uiObserver, uiContext, folder)),
      Inet(pool_, cancel_, settings) {
    settings_.transfer = settings;
}

void HarvestWorker::setSettings(const HarvestSettings& settings) {
    const std::lock_guard lock(mutex_);
    settings_ = settings;
}

void HarvestWorker::setPick(QSet<QString> only, std::shared_ptr<const PrefetchedFiles> prefetched) {
    const std::lock_guard lock(mutex_);
    only_ = std::move(only);
    prefetched_ = std::move(prefetched);
}

void HarvestWorker::FlushReports() {
    host_->Flush();
}

HarvestWorker::~HarvestWorker() = default;

void HarvestWorker::ClearCancel() {
    cancel_.Reset();
}

void HarvestWorker::Cancel() {
    // Before the run begins, it ends that run at once; the run resets it
    // when it ends.
    cancel_.Cancel();
}

void HarvestWorker::Run() {
    HarvestJob job(Inet, *host_, *host_);
    {
        const std::lock_guard lock(mutex_);
        job.setSettings(settings_);
        job.setPick(only_, prefetched_);
        // The page is fetched under the same settings as the files.
        Inet.setSettings(settings_.transfer);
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
    if (!crash.isEmpty()) {
        emit Crashed(crash);
    }
    emit Finished(static_cast<int>(outcome));
}

}  // namespace zamuro::ui
