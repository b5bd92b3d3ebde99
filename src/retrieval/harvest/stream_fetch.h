#pragma once

#include <QString>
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

    StreamFetchOptions options_;
    ProgressHandler progressHandler_;
    std::vector<std::unique_ptr<Track>> tracks_;
    std::vector<Request> requests_;
    std::map<QString, qsizetype> keys_;  // key address -> its request
    qsizetype next_ = 0;
    std::optional<RetrievalError> failure_;
    StreamFetchProgress progress_;
};

}  // namespace zamuro
