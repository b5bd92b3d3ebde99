#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "stream_plan.h"
#include "transfer_engine.h"

class QFile;
class QTemporaryFile;

namespace zamuro {

struct StreamFetchOptions {
    QString folder;              // where the hidden pieces and joined tracks go
    QString referer;             // sent with every segment and key
    qint64 maxSegmentBytes = 0;  // a larger segment fails the stream; 0: no limit
};

// Where a stream's joined tracks are kept between runs: hidden files named
// after the file the stream makes (PartFile::KeptName), and a record
// (PartFile::RecordName) of the playlist's address, of which segments they
// are, and of how far each track is joined, a line added as each segment is.
struct StreamKeeping {
    QString localName;  // the stream's file in the download folder
    QString address;    // its playlist
};

struct StreamFetchProgress {
    qint64 bytes = 0;  // of segments, as they arrive
    qsizetype segmentsDone = 0;
    qsizetype segmentCount = 0;
};

// The segments of a stream's tracks as the engine's queue: fetched in
// parallel, each into a hidden piece of its own, and joined in order into
// one hidden file per track as soon as the segments before it are there
// (decrypted when under an AES-128 key, each key fetched once). Nothing of a
// segment is held in memory beyond the transfer's own buffers. A segment
// that still fails after the engine's retries fails the whole stream: no
// later request starts, and Run throws that failure.
class StreamFetch : public TransferQueue {
public:
    using ProgressHandler = std::function<void(const StreamFetchProgress&)>;

    // Throws RetrievalError (Storage) when the folder takes no file.
    StreamFetch(qsizetype trackCount, StreamFetchOptions options, ProgressHandler progress);
    ~StreamFetch() override;

    // More segments for track `track` (a live stream's newer ones), fetched
    // by the next Run after those already given.
    void Add(qsizetype track, const std::vector<StreamSegment>& segments);
    // Once the segments are added, before Run: the joined tracks are kept
    // as `keeping` says and, when an earlier run kept tracks of the same
    // segments, continued: only the segments they lack are fetched. Kept
    // tracks stay when the fetcher goes without Discard, if they hold at
    // least kKeptBytes; else they go with it. Throws RetrievalError
    // (Storage) when they cannot be made.
    void KeepBetweenRuns(const StreamKeeping& keeping);
    // The kept tracks and their record go when the fetcher does: the
    // stream is stored, or not wanted.
    void Discard() { discard_ = true; }
    static constexpr qint64 kKeptBytes = qint64(1) << 20;
    // The names of the hidden files a stream under way holds in the folder
    // begin so (its segments, and its tracks when they are not kept).
    static QStringList HiddenPrefixes();

    // Fetches every segment added so far; false when cancelled. Throws the
    // stream's failure.
    bool Run(TransferEngine& engine);
    // The joined (and decrypted) file of each track.
    QString TrackPath(qsizetype track) const;
    qint64 bytes() const { return progress_.bytes; }

    bool NextRequest(qsizetype& id, TransferRequest& request) override;
    TransferClient::ByteSink TryStarted(qsizetype id, int attempt) override;
    qint64 TryFailed(qsizetype id, const RetrievalError& cause, std::chrono::milliseconds wait,
                     bool resumable) override;
    void Finished(qsizetype id, const std::optional<RetrievalError>& failure) override;
    void Progress(qsizetype id, qint64 received, qint64 total) override;

private:
    struct Request {
        qsizetype track = -1;  // -1: a key
        qsizetype segment = -1;
        QString keyAddress;
        std::unique_ptr<QTemporaryFile> piece;
        QByteArray key;
        qint64 received = 0;
        bool done = false;
    };
    struct Track;

    // Joins the segments of every track that can be joined now.
    void JoinReady();
    void Join(Track& track, Request& request);
    // What the segments to fetch are, in one line of the record.
    QByteArray Fingerprint() const;
    // The segments an earlier run joined into the kept tracks, per track;
    // empty when the record is not of these segments.
    std::vector<std::pair<qsizetype, qint64>> ReadRecord(const QString& path) const;
    void Remember(qsizetype track);
    void RemoveKept();

    StreamFetchOptions options_;
    ProgressHandler progressHandler_;
    std::vector<std::unique_ptr<Track>> tracks_;
    std::vector<Request> requests_;
    std::map<QString, qsizetype> keys_;  // key address -> its request
    qsizetype next_ = 0;
    std::optional<RetrievalError> failure_;
    StreamFetchProgress progress_;
    // Kept between runs: the record, open for appending; the kept paths.
    std::unique_ptr<QFile> record_;
    QByteArray recordAddress_;
    QStringList keptPaths_;
    bool discard_ = false;
};

}  // namespace zamuro
