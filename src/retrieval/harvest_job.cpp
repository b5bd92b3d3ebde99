/*
 * Runs one harvest from start to finish. It reads the page, either as plain text or through the
 * rendered reading, and plans its files. Each file the filters leave out is reported to the
 * observer, and the rest are narrowed to the picked files. The plan is then handed to a FileQueue
 * that a TransferEngine works through. Every return goes through the `end` lambda, which saves
 * cookies and sets the closing status. RunScope undoes the run's hooks on every exit, including an
 * exception leaving Run, so the state handler that captures `this` never outlives the run and the
 * cancel token is clear for the next one.
 */
#include "harvest_job.h"

#include <QDate>
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "curl_transfer.h"
#include "file_queue.h"
#include "folder_template.h"
#include "harvest_limits.h"
#include "page_scripts.h"
#include "rendered_reading.h"
#include "transfer_engine.h"

namespace zamuro {

using Kind = RetrievalError::Kind;

// For example, 3 gives "終了．3件のファイルを保存できませんでした．".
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
    // Installed only after `scope` exists, so its removal is certain.
    inet_.setStateHandler([this](qint16 state) { observer_.PageStateChanged(state); });
    const auto cancelled = [&cancel] { return cancel.IsCancelled(); };
    const auto end = [this](HarvestOutcome outcome, const QString& status) {
        SaveCookies();
        host_.SetStatusText(status);
        return outcome;
    };

    // Read as the run starts: what other runs added meanwhile is theirs.
    std::unique_ptr<DownloadArchive> archive;
    // An empty archive setting leaves `archive` null, and the queue then gets no archive.
    if (!settings_.archiveFile.isEmpty()) {
        try {
            archive = std::make_unique<DownloadArchive>(settings_.archiveFile);
        } catch (const RetrievalError& e) {
            // An unreadable archive fails the page before anything is fetched.
            observer_.PageFailed(settings_.archiveFile, e);
            return end(HarvestOutcome::PageFailed, kStatusPageFailed);
        }
    }

    const QString address = host_.AddressText();
    // Reset on every run; only the plain reading sets it again, so a previous run's hint cannot
    // carry over.
    suggestedRendering_ = false;
    HarvestPlan harvestPlan;
    // The template's folder, named from the page (its title when read as text).
    QString subfolder;
    if (settings_.render) {
        // ReadRenderedPage has already reported any failure that was not a cancellation, so here
        // only the outcome is chosen.
        if (!ReadRenderedPage(address, harvestPlan)) {
            return cancelled() ? end(HarvestOutcome::Cancelled, kStatusCancelled)
                               : end(HarvestOutcome::PageFailed, kStatusPageFailed);
        }
    } else {
        QString page;
        try {
            page = inet_.OpenURL(address, icString);
        } catch (const RetrievalError& e) {
            // A cancellation shows up either as the error's kind or as the token; neither case is
            // reported as a page failure.
            if (e.kind() == Kind::Cancelled || cancelled()) {
                return end(HarvestOutcome::Cancelled, kStatusCancelled);
            }
            observer_.PageFailed(address, e);
            return end(HarvestOutcome::PageFailed, kStatusPageFailed);
        }

        // References are relative to where the page came from after redirects.
        QString pageAddress = inet_.EffectiveAddress();
        // An empty effective address falls back to the address that was typed.
        if (pageAddress.isEmpty()) {
            pageAddress = address;
        }
        // The whole-page reading has no use for the keyword: it is not asked for.
        const QString keyword =
            settings_.mode == ReadingMode::Keyword ? host_.KeywordText() : QString();
        harvestPlan = PlanHarvest(page, pageAddress, keyword, settings_);
        // The hint is set only when nothing was planned and the page holds scripts; it is appended
        // to the NoFiles status below.
        suggestedRendering_ = harvestPlan.files.empty() && PageHoldsScripts(page);
        if (!settings_.folderTemplate.isEmpty()) {
            subfolder = ExpandFolderTemplate(settings_.folderTemplate, pageAddress, PageTitle(page),
                                             QDate::currentDate());
        }
    }
    // The rendered reading gives the template the typed address and no title.
    if (settings_.render && !settings_.folderTemplate.isEmpty()) {
        subfolder = ExpandFolderTemplate(settings_.folderTemplate, address, QString(),
                                         QDate::currentDate());
    }
    for (const HarvestPlan::FilteredOut& left : harvestPlan.filteredOut) {
        observer_.FileLeftOut(left.file, left.reason);
    }
    // A run narrowed to chosen files (the picker) takes only those.
    if (!only_.isEmpty()) {
        // The pick is matched on fetchAddress and applied after the filtered-out files were
        // reported, so those are reported even when they were not picked.
        std::erase_if(harvestPlan.files, [this](const PlannedFile& file) {
            return !only_.contains(file.fetchAddress);
        });
    }
    const std::vector<PlannedFile>& plan = harvestPlan.files;
    // An empty plan ends as NoFiles even if a cancellation arrived meanwhile, because the cancel
    // check comes after this.
    if (plan.empty()) {
        return end(HarvestOutcome::NoFiles,
                   suggestedRendering_ ? kStatusNoFiles + kHintTryRendered : kStatusNoFiles);
    }

    if (cancelled()) {
        return end(HarvestOutcome::Cancelled, kStatusCancelled);
    }
    // `prefetched_` may be null, in which case every file is fetched.
    FileQueue queue(host_, observer_, plan, settings_.existingFiles, settings_.unnamedPartialFiles,
                    settings_.continuePartials, settings_.serverTimes, prefetched_.get());
    queue.setChecks(settings_.checks);
    queue.setArchive(archive.get());
    queue.setSubfolder(subfolder);
    // The keyword scan keeps the names the page wrote.
    queue.setServerNames(settings_.mode == ReadingMode::WholePage && settings_.contentDisposition);
    TransferEngine engine(inet_.pool(), cancel, settings_.transfer,
                          EngineSettingsFor(settings_, inet_.pool()));
    bool ran = false;
    // Only Storage errors become a page failure here. Any other kind is rethrown, leaving Run
    // without `end`, so neither cookies nor a status are saved.
    try {
        ran = engine.Run(queue);
    } catch (const RetrievalError& e) {
        // The cookies file went unreadable after the page was fetched.
        if (e.kind() != Kind::Storage) {
            throw;
        }
        observer_.PageFailed(e.address(), e);
        return end(HarvestOutcome::PageFailed, kStatusPageFailed);
    }
    // A run the engine did not finish, or any set cancellation, ends as Cancelled even if some
    // files were stored.
    if (!ran || cancelled()) {
        return end(HarvestOutcome::Cancelled, kStatusCancelled);
    }
    const qsizetype failed = queue.failed();
    return failed == 0 ? end(HarvestOutcome::Finished, kStatusFinished)
                       : end(HarvestOutcome::SomeFailed, StatusSomeFailed(failed));
}

// A cookie-saving failure is reported with the cookies file as its address rather than thrown, so
// `end` still sets the status afterwards.
void HarvestJob::SaveCookies() {
    const QString& file = settings_.transfer.saveCookiesFile;
    if (file.isEmpty()) {
        return;
    }
    try {
        inet_.pool().curl().SaveCookies(file);
    } catch (const RetrievalError& e) {
        observer_.PageFailed(file, e);
    }
}

bool HarvestJob::ReadRenderedPage(const QString& address, HarvestPlan& plan) {
    RenderOptions options;
    // When the program is still empty after FindRenderProgram, the throw below turns that into a
    // reported page failure.
    options.program =
        settings_.renderProgram.isEmpty() ? FindRenderProgram() : settings_.renderProgram;
    // Clamped to at least one second, so a setting of 0 or -5 renders for 1 s.
    options.renderTime = std::chrono::seconds(std::max(1, settings_.renderTimeSeconds));
    try {
        if (options.program.isEmpty()) {
            throw RetrievalError(Kind::Network, address,
                                 QStringLiteral("the rendered reading is not installed "
                                                "(zamuro-render was not found)"));
        }
        const RenderedPage page = RenderPage(QUrl(address), options, inet_.cancelToken());
        // Types are chosen as for the whole page whatever settings_.mode says, because a rendered
        // page is always read whole.
        const FileTypeSet types =
            FileTypeSet::ForChoice(settings_.types, ReadingMode::WholePage, settings_.customTypes);
        plan =
            PlanPageFiles(RenderedPageFiles(page, types), page.finalAddress.toString(), settings_);
        return true;
    } catch (const RetrievalError& e) {
        // A cancellation goes unreported; false is returned either way, and the caller tells the
        // two apart by the token.
        if (e.kind() != Kind::Cancelled && !inet_.cancelToken().IsCancelled()) {
            observer_.PageFailed(address, e);
        }
        return false;
    }
}

}  // namespace zamuro
