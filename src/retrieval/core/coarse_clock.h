#pragma once

#include <chrono>
#include <ctime>

namespace zamuro {

// The steady clock as of the last timer tick (a few milliseconds behind at
// most), for stamps taken on every header line, chunk and state of every
// transfer: plenty for limits of a tenth of a second or more, at a small
// part of the precise clock's cost. Comparable with steady_clock's own
// time points, which count from the same origin on Linux.
inline std::chrono::steady_clock::time_point CoarseNow() {
#if defined(CLOCK_MONOTONIC_COARSE) && defined(__linux__)
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec)));
#else
    return std::chrono::steady_clock::now();
#endif
}

}  // namespace zamuro
