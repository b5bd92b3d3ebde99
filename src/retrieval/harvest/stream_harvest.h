#pragma once

#include <QSet>
#include <QString>

#include "download_archive.h"
#include "harvest_host.h"
#include "harvest_settings.h"
#include "transfer_client.h"

namespace zamuro {

// The streams of a run, each stored as one file: its playlists read through
// the client, its segments fetched through the transfer engine on the
// client's pool, joined and remuxed (see StreamFetch, RemuxStream). A stream
// counts as one file of the run; its bytes are its segments'.
class StreamHarvest {
public:
    StreamHarvest(TransferClient& inet, HarvestHost& host, HarvestObserver& observer,
                  const HarvestSettings& settings, HarvestProgress& progress);

    void setArchive(DownloadArchive* archive) { archive_ = archive; }
    void setSubfolder(const QString& subfolder) { subfolder_ = subfolder; }

    // Fetches and stores stream `file`, file `index` of the run; its
    // failure goes to the observer. False when the run was cancelled (a
    // live recording cancelled is stored first, with what it holds).
    bool Run(const PlannedFile& file, qsizetype index);
    // Runs `streams` in order, numbered from `first`; false when cancelled.
    bool RunAll(const std::vector<PlannedFile>& streams, qsizetype first);
    // Takes the streams out of `plan`; the files stay, in order.
    static std::vector<PlannedFile> TakeStreams(std::vector<PlannedFile>& plan);
    qsizetype failed() const { return failed_; }

private:
    struct Target;
    // Where the file goes, or nothing when it is skipped or left out (said).
    bool Prepare(const PlannedFile& file, Target& target);
    // Fetches, joins and stores; throws RetrievalError. False when cancelled.
    bool Fetch(const PlannedFile& file, Target& target);
    void Store(Target& target, const std::vector<QString>& tracks);
    // Removes what earlier runs left in `folder` and no run will take up
    // again, once a run: kept partials a week old, hidden pieces of a run
    // that was killed.
    void RemoveStale(const QString& folder);
    void Report(qint64 bytes, qsizetype done, qsizetype count);

    TransferClient& inet_;
    HarvestHost& host_;
    HarvestObserver& observer_;
    const HarvestSettings& settings_;
    HarvestProgress& progress_;
    DownloadArchive* archive_ = nullptr;
    QString subfolder_;
    qsizetype failed_ = 0;
    qsizetype index_ = -1;
    QSet<QString> staleChecked_;
};

}  // namespace zamuro
