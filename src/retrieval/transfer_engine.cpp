/*
 * Runs many downloads at once on libcurl's multi interface from the thread that calls Run. Run
 * loops: check for cancellation, let Fill start due retries and new requests from the queue in
 * free slots, drive transfers with curl_multi_perform, settle finished ones in Drain, then poll
 * for data or the next due retry. Complete settles each try, either finishing the request or
 * queueing a retry after an exponential or Retry-After wait, and on a 429 or 503 with Retry-After
 * it holds back that host. Slots keep their libcurl transfer across requests, and a guard in Run
 * takes every busy handle off the pool's multi handle however the run ends.
 */
#include "transfer_engine.h"

#include <QUrl>
#include <algorithm>
#include <deque>
#include <map>
#include <vector>

#include "curl_transfer.h"

namespace zamuro {

namespace {

using Clock = std::chrono::steady_clock;
using detail::kWakeIntervalMs;
using std::chrono::milliseconds;

// The host (and port) a request goes to, for holding back after a 429/503.
QString HostOf(const QString& address) {
    const QUrl url(address);
    return url.host().toLower() + u':' + QString::number(url.port(-1));
}

}  // namespace

// A stalled network failure counts as transient whatever its curl code; cancelled and storage
// failures never do.
bool TransferEngine::IsTransient(const RetrievalError& failure, long httpStatus, int curlCode,
                                 bool stalled) {
    switch (failure.kind()) {
        case RetrievalError::Kind::Http:
            return httpStatus == 408 || httpStatus == 429 || httpStatus == 500 ||
                   httpStatus == 502 || httpStatus == 503 || httpStatus == 504;
        case RetrievalError::Kind::Network:
            if (stalled) {
                return true;
            }
            switch (curlCode) {
                case CURLE_COULDNT_CONNECT:     // refused
                case CURLE_RECV_ERROR:          // reset
                case CURLE_SEND_ERROR:          // reset
                case CURLE_GOT_NOTHING:         // closed before any answer
                case CURLE_PARTIAL_FILE:        // closed in the middle
                case CURLE_OPERATION_TIMEDOUT:  // a time-out
                    return true;
                default:
                    return false;
            }
        case RetrievalError::Kind::Cancelled:
        case RetrievalError::Kind::Storage:
            return false;
    }
    // Reached only for a kind value outside the listed enumerators.
    return false;
}

// The state of one run; all of it is touched only from the thread inside Run, since the queue's
// callbacks come there too.
struct TransferEngine::Impl {
    // One transfer at a time runs in a slot; its handle is kept for the next.
    struct Slot {
        // Created on first use in Start and kept for later requests in the same slot.
        std::unique_ptr<detail::CurlTransfer> transfer;
        bool busy = false;
        qsizetype id = -1;
        TransferRequest request;
        int attempt = 0;
    };
    // A request waiting for its retry, or for its host to be free again.
    struct Waiting {
        qsizetype id;
        TransferRequest request;
        int attempt;
        // The earliest start: a retry's wait, or the end of its host's hold.
        Clock::time_point readyAt;
    };

    ConnectionPool& pool;
    const CancelToken& cancel;
    TransferSettings transferSettings;
    EngineSettings settings;
    std::vector<Slot> allSlots;
    std::deque<Waiting> waiting;
    // Host key from HostOf, mapped to the time until which new tries to it wait; expired entries
    // are erased lazily by HeldUntil.
    std::map<QString, Clock::time_point> heldHosts;
    TransferQueue* queue = nullptr;
    // Handles on the multi handle; it always equals the number of busy slots, because Start counts
    // only after a successful add and Complete uncounts as it frees.
    int running = 0;

    Impl(ConnectionPool& p, const CancelToken& c, const TransferSettings& t, EngineSettings s)
        : pool(p), cancel(c), transferSettings(t), settings(s) {
        // For example, 0 becomes 1 and 1000 becomes 256. Slots are sized once here and never
        // resized, so the Slot pointers handed to libcurl and the handlers stay valid.
        settings.maxTransfers = std::clamp(settings.maxTransfers, 1, 256);
        // A negative count means no retry at all.
        settings.retries = std::max(settings.retries, 0);
        allSlots.resize(size_t(settings.maxTransfers));
    }

    CURLM* multi() { return pool.curl().multi(); }

    bool Cancelled() const { return cancel.IsCancelled(); }

    // Empty map is checked first so the address is not parsed when no host is held.
    std::optional<Clock::time_point> HeldUntil(const QString& address, Clock::time_point now) {
        if (heldHosts.empty()) {
            return std::nullopt;
        }
        const auto it = heldHosts.find(HostOf(address));
        if (it == heldHosts.end()) {
            return std::nullopt;
        }
        if (it->second <= now) {
            heldHosts.erase(it);
            return std::nullopt;
        }
        return it->second;
    }

    // Callers start only while running is below maxTransfers, so with one busy slot per running
    // transfer a free slot exists.
    Slot& FreeSlot() {
        for (Slot& slot : allSlots) {
            if (!slot.busy) {
                return slot;
            }
        }
        Q_UNREACHABLE();
        return allSlots.front();
    }

    // Starts a try in a free slot; false when it failed before any transfer.
    void Start(qsizetype id, TransferRequest request, int attempt) {
        Slot& slot = FreeSlot();
        if (!slot.transfer) {
            slot.transfer = std::make_unique<detail::CurlTransfer>(pool.curl(), transferSettings);
            slot.transfer->setCancelToken(&cancel);
            detail::CurlTransfer* transfer = slot.transfer.get();
            Slot* s = &slot;
            // The handlers read s->id when called, so a reused slot reports the request it runs
            // now.
            transfer->setStateHandler(
                [this, s](qint16 state) { queue->StateChanged(s->id, state); });
            transfer->setProgressHandler([this, s](qint64 received, qint64 total) {
                queue->Progress(s->id, received, total);
            });
        }
        TransferClient::ByteSink sink;
        try {
            // A throw here fails the request without touching the slot, which stays free.
            sink = queue->TryStarted(id, attempt);
        } catch (const RetrievalError& e) {
            queue->Finished(id, e);
            return;
        }
        slot.busy = true;
        slot.id = id;
        slot.request = std::move(request);
        slot.attempt = attempt;
        slot.transfer->Begin(EncodeAddress(slot.request.address), nullptr, std::move(sink),
                             EncodeAddress(slot.request.referer));
        // A finished transfer leads back to its slot (see Drain).
        curl_easy_setopt(slot.transfer->handle(), CURLOPT_PRIVATE, &slot);
        // On failure the slot is freed again and running is left as it was.
        if (curl_multi_add_handle(multi(), slot.transfer->handle()) != CURLM_OK) {
            slot.busy = false;
            queue->Finished(id, RetrievalError(RetrievalError::Kind::Network, slot.request.address,
                                               QStringLiteral("libcurl refused the transfer")));
            return;
        }
        ++running;
    }

    // Takes the transfer of `slot` off the multi handle and settles it.
    void Complete(Slot& slot, CURLcode code) {
        // The slot is freed before End so a throw from End cannot leave it busy.
        curl_multi_remove_handle(multi(), slot.transfer->handle());
        --running;
        slot.busy = false;
        std::optional<RetrievalError> failure;
        try {
            failure = slot.transfer->End(slot.request.address, code);
        } catch (const RetrievalError& e) {
            // What the body's sink threw: the file cannot be stored.
            failure = e;
        }
        // Once cancelled, any failure becomes a Cancelled error, which IsTransient rejects, so
        // nothing is retried after cancellation.
        if (failure && Cancelled()) {
            failure = RetrievalError(RetrievalError::Kind::Cancelled, slot.request.address,
                                     QStringLiteral("cancelled"));
        }
        // With retries = 2, tries 0 and 1 may be retried and try 2 is the last, three tries in
        // all.
        if (failure && slot.attempt < settings.retries &&
            IsTransient(*failure, slot.transfer->status(), slot.transfer->lastCode(),
                        slot.transfer->stalled())) {
            const Clock::time_point now = Clock::now();
            // firstRetryWait doubled per attempt; with the default 1000 ms: attempt 0 waits 1000
            // ms, attempt 1 waits 2000 ms; the shift is capped at 20 to keep it from overflowing.
            milliseconds wait = settings.firstRetryWait * (qint64(1) << std::min(slot.attempt, 20));
            const long status = slot.transfer->status();
            const std::chrono::seconds asked = slot.transfer->retryAfter();
            if (asked.count() > 0) {
                wait = std::chrono::duration_cast<milliseconds>(asked);
            }
            // A Retry-After of 120 s is cut to the default 60000 ms.
            wait = std::min(wait, settings.maxRetryWait);
            if (asked.count() > 0 && (status == 429 || status == 503)) {
                Clock::time_point& held = heldHosts[HostOf(slot.request.address)];
                // max keeps the longest hold when several transfers to one host are told to wait;
                // a new entry starts at the clock's epoch, so max takes now + wait.
                held = std::max(held, now + wait);
            }
            queue->TryFailed(slot.id, *failure, wait);
            // The request is copied with attempt + 1 so Fill restarts it in whatever slot is free.
            waiting.push_back(Waiting{slot.id, slot.request, slot.attempt + 1, now + wait});
            return;
        }
        // An empty failure here means the file was fetched whole.
        queue->Finished(slot.id, failure);
    }

    // Starts every waiting request whose time has come, then new ones while
    // there is room.
    void Fill() {
        const Clock::time_point now = Clock::now();
        // Waiting entries go first so retries and held requests are not overtaken by new ones;
        // skipped entries keep their order.
        for (auto it = waiting.begin(); it != waiting.end() && running < settings.maxTransfers;) {
            if (it->readyAt <= now && !HeldUntil(it->request.address, now)) {
                Waiting w = std::move(*it);
                it = waiting.erase(it);
                Start(w.id, std::move(w.request), w.attempt);
            } else {
                ++it;
            }
        }
        qsizetype id = -1;
        TransferRequest request;
        // Waiting entries count against the limit: with maxTransfers 6, 4 running and 2 waiting,
        // no new request is taken.
        while (running + qsizetype(waiting.size()) < settings.maxTransfers &&
               queue->NextRequest(id, request)) {
            if (const auto held = HeldUntil(request.address, now)) {
                // A request for a held host waits as attempt 0 until the hold ends.
                waiting.push_back(Waiting{id, std::move(request), 0, *held});
            } else {
                Start(id, std::move(request), 0);
            }
            // The moved-from request is reset so NextRequest gets an empty one to fill.
            request = TransferRequest();
        }
    }

    // How long the wait for data may last before something is due.
    int PollTimeout() const {
        // While transfers run, the poll wakes at least every kWakeIntervalMs so stalls and
        // cancellation are checked.
        if (running > 0 || waiting.empty()) {
            return kWakeIntervalMs;
        }
        const Clock::time_point now = Clock::now();
        Clock::time_point due = Clock::time_point::max();
        for (const Waiting& w : waiting) {
            due = std::min(due, w.readyAt);
        }
        const auto left = std::chrono::duration_cast<milliseconds>(due - now).count();
        // The earliest due retry; one already due gives 0, so the loop comes round at once.
        return int(std::clamp<qint64>(left, 0, kWakeIntervalMs));
    }

    // Settles the finished transfers; how many there were.
    int Drain() {
        int finished = 0;
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi(), &queued)) {
            // Only completion messages are settled; libcurl defines no others at present, but any
            // would be skipped.
            if (message->msg != CURLMSG_DONE) {
                continue;
            }
            void* owner = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &owner);
            auto* slot = static_cast<Slot*>(owner);
            // A slot that is no longer busy has already been settled and is not settled twice.
            if (slot != nullptr && slot->busy) {
                Complete(*slot, message->data.result);
                ++finished;
            }
        }
        return finished;
    }

    // Ends what is still running or waiting, as cancelled.
    void Abandon() {
        for (Slot& slot : allSlots) {
            if (slot.busy) {
                // Cancellation is already raised, so any failure End reports becomes a Cancelled
                // error and none is retried.
                Complete(slot, CURLE_ABORTED_BY_CALLBACK);
            }
        }
        // waiting is emptied before the callbacks run, so nothing can be started from it again.
        for (const Waiting& w : std::exchange(waiting, {})) {
            queue->Finished(w.id, RetrievalError(RetrievalError::Kind::Cancelled, w.request.address,
                                                 QStringLiteral("cancelled")));
        }
    }

    bool Run(TransferQueue& q) {
        // State from an earlier run, including host holds, is dropped so each run starts clean.
        queue = &q;
        running = 0;
        waiting.clear();
        heldHosts.clear();
        // Whatever way the run ends, no transfer of it stays on the pool.
        struct Clear {
            Impl& d;
            ~Clear() {
                for (Slot& slot : d.allSlots) {
                    if (slot.busy) {
                        curl_multi_remove_handle(d.multi(), slot.transfer->handle());
                        slot.busy = false;
                    }
                }
                d.running = 0;
                d.waiting.clear();
                d.queue = nullptr;
            }
        } clear{*this};

        while (true) {
            if (Cancelled()) {
                Abandon();
                return false;
            }
            Fill();
            // Fill started nothing and nothing waits: the queue has no request that may start.
            // Cancellation is checked again in case it was raised meanwhile.
            if (running == 0 && waiting.empty()) {
                return !Cancelled();
            }
            int stillRunning = 0;
            // Perform only while handles are on the multi handle; when only retries wait, the loop
            // goes straight to the poll.
            if (running > 0 && curl_multi_perform(multi(), &stillRunning) != CURLM_OK) {
                throw RetrievalError(RetrievalError::Kind::Network, QString(),
                                     QStringLiteral("libcurl failed"));
            }
            const int finished = Drain();
            // A stall (or a cancellation) is noticed here even while no byte
            // arrives to call libcurl's callbacks.
            for (Slot& slot : allSlots) {
                // Each busy slot is checked after Drain, so one already settled there is skipped.
                if (slot.busy && slot.transfer->MustStop()) {
                    Complete(slot, CURLE_ABORTED_BY_CALLBACK);
                }
            }
            if (finished > 0) {
                continue;  // start the next ones at once, not after the wait
            }
            // No extra sockets are watched; the timeout is the only other way out of the wait.
            if (curl_multi_poll(multi(), nullptr, 0, PollTimeout(), nullptr) != CURLM_OK) {
                throw RetrievalError(RetrievalError::Kind::Network, QString(),
                                     QStringLiteral("libcurl failed"));
            }
        }
    }
};

TransferEngine::TransferEngine(ConnectionPool& pool, const CancelToken& cancel,
                               const TransferSettings& transfer, EngineSettings settings)
    : impl_(std::make_unique<Impl>(pool, cancel, transfer, settings)) {}

TransferEngine::~TransferEngine() = default;

bool TransferEngine::Run(TransferQueue& queue) {
    return impl_->Run(queue);
}

}  // namespace zamuro
