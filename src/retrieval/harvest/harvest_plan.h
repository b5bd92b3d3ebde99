#pragma once

#include <QSet>
#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

#include "file_filters.h"
#include "harvest_settings.h"
#include "local_names.h"
#include "page_files.h"

namespace zamuro {

// One file of a run, in page order: what is fetched and where it goes.
struct PlannedFile {
    QString reference;     // as the scan or the page reading gave it
    QString fetchAddress;  // what is fetched: resolved, fully encoded
    QString localName;     // the name in the download folder
    QString referer;       // sent as the Referer header unless empty
    // Where the page named it, and its versions (PageFile says how).
    FileOrigin origin = FileOrigin::Unknown;
    qsizetype versionGroup = -1;
    double versionRank = 0;
    // A stream: `fetchAddress` is its playlist, `localName` the file its
    // segments are joined into.
    bool stream = false;
    // The page that named it (after redirects).
    QString page{};
};

// The files a run fetches from one page.
struct HarvestPlan {
    std::vector<PlannedFile> files;
    // References found on the page, fetchable or not: the keyword scan's
    // count (a reference that is not http or https is found but not planned);
    // for the whole page, the files it named.
    qsizetype found = 0;
    // Whole page only: files past the limit of one page, not taken.
    qsizetype leftOut = 0;
    // Files left out, in page order, each with why: by the settings'
    // filters (`refusal`), or else in plain words (`reason`).
    struct FilteredOut {
        PlannedFile file;
        QString reason;
        std::optional<FilterRefusal> refusal;
    };
    std::vector<FilteredOut> filteredOut;
};

// What the pages of one run share when it reads more than one: the fetch
// addresses planned so far (a file is fetched once, for the first page that
// names it) and, in the whole-page reading, the local names taken.
struct RunPlanning {
    QSet<QString> addresses;
#ifdef Q_OS_WIN
    RunLocalNames names{Qt::CaseInsensitive};
#else
    RunLocalNames names{Qt::CaseSensitive};
#endif
};

// Plans a run from the page's text (a playlist's text plans that stream) and its final address
// (after redirects), as the settings' mode, types and Referer choice say. The keyword scan resolves
// each reference as a browser would and takes the text after its last "/" as the name, later files
// of one name replacing earlier ones; the whole-page reading takes each address once and numbers
// the names that an earlier file of the run took ("name (2).ext"). `keyword` is not read in the
// whole-page mode. References that are not http or https are left out: there is nothing a harvest
// could fetch there, so they are neither files nor failures. With `run`, files an earlier page of
// the run planned are left out, and names are numbered across the run's pages. With
// `settings.largestOnly`, of each group of versions of one picture that the name filters leave,
// only the largest (by the page's structure) is planned; the others are left out, said smaller
// versions.
HarvestPlan PlanHarvest(QStringView page, const QString& pageAddress, const QString& keyword,
                        const HarvestSettings& settings, RunPlanning* run = nullptr);
// The whole-page plan of files already found (on a rendered page, say).
// Streams take the name `title` gives when it is not empty (several:
// "title (2).mp4"), else their playlist's.
HarvestPlan PlanPageFiles(const PageFiles& found, const QString& pageAddress,
                          const HarvestSettings& settings, RunPlanning* run = nullptr,
                          const QString& title = QString());
// The title the streams of `found` are named after: the page's (its text
// `page`), when it names any stream; else empty.
QString StreamsTitle(const PageFiles& found, QStringView page);
// The plan of a playlist's address given directly: that one stream, named
// after the address.
HarvestPlan PlanPlaylist(const QString& address, RunPlanning* run = nullptr);

// For each file of `files` that is a smaller version of another that the
// name filters leave, the index of the one kept of its group; -1 for every
// other file. Of a group the highest rank wins, the first in page order on
// a tie.
std::vector<qsizetype> LargerVersions(const QList<PageFile>& files, const FileFilters& filters);

}  // namespace zamuro
