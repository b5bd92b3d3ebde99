#include "harvest_job.h"

#include <QDate>
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "file_queue.h"
#include "folder_template.h"
#include "transfer_engine.h"

namespace zamuro {

using Kind = RetrievalError::Kind;

QString StatusSomeFailed(qsizetype failedCount) {
    return QStringLiteral("終了．%1件のファイルを保存できませんでした．").arg(failedCount);
}

HarvestJob::HarvestJob(TransferClient& inet, HarvestHost& host, HarvestObserver& observer,
                       HarvestSettings settings)
    : inet_(inet), host_(host), observer_(observer), settings_(std::move(settings)) {}

HarvestOutcome HarvestJob::Run() {
    // A cancellation belongs to the run it arrived before or during; once the
    // run is over, the job and the client are clear for the next one. The
    // page's states go to the observer for as long as the run lasts.
    CancelToken& cancel = inet_.cancelToken();
    struct RunScope {
        HarvestJob& job;
        CancelToken& cancel;
        ~RunScope() {
            job.inet_.setStateHandler(nullptr);
            cancel.Reset();
        }
    } scope{*this, cancel};
    inet_.setStateHandler([this](qint16 state) { observer_.PageStateChanged(state); });
    const auto cancelled = [&cancel] { return cancel.IsCancelled(); };
    const auto end = [this](HarvestOutcome outcome, const QString& status) {
        host_.SetStatusText(status);
        return outcome;
    };

    // Read as the run starts: what other runs added meanwhile is theirs.
    std::unique_ptr<DownloadArchive> archive;
    if (!settings_.archiveFile.isEmpty()) {
        try {
            archive = std::make_unique<DownloadArchive>(settings_.archiveFile);
        } catch (const RetrievalError& e) {
            observer_.PageFailed(settings_.archiveFile, e);
            return end(HarvestOutcome::PageFailed, kStatusPageFailed);
        }
    }

    const QString address = host_.AddressText();
    QString page;
    try {
        page = inet_.OpenURL(address, icString);
    } catch (const RetrievalError& e) {
        if (e.kind() == Kind::Cancelled || cancelled()) {
            return end(HarvestOutcome::Cancelled, kStatusCancelled);
        }
        observer_.PageFailed(address, e);
        return end(HarvestOutcome::PageFailed, kStatusPageFailed);
    }

    // References are relative to where the page came from after redirects.
    QString pageAddress = inet_.EffectiveAddress();
    if (pageAddress.isEmpty()) {
        pageAddress = address;
    }
    // The whole-page reading has no use for the keyword: it is not asked for.
    const QString keyword =
        settings_.mode == ReadingMode::Keyword ? host_.KeywordText() : QString();
    const HarvestPlan harvestPlan = PlanHarvest(page, pageAddress, keyword, settings_);
    const QString subfolder = settings_.folderTemplate.isEmpty()
                                  ? QString()
                                  : ExpandFolderTemplate(settings_.folderTemplate, pageAddress,
                                                         PageTitle(page), QDate::currentDate());
    page = QString();
    for (const HarvestPlan::FilteredOut& left : harvestPlan.filteredOut) {
        observer_.FileLeftOut(left.file, left.reason);
    }
    const std::vector<PlannedFile>& plan = harvestPlan.files;
    if (plan.empty()) {
        return end(HarvestOutcome::NoFiles, kStatusNoFiles);
    }

    if (cancelled()) {
        return end(HarvestOutcome::Cancelled, kStatusCancelled);
    }
    FileQueue queue(host_, observer_, plan, settings_.existingFiles, settings_.unnamedPartialFiles);
    queue.setChecks(settings_.checks);
    queue.setArchive(archive.get());
    queue.setSubfolder(subfolder);
    EngineSettings engineSettings;
    engineSettings.maxTransfers =
        std::clamp(settings_.parallelTransfers, HarvestSettings::kMinParallelTransfers,
                   HarvestSettings::kMaxParallelTransfers);
    // As many connections as transfers, to one host and in all.
    inet_.pool().setLimits({engineSettings.maxTransfers, engineSettings.maxTransfers});
    engineSettings.retries =
        std::clamp(settings_.retries, HarvestSettings::kMinRetries, HarvestSettings::kMaxRetries);
    TransferEngine engine(inet_.pool(), cancel, settings_.transfer, engineSettings);
    if (!engine.Run(queue) || cancelled()) {
        return end(HarvestOutcome::Cancelled, kStatusCancelled);
    }
    const qsizetype failed = queue.failed();
    return failed == 0 ? end(HarvestOutcome::Finished, kStatusFinished)
                       : end(HarvestOutcome::SomeFailed, StatusSomeFailed(failed));
}

}  // namespace zamuro