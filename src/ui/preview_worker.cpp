#include "preview_worker.h"

#include <QThread>

#include "harvest_limits.h"
#include "rendered_reading.h"
#include "run_cookies.h"

namespace zamuro::ui {

PreviewWorker::PreviewWorker(TransferSettings settings) : Inet2(pool_, cancel_, settings) {}

PreviewWorker::~PreviewWorker() = default;

void PreviewWorker::Cancel() {
    cancel_.Cancel();
}

void PreviewWorker::ClearCancel() {
    cancel_.Reset();
}

void PreviewWorker::Preview(const QString& address, const QString& keyword,
                            const HarvestSettings& settings, std::shared_ptr<PreviewCache> cache) {
    if (cancel_.IsCancelled()) {
        emit Finished();
        return;
    }
    Inet2.setSettings(settings.transfer);
    QString pageAddress;
    HarvestPlan plan;
    try {
        if (settings.render) {
            // What the page shows once its scripts ran, read as a whole page.
            const RenderedPage rendered =
                RenderPage(QUrl(address), RenderOptionsForPage(settings, pool_, address), cancel_);
            pageAddress = rendered.finalAddress.toString();
            const PageFiles found = RenderedPageFiles(
                rendered, FileTypeSet::ForChoice(settings.types, ReadingMode::WholePage,
                                                 settings.customTypes));
            plan = PlanPageFiles(found, pageAddress, settings, nullptr,
                                 StreamsTitle(found, rendered.dom));
        } else {
            const QString page = Inet2.OpenURL(address, icString);
            pageAddress = Inet2.EffectiveAddress();
            if (pageAddress.isEmpty()) {
                pageAddress = address;
            }
            plan = PlanHarvest(page, pageAddress, keyword, settings);
        }
    } catch (const RetrievalError& e) {
        if (!cancel_.IsCancelled()) {
            emit PageFailed(address, e);
        }
        emit Finished();
        return;
    }
    emit PageRead(address, pageAddress, QList<PlannedFile>(plan.files.begin(), plan.files.end()));
    if (cache && cache->isValid() && !plan.files.empty()) {
        // Fetching and storing hundreds of files yield to the window's thread,
        // which shows what arrives, so that it stays answering on a busy
        // machine: on a thread of the scheduler's idle class (on Linux), one
        // of its own, since a thread does not leave that class and the
        // renderer this thread starts would inherit it.
        std::unique_ptr<QThread> fetching(QThread::create([&] {
            PreviewFetch fetch(Inet2, *cache, settings);
            fetch.Run(plan.files, [this](const PreviewedFile& file) { emit FileFetched(file); });
        }));
        fetching->start(QThread::IdlePriority);
        fetching->wait();
    }
    emit Finished();
}

}  // namespace zamuro::ui
