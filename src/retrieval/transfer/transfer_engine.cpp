#include "transfer_engine.h"

#include <QUrl>
#include <algorithm>
#include <deque>
#include <map>
#include <vector>

#include "content_disposition.h"
#include "curl_transfer.h"

namespace zamuro {

namespace {

using Clock = std::chrono::steady_clock;
using detail::kWakeIntervalMs;
using std::chrono::milliseconds;

using detail::HostKey;

}  // namespace

bool TransferEngine::IsTransient(const RetrievalError& failure) {
    using Reason = RetrievalError::Reason;
    switch (failure.reason()) {
        case Reason::HttpStatus: {
            const long status = failure.httpStatus();
            return status == 408 || status == 429 || status == 500 || status == 502 ||
                   status == 503 || status == 504;
        }
        case Reason::CannotConnect:   // refused
        case Reason::ConnectionLost:  // reset, or closed before the answer was whole
        case Reason::TimedOut:
        case Reason::Stalled:
            return failure.kind() == RetrievalError::Kind::Network;
        default:
            return false;
    }
}

struct TransferEngine::Impl {
    // One transfer at a time runs in a slot; its handle is kept for the next.
    struct Slot {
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
        Clock::time_point readyAt;
    };

    ConnectionPool& pool;
    const CancelToken& cancel;
    TransferSettings transferSettings;
    EngineSettings settings;
    // Made as needed and kept for the next transfers; never moved, since
    // each transfer's handle points back to its slot.
    std::vector<std::unique_ptr<Slot>> allSlots;
    std::deque<Waiting> waiting;
    std::map<QString, Clock::time_point> heldHosts;
    // Transfers running to each host.
    std::map<QString, int> runningTo;
    TransferQueue* queue = nullptr;
    int running = 0;
    // Where the next look for paused transfers begins, so that the rate
    // goes round them all.
    size_t resumeFrom = 0;

    Impl(ConnectionPool& p, const CancelToken& c, const TransferSettings& t, EngineSettings s)
        : pool(p), cancel(c), transferSettings(t), settings(s) {
        settings.connections = std::clamp(settings.connections, 1, kMaxTransfersAtOnce);
        settings.streams = std::clamp(settings.streams, 1, kMaxTransfersAtOnce);
        settings.retries = std::max(settings.retries, 0);
    }

    // Transfers at once to the host of `address`.
    int HostCapacity(const QString& host) const {
        if (pool.curl().Multiplexes(host)) {
            return std::min(settings.connections * settings.streams, kMaxTransfersAtOnce);
        }
        return settings.connections;
    }

    // Transfers at once in all: one per connection until some host is known
    // to multiplex.
    int TotalCapacity() const {
        if (pool.curl().AnyMultiplexes()) {
            return std::min(settings.connections * settings.streams, kMaxTransfersAtOnce);
        }
        return settings.connections;
    }

    bool HasRoomFor(const QString& address) const {
        if (running >= TotalCapacity()) {
            return false;
        }
        const QString host = HostKey(address);
        const auto it = runningTo.find(host);
        return it == runningTo.end() || it->second < HostCapacity(host);
    }

    CURLM* multi() { return pool.curl().multi(); }

    // When the host of `address` may be asked next (--wait).
    Clock::time_point PacedUntil(const QString& address) const {
        if (transferSettings.wait.count() <= 0) {
            return Clock::time_point::min();
        }
        return pool.curl().pacing().NextStart(HostKey(address));
    }

    // Lets the transfers the rate held back go on while it allows.
    void ResumePaused() {
        if (transferSettings.limitRate <= 0 || allSlots.empty()) {
            return;
        }
        const size_t count = allSlots.size();
        for (size_t k = 0; k < count; ++k) {
            Slot& slot = *allSlots[(resumeFrom + k) % count];
            if (slot.busy && slot.transfer->paused() && !slot.transfer->ResumeIfAllowed()) {
                break;  // the rate is used up again
            }
        }
        resumeFrom = (resumeFrom + 1) % count;
    }

    bool AnyPaused() const {
        return std::any_of(allSlots.begin(), allSlots.end(),
                           [](const auto& slot) { return slot->busy && slot->transfer->paused(); });
    }

    bool Cancelled() const { return cancel.IsCancelled(); }

    std::optional<Clock::time_point> HeldUntil(const QString& address, Clock::time_point now) {
        if (heldHosts.empty()) {
            return std::nullopt;
        }
        const auto it = heldHosts.find(HostKey(address));
        if (it == heldHosts.end()) {
            return std::nullopt;
        }
        if (it->second <= now) {
            heldHosts.erase(it);
            return std::nullopt;
        }
        return it->second;
    }

    Slot& FreeSlot() {
        for (const auto& slot : allSlots) {
            if (!slot->busy) {
                return *slot;
            }
        }
        allSlots.push_back(std::make_unique<Slot>());
        return *allSlots.back();
    }

    // Starts a try in a free slot; false when it failed before any transfer.
    void Start(qsizetype id, TransferRequest request, int attempt) {
        Slot& slot = FreeSlot();
        if (!slot.transfer) {
            slot.transfer = std::make_unique<detail::CurlTransfer>(pool.curl(), transferSettings);
            slot.transfer->setCancelToken(&cancel);
            detail::CurlTransfer* transfer = slot.transfer.get();
            Slot* s = &slot;
            transfer->setStateHandler(
                [this, s](qint16 state) { queue->StateChanged(s->id, state); });
            transfer->setProgressHandler([this, s](qint64 received, qint64 total) {
                queue->Progress(s->id, received, total);
            });
            transfer->setBodyStartHandler([this, s](long status, qint64 rangeStart) {
                if (const QString name = ContentDispositionName(s->transfer->contentDisposition());
                    !name.isEmpty()) {
                    queue->ServerName(s->id, name);
                }
                const qint64 from = s->request.resumeFrom;
                curl_off_t length = -1;
                curl_easy_getinfo(s->transfer->handle(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T,
                                  &length);
                queue->BodyBegins(s->id, from > 0 && status == 206 && rangeStart == from,
                                  qint64(length), s->transfer->validator(),
                                  s->transfer->serverTime());
                queue->WholeFileSize(s->id, s->transfer->wholeSize());
            });
        }
        TransferClient::ByteSink sink;
        try {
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
                             EncodeAddress(slot.request.referer), slot.request.resumeFrom,
                             slot.request.ifRange, slot.request.firstBytes, slot.request.rangeFrom);
        // A finished transfer leads back to its slot (see Drain).
        curl_easy_setopt(slot.transfer->handle(), CURLOPT_PRIVATE, &slot);
        if (curl_multi_add_handle(multi(), slot.transfer->handle()) != CURLM_OK) {
            slot.busy = false;
            queue->Finished(id, RetrievalError(RetrievalError::Kind::Network, slot.request.address,
                                               QStringLiteral("libcurl refused the transfer")));
            return;
        }
        ++running;
        ++runningTo[HostKey(slot.request.address)];
        if (transferSettings.wait.count() > 0) {
            pool.curl().pacing().Started(HostKey(slot.request.address), Clock::now(),
                                         transferSettings.wait, transferSettings.randomWait);
        }
    }

    // Takes the transfer of `slot` off the multi handle and settles it.
    void Complete(Slot& slot, CURLcode code) {
        curl_multi_remove_handle(multi(), slot.transfer->handle());
        --running;
        if (const auto it = runningTo.find(HostKey(slot.request.address));
            it != runningTo.end() && --it->second <= 0) {
            runningTo.erase(it);
        }
        slot.busy = false;
        std::optional<RetrievalError> failure;
        try {
            failure = slot.transfer->End(slot.request.address, code);
        } catch (const RetrievalError& e) {
            // What the body's sink threw: the file cannot be stored.
            failure = e;
        }
        if (failure && Cancelled()) {
            failure = RetrievalError(RetrievalError::Kind::Cancelled, slot.request.address,
                                     QStringLiteral("cancelled"));
        }
        if (failure && slot.attempt < settings.retries && IsTransient(*failure)) {
            const Clock::time_point now = Clock::now();
            milliseconds wait = settings.firstRetryWait * (qint64(1) << std::min(slot.attempt, 20));
            const long status = slot.transfer->status();
            const std::chrono::seconds asked = slot.transfer->retryAfter();
            if (asked.count() > 0) {
                wait = std::chrono::duration_cast<milliseconds>(asked);
            }
            wait = std::min(wait, settings.maxRetryWait);
            if (asked.count() > 0 && (status == 429 || status == 503)) {
                Clock::time_point& held = heldHosts[HostKey(slot.request.address)];
                held = std::max(held, now + wait);
            }
            // A try that brought bytes of a file its server names asks
            // for the rest next time.
            const QByteArray validator = slot.transfer->validator();
            TransferRequest next = slot.request;
            next.resumeFrom = queue->TryFailed(slot.id, *failure, wait, !validator.isEmpty());
            next.ifRange = next.resumeFrom > 0 ? validator : QByteArray();
            waiting.push_back(Waiting{slot.id, std::move(next), slot.attempt + 1, now + wait});
            return;
        }
        queue->Finished(slot.id, failure);
    }

    // Starts every waiting request whose time has come and whose host has
    // room, then new ones while there is room. A new request whose host is
    // full waits, and no further one is taken meanwhile: the files start in
    // page order.
    void Fill() {
        const Clock::time_point now = Clock::now();
        for (auto it = waiting.begin(); it != waiting.end() && running < TotalCapacity();) {
            if (it->readyAt <= now && !HeldUntil(it->request.address, now) &&
                PacedUntil(it->request.address) <= now && HasRoomFor(it->request.address)) {
                Waiting w = std::move(*it);
                it = waiting.erase(it);
                Start(w.id, std::move(w.request), w.attempt);
            } else {
                ++it;
            }
        }
        qsizetype id = -1;
        TransferRequest request;
        while (running + qsizetype(waiting.size()) < TotalCapacity() &&
               queue->NextRequest(id, request)) {
            if (const auto held = HeldUntil(request.address, now)) {
                waiting.push_back(Waiting{id, std::move(request), 0, *held});
            } else if (const Clock::time_point paced = PacedUntil(request.address); paced > now) {
                // Its host was asked too recently: it waits its turn, in order.
                waiting.push_back(Waiting{id, std::move(request), 0, paced});
            } else if (!HasRoomFor(request.address)) {
                waiting.push_back(Waiting{id, std::move(request), 0, now});
                break;
            } else {
                Start(id, std::move(request), 0);
            }
            request = TransferRequest();
        }
    }

    // How long the wait for data may last before something is due.
    int PollTimeout() const {
        const Clock::time_point now = Clock::now();
        int timeout = kWakeIntervalMs;
        if (running == 0 && !waiting.empty()) {
            Clock::time_point due = Clock::time_point::max();
            for (const Waiting& w : waiting) {
                due = std::min(due, std::max(w.readyAt, PacedUntil(w.request.address)));
            }
            const auto left = std::chrono::duration_cast<milliseconds>(due - now).count();
            timeout = int(std::clamp<qint64>(left, 0, kWakeIntervalMs));
        }
        if (running == 0 && queue->Unsettled()) {
            // Only the owner's own work is left; it has no way to wake us.
            timeout = std::min(timeout, 1);
        }
        if (transferSettings.limitRate > 0 && AnyPaused()) {
            // Awake when the rate allows bytes again.
            const auto delay = pool.curl().rateLimit().Delay(now).count();
            timeout = int(std::clamp<qint64>(delay, 1, timeout));
        }
        return timeout;
    }

    // Settles the finished transfers; how many there were.
    int Drain() {
        int finished = 0;
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi(), &queued)) {
            if (message->msg != CURLMSG_DONE) {
                continue;
            }
            void* owner = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &owner);
            auto* slot = static_cast<Slot*>(owner);
            if (slot != nullptr && slot->busy) {
                Complete(*slot, message->data.result);
                ++finished;
            }
        }
        return finished;
    }

    // Ends what is still running or waiting, as cancelled.
    void Abandon() {
        for (const auto& slot : allSlots) {
            if (slot->busy) {
                Complete(*slot, CURLE_ABORTED_BY_CALLBACK);
            }
        }
        for (const Waiting& w : std::exchange(waiting, {})) {
            queue->Finished(w.id, RetrievalError(RetrievalError::Kind::Cancelled, w.request.address,
                                                 QStringLiteral("cancelled")));
        }
    }

    bool Run(TransferQueue& q) {
        // Usually read already, with the page.
        pool.curl().UseCookies(transferSettings);
        queue = &q;
        running = 0;
        waiting.clear();
        heldHosts.clear();
        // Whatever way the run ends, no transfer of it stays on the pool.
        struct Clear {
            Impl& d;
            ~Clear() {
                for (const auto& slot : d.allSlots) {
                    if (slot->busy) {
                        curl_multi_remove_handle(d.multi(), slot->transfer->handle());
                        slot->busy = false;
                    }
                }
                d.running = 0;
                d.runningTo.clear();
                d.waiting.clear();
                d.queue = nullptr;
            }
        } clear{*this};

        while (true) {
            if (Cancelled()) {
                Abandon();
                queue->SettleAll();
                return false;
            }
            // First, so that a file settled frees its name for the next.
            queue->Settle();
            Fill();
            if (running == 0 && waiting.empty() && !queue->Unsettled()) {
                return !Cancelled();
            }
            ResumePaused();
            int stillRunning = 0;
            if (running > 0 && curl_multi_perform(multi(), &stillRunning) != CURLM_OK) {
                throw RetrievalError(RetrievalError::Kind::Network, QString(),
                                     QStringLiteral("libcurl failed"));
            }
            const int finished = Drain();
            // A stall (or a cancellation) is noticed here even while no byte
            // arrives to call libcurl's callbacks.
            for (const auto& slot : allSlots) {
                if (slot->busy && slot->transfer->MustStop()) {
                    Complete(*slot, CURLE_ABORTED_BY_CALLBACK);
                }
            }
            if (finished > 0) {
                continue;  // start the next ones at once, not after the wait
            }
            queue->Idle();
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
