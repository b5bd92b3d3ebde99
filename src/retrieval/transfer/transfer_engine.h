#pragma once

#include <QString>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

#include "cancel_token.h"
#include "connection_pool.h"
#include "retrieval_error.h"
#include "transfer_client.h"

namespace zamuro {

// One file to fetch.
struct TransferRequest {
    QString address;  // as written; encoded for the wire like the client's
    QString referer;  // sent as the Referer header unless empty
    // Bytes of the file already held: only the rest is asked for, if the
    // file is still the one `ifRange` names (see CurlTransfer::Begin).
    qint64 resumeFrom = 0;
    QByteArray ifRange;
    // When above 0, only the first this many bytes are asked for (Range);
    // a server may still send everything.
    qint64 firstBytes = 0;
    // With `firstBytes`: where those bytes start (a segment of a stream
    // that is a byte range of a larger file).
    qint64 rangeFrom = 0;
};

// What a run of the engine asks of its owner and tells it. Every call comes
// on the thread that runs TransferEngine::Run.
class TransferQueue {
public:
    virtual ~TransferQueue() = default;

    // The next request that may start now, named by the owner's `id`; false
    // when none may start until a running one has finished (or none is left).
    virtual bool NextRequest(qsizetype& id, TransferRequest& request) = 0;
    // Try `attempt` (0 first, then each retry) of request `id` begins: where
    // its body goes. A RetrievalError thrown here fails the request at once.
    virtual TransferClient::ByteSink TryStarted(qsizetype id, int attempt) = 0;
    // The try failed and the request is tried again after `wait`. With
    // `resumable` (the server named the file's version) the owner may keep
    // what it holds and return how many bytes: the next try asks for the
    // rest. Otherwise (or returning 0) whatever the try wrote must go.
    virtual qint64 TryFailed(qsizetype id, const RetrievalError& cause,
                             std::chrono::milliseconds wait, bool resumable) = 0;
    // The body of a try begins: `continues` when it is the rest of what the
    // owner kept, else the whole file (what was kept must go); `length` of
    // this body (-1 when unknown), the file's `validator` (empty when the
    // server names none) and its Last-Modified time (`serverTime`, seconds
    // since 1970, -1 when not given). May throw RetrievalError to fail the try.
    virtual void BodyBegins(qsizetype id, bool continues, qint64 length,
                            const QByteArray& validator, qint64 serverTime) {
        Q_UNUSED(id);
        Q_UNUSED(continues);
        Q_UNUSED(length);
        Q_UNUSED(validator);
        Q_UNUSED(serverTime);
    }
    // The body of a try begins, and the answer tells the whole file's size
    // (`bytes`, -1 when not told): the total of Content-Range for a part,
    // else Content-Length.
    virtual void WholeFileSize(qsizetype id, qint64 bytes) {
        Q_UNUSED(id);
        Q_UNUSED(bytes);
    }
    // The answer to request `id` names its file (Content-Disposition), as
    // the server wrote it; said before BodyBegins.
    virtual void ServerName(qsizetype id, const QString& name) {
        Q_UNUSED(id);
        Q_UNUSED(name);
    }
    // Request `id` is over: fetched whole (no failure) or failed with the
    // cause of its last try (a cancelled error when the run was cancelled).
    virtual void Finished(qsizetype id, const std::optional<RetrievalError>& failure) = 0;

    virtual void StateChanged(qsizetype id, qint16 state) {
        Q_UNUSED(id);
        Q_UNUSED(state);
    }
    // Bytes of request `id`'s try so far and its total (-1 when unknown); at
    // most ten times a second per transfer, and once at the end of a body.
    virtual void Progress(qsizetype id, qint64 received, qint64 total) {
        Q_UNUSED(id);
        Q_UNUSED(received);
        Q_UNUSED(total);
    }

    // For an owner that ends requests on a thread of its own (after
    // Finished). Settle, called on each turn, ends what that thread has done
    // since the last call. The run lasts while Unsettled, looking again
    // every millisecond once nothing else runs. Idle: the engine is about
    // to wait for the network, time for that thread to get on with whatever
    // it holds. SettleAll waits for all of it, and ends it (a cancelled run).
    virtual void Settle() {}
    virtual void Idle() {}
    virtual bool Unsettled() const { return false; }
    virtual void SettleAll() {}
};

// How many transfers at once, and how failures are tried again.
struct EngineSettings {
    // Connections to any one host, and in all (the pool's limits): an
    // HTTP/1.1 host gets this many transfers at once, one per connection.
    int connections = 6;
    // Transfers at once on one multiplexed (HTTP/2) connection; the server's
    // own limit, when lower, wins (libcurl keeps to it).
    int streams = 100;
    int retries = 2;  // more tries after a transient failure
    // The first wait before a retry; each later one doubles it.
    std::chrono::milliseconds firstRetryWait{1000};
    std::chrono::milliseconds maxRetryWait{60'000};
};

// Fetches many files at once on libcurl's multi interface, from the thread
// that calls Run, over the connections of a pool (whose client must not be
// used meanwhile); the pool's limits say how many connections it opens. A
// host known to multiplex (its last answer came over HTTP/2, the page's
// included) gets up to connections × streams transfers at once, any other
// one per connection; never more than kMaxTransfersAtOnce in all, since
// each holds a file open. Transient failures
// (connection refused or reset, a time-out, HTTP 408, 429, 500, 502, 503, 504) are tried again
// after 1 s, 2 s, 4 s... or what the server's Retry-After says (capped); a 429 or 503 with
// Retry-After also holds back new transfers to that host that long.
class TransferEngine {
public:
    static constexpr int kMaxTransfersAtOnce = 256;

    // `cancel` stops a run when raised (from any thread, or a signal handler).
    TransferEngine(ConnectionPool& pool, const CancelToken& cancel,
                   const TransferSettings& transfer, EngineSettings settings);
    ~TransferEngine();
    TransferEngine(const TransferEngine&) = delete;
    TransferEngine& operator=(const TransferEngine&) = delete;

    // Runs until every request of `queue` is over; false when cancelled.
    // Throws RetrievalError when the cookies file cannot be read.
    // Cancellation ends every running transfer and every wait within about
    // a tenth of a second.
    bool Run(TransferQueue& queue);

    // Whether a failure is worth another try: by its reason, the one
    // reading of libcurl's codes (curl_transfer.cpp).
    static bool IsTransient(const RetrievalError& failure);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace zamuro
