#pragma once

#include <QSet>
#include <QString>
#include <memory>

#include "harvest_host.h"
#include "harvest_plan.h"
#include "harvest_settings.h"
#include "prefetched_files.h"
#include "transfer_client.h"

namespace zamuro {

class DownloadArchive;

class RobotsRules;

// Closing status texts of a run.
inline const QString kStatusFinished = QStringLiteral("終了．");
inline const QString kStatusNoFiles = QStringLiteral("ファイルが存在しない．");
inline const QString kStatusPageFailed = QStringLiteral("ページを取得できませんでした．");
inline const QString kStatusCancelled = QStringLiteral("中止しました．");
// Added to the closing status when a page without files runs scripts.
inline const QString kHintTryRendered = QStringLiteral(
    "スクリプトで作るページのようです．「スクリプトを実行してから読む」をお試しください．");
// "終了．N件のファイルを保存できませんでした．"
QString StatusSomeFailed(qsizetype failedCount);
// While the page renders, counting the seconds.
QString StatusRendering(int seconds);
// Added to the closing status of a run that read more than one page:
// "Nページを読みました．"; and when robots.txt kept it from some:
// "robots.txt によりNページを読みませんでした．".
QString StatusPagesRead(qsizetype pages);
QString StatusPagesRefused(qsizetype pages);

enum class HarvestOutcome { Finished, NoFiles, SomeFailed, PageFailed, Cancelled };

// One harvest: fetch the page, scan it, plan the files, then fetch and store
// them, several at once (HarvestSettings::parallelTransfers) over the
// connections of the client's pool (see FileQueue for where each goes). Each
// file streams into a temporary file in the download folder that is renamed
// to its local name only when complete. The outcome is that of fetching the
// files one by one in page order: two files of the same name are never in
// flight at once, and the later one is left.
class HarvestJob {
public:
    HarvestJob(TransferClient& inet, HarvestHost& host, HarvestObserver& observer,
               HarvestSettings settings = {});

    // Read by the next run.
    void setSettings(const HarvestSettings& settings) { settings_ = settings; }
    const HarvestSettings& settings() const { return settings_; }
    // For the next runs: only the files whose fetch address is in `only`
    // (every file when it is empty); a file `prefetched` holds whole is
    // stored from there, not fetched again.
    void setPick(QSet<QString> only, std::shared_ptr<const PrefetchedFiles> prefetched) {
        only_ = std::move(only);
        prefetched_ = std::move(prefetched);
    }

    // Runs one harvest to its end and returns how it ended; the closing
    // status text has been given to the host by then. Failures of the page
    // or of single files are reported to the observer, not thrown; only what
    // the host or the observer itself throws leaves Run.
    //
    // The client's cancel token stops it: raised before or during Run, it
    // ends that run with "中止しました．". Run resets the token when it
    // returns, so the job and the client are ready for a new run.
    HarvestOutcome Run();

    // The last run found no file on a page that runs scripts, read without
    // them: its closing status says a rendered reading may find more.
    bool suggestedRendering() const { return suggestedRendering_; }

    // Pages the last run read (1 for a run of one page, 0 when the page
    // failed), and those robots.txt kept it from.
    qsizetype pagesRead() const { return pagesRead_; }
    qsizetype pagesRefused() const { return pagesRefused_; }

private:
    struct PageReading;
    struct PlannedRun;
    // How a run ends: its outcome and the status it leaves.
    struct RunEnd {
        HarvestOutcome outcome;
        QString status;
    };

    // Saves the cookies and tells the host the run's closing status.
    HarvestOutcome End(RunEnd ended);
    // Reads the typed page, and the pages it leads to, into the files of the
    // run; how the run ends when it ends there.
    std::optional<RunEnd> PlanRun(PlannedRun& run);
    // Fetches the planned files into the folder, then the streams among them.
    RunEnd FetchFiles(PlannedRun& run, DownloadArchive* archive);

    // Fetches (or renders) one page and plans its files; throws
    // RetrievalError when the page cannot be read.
    PageReading ReadPage(const QString& address, RunPlanning& planning);
    // Loads the page in zamuro-render and reads what it shows.
    PageReading ReadRenderedPage(const QString& address, RunPlanning& planning);
    // After the typed page: the pages it links to and the next pages, as
    // the settings say, their files added to `plan`. Throws a cancellation.
    void FollowLinks(PageReading& first, RunPlanning& planning, HarvestPlan& plan);
    // Reads a linked or next page into `plan`; false when it could not be
    // read (reported) or robots.txt keeps us from it.
    bool ReadFollowedPage(const QString& address, RunPlanning& planning, HarvestPlan& plan,
                          RobotsRules& robots, PageReading* reading);
    // Writes the run's cookies where the settings say, if anywhere; a
    // failure goes to the observer.
    void SaveCookies();
    // Tells the observer of a file the plan left out.
    void ReportLeftOut(const HarvestPlan::FilteredOut& left);

    TransferClient& inet_;
    HarvestHost& host_;
    HarvestObserver& observer_;
    HarvestSettings settings_;
    QSet<QString> only_;
    std::shared_ptr<const PrefetchedFiles> prefetched_;
    bool suggestedRendering_ = false;
    qsizetype pagesRead_ = 0;
    qsizetype pagesRefused_ = 0;
};

}  // namespace zamuro
