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
    // The try failed and the request is tried again after `wait`: whatever
    // the try wrote must go.
    virtual void TryFailed(qsizetype id, const RetrievalError& cause,
                           std::chrono::milliseconds wait) = 0;
    // Request `id` is over: fetched whole (no failure) or failed with the
    // cause of its last try (a cancelled error when the run was cancelled).
    virtual void Finished(qsizetype id, const std::optional<RetrievalError>& failure) = 0;

    virtual void StateChanged(qsizetype id, qint16 state) {
        Q_UNUSED(id);
        Q_UNUSED(state);
    }
    // Bytes of request `id` so far and its total (-1 when unknown); at most
    // ten times a second per transfer, and once at the end of a body.
    virtual void Progress(qsizetype id, qint64 received, qint64 total) {
        Q_UNUSED(id);
        Q_UNUSED(received);
        Q_UNUSED(total);
    }
};

// How many transfers at once, and how failures are tried again.
struct EngineSettings {
    int maxTransfers = 6;  // at once, and to any one host
    int retries = 2;       // more tries after a transient failure
    // The first wait before a retry; each later one doubles it.
    std::chrono::milliseconds firstRetryWait{1000};
    std::chrono::milliseconds maxRetryWait{60'000};
};

// Fetches many files at once on libcurl's multi interface, from the thread
// that calls Run, over the connections of a pool (whose client must not be
// used meanwhile); the pool's limits say how many connections it opens. Transient failures
// (connection refused or reset, a time-out, HTTP 408, 429, 500, 502, 503, 504) are tried again
// after 1 s, 2 s, 4 s... or what the server's Retry-After says (capped); a 429 or 503 with
// Retry-After also holds back new transfers to that host that long.
class TransferEngine {
public:
    // `cancel` stops a run when raised (from any thread, or a signal handler).
    TransferEngine(ConnectionPool& pool, const CancelToken& cancel,
                   const TransferSettings& transfer, EngineSettings settings);
    ~TransferEngine();
    TransferEngine(const TransferEngine&) = delete;
    TransferEngine& operator=(const TransferEngine&) = delete;

    // Runs until every request of `queue` is over; false when cancelled.
    // Cancellation ends every running transfer and every wait within about
    // a tenth of a second.
    bool Run(TransferQueue& queue);

    // Whether a failure is worth another try.
    static bool IsTransient(const RetrievalError& failure, long httpStatus, int curlCode,
                            bool stalled);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace zamuro
