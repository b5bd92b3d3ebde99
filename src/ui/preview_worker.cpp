#include "preview_worker.h"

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
    QString page;
    try {
        page = Inet2.OpenURL(address, icString);
    } catch (const RetrievalError& e) {
        if (!cancel_.IsCancelled()) {
            emit PageFailed(address, e);
        }
        emit Finished();
        return;
    }
    QString pageAddress = Inet2.EffectiveAddress();
    if (pageAddress.isEmpty()) {
        pageAddress = address;
    }
    const HarvestPlan plan = PlanHarvest(page, pageAddress, keyword, settings);
    page = QString();
    emit PageRead(address, pageAddress, QList<PlannedFile>(plan.files.begin(), plan.files.end()));
    if (cache && cache->isValid() && !plan.files.empty()) {
        PreviewFetch fetch(Inet2, *cache, settings);
        fetch.Run(plan.files, [this](const PreviewedFile& file) { emit FileFetched(file); });
    }
    emit Finished();
}

}  // namespace zamuro::ui
