#pragma once

#include <QtGlobal>
#include <chrono>

namespace zamuro {

// The whole run's download rate (--limit-rate): a token bucket every
// transfer of a run draws from as its bytes arrive. Its burst is kept small
// (a fiftieth of a second's bytes), so that no window of a second or two
// takes much more than the rate, however many transfers share it.
class RateLimit {
public:
    using Clock = std::chrono::steady_clock;

    // Bytes a second; zero: no limit.
    void setRate(qint64 bytesPerSecond);
    // What the bucket holds when full: a fiftieth of a second's bytes. Each
    // transfer may also hold one receive buffer of that size read ahead of
    // what it delivered, so the burst stays a few percent of the rate
    // however many transfers run.
    static qint64 BurstFor(qint64 bytesPerSecond) {
        return bytesPerSecond / 50 > 1 ? bytesPerSecond / 50 : 1;
    }
    qint64 rate() const { return rate_; }
    bool limited() const { return rate_ > 0; }

    // `bytes` arrive at `now`: true when they may be taken (they are
    // counted, and may leave the bucket in debt), false when the bucket is
    // empty and the transfer must wait.
    bool Take(qint64 bytes, Clock::time_point now);
    // Whether bytes may be taken at `now`.
    bool Available(Clock::time_point now);
    // How long until bytes may be taken again (zero: now).
    std::chrono::milliseconds Delay(Clock::time_point now);
    // A receive buffer in keeping with `bytesPerSecond`: one burst, at
    // least libcurl's smallest, at most `largest` (which it is without a
    // limit). A paused transfer may hand over a whole buffer at once.
    static long ReceiveBufferFor(qint64 bytesPerSecond, long largest);

private:
    void Refill(Clock::time_point now);

    qint64 rate_ = 0;
    qint64 burst_ = 0;
    double tokens_ = 0;
    bool started_ = false;
    Clock::time_point last_;
};

}  // namespace zamuro
