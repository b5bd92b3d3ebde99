#pragma once

#include <QCryptographicHash>
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "background_stores.h"
#include "download_archive.h"
#include "folder_listing.h"
#include "harvest_host.h"
#include "harvest_plan.h"
#include "harvest_settings.h"
#include "part_file.h"
#include "prefetched_files.h"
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
// Why a file already in the folder was not fetched, in English.
inline const QString kAlreadyThere = QStringLiteral("already in the folder");

class FileQueue : public TransferQueue {
public:
    // With `continuePartials`, an interrupted file of at least
    // kKeptFileBytes stays in the folder as a hidden partial, and the next
    // run that plans its address into that folder continues it; partials
    // older than a week go.
    FileQueue(HarvestHost& host, HarvestObserver& observer, const std::vector<PlannedFile>& plan,
              ExistingFiles existing, bool unnamedPartialFiles, bool continuePartials = false,
              bool serverTimes = false, const PrefetchedFiles* prefetched = nullptr);
    ~FileQueue() override;

    qsizetype failed() const { return failed_; }
    // The run's files after this queue's (its streams): counted in the
    // progress from the start.
    void setLaterFiles(qsizetype count) { progress_.fileCount = qsizetype(plan_.size()) + count; }
    const HarvestProgress& progress() const { return progress_; }
    // What each file is checked for as it arrives; one left out is said
    // through FileLeftOut.
    void setChecks(const FileChecks& checks) { checks_ = checks; }
    // Addresses stored by earlier runs are left out ("取得済み"), and each
    // one stored is added to it. Null: none.
    void setArchive(DownloadArchive* archive) { archive_ = archive; }
    // Files go into this folder under the download folder ("/" between
    // levels, each a safe name), made when the first file needs it.
    void setSubfolder(const QString& subfolder) { subfolder_ = subfolder; }
    // A file takes the name its answer gives (Content-Disposition), made
    // safe, when it is stored. The name is known only then, so the rules
    // for names taken apply at that moment: a name another file of this run
    // stored under gets the next number ("name (2).ext"), and one already
    // in the folder is replaced, skipped or kept beside as for any file.
    void setServerNames(bool on) { serverNames_ = on; }
    // Whole files are named in the folder on a thread of their own, while
    // the next transfers go on (see BackgroundStores). Off: each is stored
    // before the engine goes on.
    void setStoreAside(bool on) { storeAside_ = on; }

    bool NextRequest(qsizetype& id, TransferRequest& request) override;
    TransferClient::ByteSink TryStarted(qsizetype id, int attempt) override;
    qint64 TryFailed(qsizetype id, const RetrievalError& cause, std::chrono::milliseconds wait,
                     bool resumable) override;
    void BodyBegins(qsizetype id, bool continues, qint64 length, const QByteArray& validator,
                    qint64 serverTime) override;
    void ServerName(qsizetype id, const QString& name) override;

    // Files at least this large are kept between runs when interrupted.
    static constexpr qint64 kKeptFileBytes = qint64(1) << 20;
    void Finished(qsizetype id, const std::optional<RetrievalError>& result) override;
    void StateChanged(qsizetype id, qint16 state) override;
    void Progress(qsizetype id, qint64 received, qint64 total) override;
    void Settle() override;
    void Idle() override { stores_.Release(); }
    bool Unsettled() const override { return stores_.unsettled() > 0; }
    void SettleAll() override;

private:
    struct File {
        bool started = false;
        QString folder;
        QString targetPath;
        // Stored under the first free numbered name rather than over a file.
        bool beside = false;
        std::unique_ptr<PartFile> part;
        // Bytes kept from earlier tries, which this try continues.
        qint64 kept = 0;
        qint64 received = 0;  // kept included
        qint64 serverTime = -1;
        // The safe form of the name the answer gave; empty: none.
        QString serverName;
        // Why the file is left out, once a check said so.
        QString leftOut;
        qint64 seen = 0;  // bytes through the sink
        std::unique_ptr<QCryptographicHash> hash;
        // The hash has seen the file from its first byte.
        bool hashedWhole = false;
        // The first bytes, kept until the picture's size is known.
        QByteArray head;
        bool pixelsDecided = false;
    };

    static QString NameKey(const QString& localName);
    // The folder as the run first saw it, read once.
    FolderListing& Listing(const QString& folder);
    // Removes what an earlier run kept of `localName` in `folder`, now that
    // the whole file is stored.
    void RemoveOlderKept(const QString& folder, const QString& localName);
    qsizetype NextStartable();
    bool Prepare(qsizetype i);
    // Takes a file that has ended off the transfers under way; a counted
    // one is done (a cancelled one is not).
    void Ended(File& file, bool counted);
    // Gives a whole file its name in the folder. The path of the file kept
    // instead when the existing-files choice skips the name the server gave.
    std::optional<QString> Store(const PlannedFile& planned, File& file);
    // Whether the file may be stored on the storing thread: its name is
    // decided already, and no later file's fate hangs on its being stored.
    bool MayStoreAside(const File& file) const;
    // Hands file `id`, whole, to the storing thread; its name stays busy
    // until StoredAside has run.
    void StoreAside(qsizetype id);
    // File `id`, handed to the storing thread, was stored (or failed).
    void StoredAside(qsizetype id, const std::optional<RetrievalError>& failure);
    // The server's Last-Modified, on the whole file before it is named.
    void GiveServerTime(File& file);
    // What the run keeps of a file it stored, and the older partial it drops.
    void NoteStored(const PlannedFile& planned, const File& file);
    // The end of a file that was to be stored: failed, cancelled or stored.
    void Conclude(qsizetype id, const std::optional<RetrievalError>& failure);
    void ReportProgress(bool moved = false);
    // Tells the observer how file `id` ended, when it asked for digests.
    void TellOutcome(qsizetype id, FileResult::Status status, const QString& path,
                     const QString& reason);
    // Stores file `i` from a complete copy fetched before the run, as if it
    // had just arrived; true when there was one.
    bool StorePrefetched(qsizetype i);
    // Looks at a chunk before it is written; throws once the file is left out.
    void Inspect(qsizetype id, QByteArrayView chunk);
    // Reads the picture's size from the bytes so far once it can (or, with
    // `whole`, at the end): sets why it is left out, if it is.
    void CheckPixels(File& file, bool whole);
    // The reason a complete file is left out, or empty.
    QString CheckWhole(File& file);

    HarvestHost& host_;
    HarvestObserver& observer_;
    const PrefetchedFiles* prefetched_;
    const std::vector<PlannedFile>& plan_;
    ExistingFiles existing_;
    bool unnamedPartialFiles_;
    bool continuePartials_;
    // A stored file takes the server's Last-Modified as its time.
    bool serverTimes_;
    std::map<QString, FolderListing> listings_;
    std::vector<File> files_;
    std::map<QString, qsizetype> busyNames_;
    // Folders a file of this run could be made in.
    std::set<QString> writableFolders_;
    // Target path as planned -> where this run stored it.
    std::map<QString, QString> storedByRun_;
    qsizetype next_ = 0;
    qsizetype failed_ = 0;
    HarvestProgress progress_;
    FileChecks checks_;
    // SHA-256 of each file this run stored -> its name.
    std::map<QByteArray, QString> storedDigests_;
    DownloadArchive* archive_ = nullptr;
    QString subfolder_;
    bool serverNames_ = false;
    // With server names: every path this run stored a file under.
    std::set<QString> takenByRun_;
    // The observer wants each file's outcome with its SHA-256.
    bool digests_ = false;
    bool storeAside_ = false;
    // Last, so that it stores what it holds while the rest still stands.
    BackgroundStores stores_;
};

}  // namespace zamuro
