/*
 * A token bucket counted in bytes: setRate sizes and fills it, and Refill adds the rate times the
 * elapsed seconds, up to the burst. Take lets bytes through while any tokens remain and may push
 * the count below zero; Delay turns that debt into a wait.
 */
#include "rate_limit.h"

#include <algorithm>
#include <cmath>

namespace zamuro {

namespace {

// libcurl's smallest receive buffer (CURL_MIN_BUFFERSIZE).
constexpr long kSmallestBuffer = 1024;

}  // namespace

void RateLimit::setRate(qint64 bytesPerSecond) {
    bytesPerSecond = std::max<qint64>(bytesPerSecond, 0);
    if (bytesPerSecond == rate_) {
        return;
    }
    rate_ = bytesPerSecond;
    burst_ = BurstFor(rate_);
    // A new rate starts full and restarts the clock, so the first Refill only records the time.
    tokens_ = double(burst_);
    started_ = false;
}

void RateLimit::Refill(Clock::time_point now) {
    if (!started_) {
        started_ = true;
        last_ = now;
        return;
    }
    if (now <= last_) {
        return;
    }
    const double seconds = std::chrono::duration<double>(now - last_).count();
    tokens_ = std::min(double(burst_), tokens_ + seconds * double(rate_));
    last_ = now;
}

bool RateLimit::Available(Clock::time_point now) {
    if (rate_ <= 0) {
        return true;
    }
    Refill(now);
    return tokens_ > 0;
}

bool RateLimit::Take(qint64 bytes, Clock::time_point now) {
    if (!Available(now)) {
        return false;
    }
    if (rate_ > 0) {
        tokens_ -= double(bytes);
    }
    return true;
}

std::chrono::milliseconds RateLimit::Delay(Clock::time_point now) {
    if (Available(now)) {
        return std::chrono::milliseconds(0);
    }
    // This is the time to climb from the debt back above zero: at 1000 B/s with tokens at -499,
    // (499 + 1) / 1000 = 0.5 s, which gives 500 ms.
    const double seconds = (-tokens_ + 1) / double(rate_);
    return std::chrono::milliseconds(qint64(std::ceil(seconds * 1000)));
}

long RateLimit::ReceiveBufferFor(qint64 bytesPerSecond, long largest) {
    if (bytesPerSecond <= 0) {
        return largest;
    }
    return long(std::clamp<qint64>(BurstFor(bytesPerSecond), kSmallestBuffer,
                                   std::max(largest, kSmallestBuffer)));
}

}  // namespace zamuro
