#pragma once

#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "harvest_host.h"
#include "harvest_plan.h"
#include "harvest_settings.h"
#include "part_file.h"
#include "transfer_engine.h"

namespace zamuro {

// The files of one run as the engine's queue: hands out the plan in page
// order, holding back a file while an earlier one of the same name is not
// over, skips or stores beside files already in the folder as the settings
// say, and stores or drops what each transfer brought.
//
// A file already in the folder before the run (one this run did not store)
// is replaced, skipped (not fetched; reported through FileSkipped) or kept
// beside the new one ("name (2).ext", the first free name, taken atomically
// so that two runs into one folder never take the same name). Whichever, a
// file without any write permission is never replaced: that file fails.
class FileQueue : public TransferQueue {
public:
    FileQueue(HarvestHost& host, HarvestObserver& observer, const std::vector<PlannedFile>& plan,
              ExistingFiles existing, bool unnamedPartialFiles);
    ~FileQueue() override;

    qsizetype failed() const { return failed_; }

    bool NextRequest(qsizetype& id, TransferRequest& request) override;
    TransferClient::ByteSink TryStarted(qsizetype id, int attempt) override;
    void TryFailed(qsizetype id, const RetrievalError& cause,
                   std::chrono::milliseconds wait) override;
    void Finished(qsizetype id, const std::optional<RetrievalError>& result) override;
    void StateChanged(qsizetype id, qint16 state) override;
    void Progress(qsizetype id, qint64 received, qint64 total) override;

private:
    struct File {
        bool started = false;
        QString folder;
        QString targetPath;
        // Stored under the first free numbered name rather than over a file.
        bool beside = false;
        std::unique_ptr<PartFile> part;
        qint64 received = 0;
    };

    static QString NameKey(const QString& localName);
    qsizetype NextStartable();
    bool Prepare(qsizetype i);
    void ReportProgress(bool moved = false);

    HarvestHost& host_;
    HarvestObserver& observer_;
    const std::vector<PlannedFile>& plan_;
    ExistingFiles existing_;
    bool unnamedPartialFiles_;
    std::vector<File> files_;
    std::map<QString, qsizetype> busyNames_;
    // Target path as planned -> where this run stored it.
    std::map<QString, QString> storedByRun_;
    qsizetype next_ = 0;
    qsizetype failed_ = 0;
    HarvestProgress progress_;
};

}  // namespace zamuro
