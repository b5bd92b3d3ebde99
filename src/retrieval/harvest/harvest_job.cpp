#include "harvest_job.h"

#include <QCoreApplication>
#include <QDate>
#include <QRegularExpression>
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "address_resolution.h"
#include "curl_transfer.h"
#include "file_queue.h"
#include "folder_template.h"
#include "followed_pages.h"
#include "harvest_limits.h"
#include "page_links.h"
#include "page_scripts.h"
#include "rendered_reading.h"
#include "run_cookies.h"
#include "stream_harvest.h"
#include "transfer_engine.h"
#include "zamuro_version.h"

namespace zamuro {

using Kind = RetrievalError::Kind;

namespace {

// The closing texts for the window's translation; zamuro-cli installs none,
// so it keeps the Japanese that scripts read.
[[maybe_unused]] constexpr const char* kClosingTexts[] = {
    QT_TRANSLATE_NOOP("StatusLine", "終了．"),
    QT_TRANSLATE_NOOP("StatusLine", "ファイルが存在しない．"),
    QT_TRANSLATE_NOOP("StatusLine", "ページを取得できませんでした．"),
    QT_TRANSLATE_NOOP("StatusLine", "中止しました．"),
    QT_TRANSLATE_NOOP(
        "StatusLine",
        "スクリプトで作るページのようです．「スクリプトを実行してから読む」をお試しください．"),
};

QString Closing(const QString& text) {
    return QCoreApplication::translate("StatusLine", text.toUtf8().constData());
}

}  // namespace

QString StatusSomeFailed(qsizetype failedCount) {
    return QCoreApplication::translate("StatusLine", "終了．%1件のファイルを保存できませんでした．")
        .arg(failedCount);
}

QString StatusPagesRead(qsizetype pages) {
    return QCoreApplication::translate("StatusLine", "%1ページを読みました．").arg(pages);
}

QString StatusPagesRefused(qsizetype pages) {
    return QCoreApplication::translate("StatusLine",
                                       "robots.txt により%1ページを読みませんでした．")
        .arg(pages);
}

QString StatusRendering(int seconds) {
    return QCoreApplication::translate("StatusLine",
                                       "スクリプトを実行してページを読んでいます（%1秒）")
        .arg(seconds);
}

// What reading one page gave.
struct HarvestJob::PageReading {
    HarvestPlan plan;
    PageLinks links;
    QString address;  // as asked for
    QString finalAddress;
    QString title;
    bool holdsScripts = false;
};

HarvestJob::HarvestJob(TransferClient& inet, HarvestHost& host, HarvestObserver& observer,
                       HarvestSettings settings)
    : inet_(inet), host_(host), observer_(observer), settings_(std::move(settings)) {}

struct HarvestJob::PlannedRun {
    HarvestPlan plan;
    QString subfolder;  // of the download folder, from the folder template
};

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
    pagesRead_ = 0;
    pagesRefused_ = 0;

    // Read as the run starts: what other runs added meanwhile is theirs.
    std::unique_ptr<DownloadArchive> archive;
    if (!settings_.archiveFile.isEmpty()) {
        try {
            archive = std::make_unique<DownloadArchive>(settings_.archiveFile);
        } catch (const RetrievalError& e) {
            observer_.PageFailed(settings_.archiveFile, e);
            return End({HarvestOutcome::PageFailed, kStatusPageFailed});
        }
    }
    PlannedRun run;
    if (std::optional<RunEnd> ended = PlanRun(run)) {
        return End(*ended);
    }
    return End(FetchFiles(run, archive.get()));
}

HarvestOutcome HarvestJob::End(RunEnd ended) {
    // A run of one page ends with its own words; one that read more (or was
    // kept from some) says so after them.
    ended.status = Closing(ended.status);
    SaveCookies();
    if (ended.outcome != HarvestOutcome::Cancelled && ended.outcome != HarvestOutcome::PageFailed) {
        if (pagesRead_ > 1) {
            ended.status += StatusPagesRead(pagesRead_);
        }
        if (pagesRefused_ > 0) {
            ended.status += StatusPagesRefused(pagesRefused_);
        }
    }
    host_.SetStatusText(ended.status);
    return ended.outcome;
}

std::optional<HarvestJob::RunEnd> HarvestJob::PlanRun(PlannedRun& run) {
    const auto cancelled = [this] { return inet_.cancelToken().IsCancelled(); };
    const RunEnd cancelledEnd{HarvestOutcome::Cancelled, kStatusCancelled};
    const QString address = host_.AddressText();
    suggestedRendering_ = false;
    RunPlanning planning;
    PageReading first;
    try {
        first = ReadPage(address, planning);
    } catch (const RetrievalError& e) {
        if (e.kind() == Kind::Cancelled || cancelled()) {
            return cancelledEnd;
        }
        observer_.PageFailed(address, e);
        return RunEnd{HarvestOutcome::PageFailed, kStatusPageFailed};
    }
    pagesRead_ = 1;
    // The template's folder, named from the typed page (its title when read
    // as text).
    if (!settings_.folderTemplate.isEmpty()) {
        run.subfolder = ExpandFolderTemplate(settings_.folderTemplate,
                                             settings_.render ? address : first.finalAddress,
                                             first.title, QDate::currentDate());
    }
    for (const HarvestPlan::FilteredOut& left : first.plan.filteredOut) {
        ReportLeftOut(left);
    }
    run.plan = std::move(first.plan);
    run.plan.filteredOut.clear();
    if (settings_.follow || settings_.nextPages > 0) {
        try {
            FollowLinks(first, planning, run.plan);
        } catch (const RetrievalError&) {
            return cancelledEnd;
        }
        if (cancelled()) {
            return cancelledEnd;
        }
    }
    suggestedRendering_ = run.plan.files.empty() && first.holdsScripts;
    // A run narrowed to chosen files (the picker) takes only those.
    if (!only_.isEmpty()) {
        std::erase_if(run.plan.files, [this](const PlannedFile& file) {
            return !only_.contains(file.fetchAddress);
        });
    }
    if (run.plan.files.empty()) {
        return RunEnd{HarvestOutcome::NoFiles,
                      suggestedRendering_ ? Closing(kStatusNoFiles) + Closing(kHintTryRendered)
                                          : kStatusNoFiles};
    }
    if (cancelled()) {
        return cancelledEnd;
    }
    return std::nullopt;
}

HarvestJob::RunEnd HarvestJob::FetchFiles(PlannedRun& run, DownloadArchive* archive) {
    CancelToken& cancel = inet_.cancelToken();
    // Streams go after the files, one at a time, each one file of the run.
    const std::vector<PlannedFile> streams = StreamHarvest::TakeStreams(run.plan.files);
    FileQueue queue(host_, observer_, run.plan.files, settings_.existingFiles,
                    settings_.unnamedPartialFiles, settings_.continuePartials,
                    settings_.serverTimes, prefetched_.get());
    queue.setChecks(settings_.checks);
    queue.setArchive(archive);
    queue.setSubfolder(run.subfolder);
    // The keyword scan keeps the names the page wrote.
    queue.setServerNames(settings_.mode == ReadingMode::WholePage && settings_.contentDisposition);
    queue.setLaterFiles(qsizetype(streams.size()));
    const EngineSettings engineSettings = EngineSettingsFor(settings_, inet_.pool());
    // One file at a time stays strictly one after the other: each is
    // stored before the next begins.
    queue.setStoreAside(engineSettings.connections > 1);
    TransferEngine engine(inet_.pool(), cancel, settings_.transfer, engineSettings);
    bool ran = false;
    try {
        ran = engine.Run(queue);
    } catch (const RetrievalError& e) {
        // The cookies file went unreadable after the page was fetched.
        if (e.kind() != Kind::Storage) {
            throw;
        }
        observer_.PageFailed(e.address(), e);
        return {HarvestOutcome::PageFailed, kStatusPageFailed};
    }
    if (!ran || cancel.IsCancelled()) {
        return {HarvestOutcome::Cancelled, kStatusCancelled};
    }
    HarvestProgress progress = queue.progress();
    StreamHarvest streamHarvest(inet_, host_, observer_, settings_, progress);
    streamHarvest.setArchive(archive);
    streamHarvest.setSubfolder(run.subfolder);
    if (!streamHarvest.RunAll(streams, qsizetype(run.plan.files.size())) || cancel.IsCancelled()) {
        return {HarvestOutcome::Cancelled, kStatusCancelled};
    }
    const qsizetype failed = queue.failed() + streamHarvest.failed();
    return failed == 0 ? RunEnd{HarvestOutcome::Finished, kStatusFinished}
                       : RunEnd{HarvestOutcome::SomeFailed, StatusSomeFailed(failed)};
}

void HarvestJob::ReportLeftOut(const HarvestPlan::FilteredOut& left) {
    if (left.refusal) {
        observer_.FileFilteredOut(left.file, *left.refusal);
    } else {
        observer_.FileLeftOut(left.file, left.reason);
    }
}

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

HarvestJob::PageReading HarvestJob::ReadPage(const QString& address, RunPlanning& planning) {
    if (settings_.render) {
        return ReadRenderedPage(address, planning);
    }
    // The client keeps the per-host pause (--wait) for every page request,
    // robots.txt included; pages go one at a time over its one connection.
    const QString page = inet_.OpenURL(address, icString);
    PageReading reading;
    reading.address = address;
    // References are relative to where the page came from after redirects.
    reading.finalAddress = inet_.EffectiveAddress();
    if (reading.finalAddress.isEmpty()) {
        reading.finalAddress = address;
    }
    // The whole-page reading has no use for the keyword: it is not asked for.
    const QString keyword =
        settings_.mode == ReadingMode::Keyword ? host_.KeywordText() : QString();
    reading.plan = PlanHarvest(page, reading.finalAddress, keyword, settings_, &planning);
    reading.holdsScripts = reading.plan.files.empty() && PageHoldsScripts(page);
    if (!settings_.folderTemplate.isEmpty()) {
        reading.title = PageTitle(page);
    }
    if (settings_.follow || settings_.nextPages > 0) {
        reading.links = CollectPageLinks(
            page, QUrl(reading.finalAddress),
            FileTypeSet::ForChoice(settings_.types, settings_.mode, settings_.customTypes));
    }
    return reading;
}

HarvestJob::PageReading HarvestJob::ReadRenderedPage(const QString& address,
                                                     RunPlanning& planning) {
    RenderOptions options = RenderOptionsForPage(settings_, inet_.pool(), address);
    // The scripts may take the whole render time: the status says so.
    options.onSecond = [this](int seconds) { host_.SetStatusText(StatusRendering(seconds)); };
    host_.SetStatusText(StatusRendering(0));
    const RenderedPage page = RenderPage(QUrl(address), options, inet_.cancelToken());
    const FileTypeSet types =
        FileTypeSet::ForChoice(settings_.types, ReadingMode::WholePage, settings_.customTypes);
    PageReading reading;
    reading.address = address;
    reading.finalAddress = page.finalAddress.toString();
    const PageFiles found = RenderedPageFiles(page, types);
    reading.plan = PlanPageFiles(found, reading.finalAddress, settings_, &planning,
                                 StreamsTitle(found, page.dom));
    if (settings_.follow || settings_.nextPages > 0) {
        reading.links = CollectPageLinks(page.dom, page.finalAddress, types);
    }
    return reading;
}

void HarvestJob::FollowLinks(PageReading& first, RunPlanning& planning, HarvestPlan& plan) {
    // An expression that cannot be read chooses nothing (the command line
    // refuses it before the run).
    std::optional<QRegularExpression> pattern;
    if (!settings_.followPattern.isEmpty()) {
        pattern.emplace(settings_.followPattern);
    }
    const qsizetype maxPages = std::max(1, settings_.maxPages);
    const QUrl site(first.finalAddress);
    // The typed page is not read again, under either of its addresses.
    QSet<QString> visited{FetchAddressText(QUrl(first.address)),
                          FetchAddressText(site.adjusted(QUrl::RemoveFragment))};
    RobotsRules robots(
        [this](const QString& address, const TransferClient::ByteSink& sink) {
            inet_.OpenURL(address, icByteArray, sink);
        },
        ProductToken(QString::fromLatin1(kUserAgent)));

    PageLinks current = std::move(first.links);
    int nextLeft = settings_.nextPages;
    while (true) {
        if (settings_.follow) {
            for (const QString& link : std::as_const(current.pages)) {
                if (pagesRead_ >= maxPages) {
                    break;
                }
                const QUrl url(link);
                // The next page is read as such below, its own links followed.
                if (visited.contains(link) || (nextLeft > 0 && link == current.next) ||
                    (!settings_.followOtherSites && !SameSite(url, site)) ||
                    (pattern && !pattern->match(link).hasMatch())) {
                    continue;
                }
                visited.insert(link);
                ReadFollowedPage(link, planning, plan, robots, nullptr);
            }
        }
        // The page's own continuation: read wherever it is, as far as asked.
        const QString next = current.next;
        if (nextLeft <= 0 || next.isEmpty() || visited.contains(next) || pagesRead_ >= maxPages) {
            return;
        }
        --nextLeft;
        visited.insert(next);
        PageReading reading;
        if (!ReadFollowedPage(next, planning, plan, robots, &reading)) {
            return;
        }
        visited.insert(reading.finalAddress);
        current = std::move(reading.links);
    }
}

bool HarvestJob::ReadFollowedPage(const QString& address, RunPlanning& planning, HarvestPlan& plan,
                                  RobotsRules& robots, PageReading* reading) {
    if (!settings_.ignoreRobots && !robots.Allows(QUrl(address))) {
        ++pagesRefused_;
        observer_.PageLeftOut(address, QStringLiteral("robots.txt"));
        return false;
    }
    PageReading read;
    try {
        read = ReadPage(address, planning);
    } catch (const RetrievalError& e) {
        if (e.kind() == Kind::Cancelled || inet_.cancelToken().IsCancelled()) {
            throw;
        }
        observer_.LinkedPageFailed(address, e);
        return false;
    }
    ++pagesRead_;
    for (const HarvestPlan::FilteredOut& left : read.plan.filteredOut) {
        ReportLeftOut(left);
    }
    plan.found += read.plan.found;
    plan.leftOut += read.plan.leftOut;
    for (PlannedFile& file : read.plan.files) {
        plan.files.push_back(std::move(file));
    }
    if (reading != nullptr) {
        *reading = std::move(read);
    }
    return true;
}

}  // namespace zamuro
