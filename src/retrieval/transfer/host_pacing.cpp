/*
 * Tracks, per host key, when that host's next request may start: Started sets the time from the
 * start and the pause, and NextStart reads it back.
 */
#include "host_pacing.h"

#include <QRandomGenerator>

namespace zamuro {

HostPacing::Clock::time_point HostPacing::NextStart(const QString& host) const {
    const auto it = nextStart_.find(host);
    return it == nextStart_.end() ? Clock::time_point::min() : it->second;
}

void HostPacing::Started(const QString& host, Clock::time_point now,
                         std::chrono::milliseconds pause, bool random) {
    if (pause.count() <= 0) {
        // With no pause, the entry is dropped, so NextStart answers the clock's minimum and the
        // host may be asked at once.
        nextStart_.erase(host);
        return;
    }
    auto length = std::chrono::duration_cast<Clock::duration>(pause);
    if (random) {
        // Evenly between 0.5x and 1.5x.
        const double factor = 0.5 + QRandomGenerator::global()->generateDouble();
        // The factor runs from 0.5 to just under 1.5, so a 1000 ms pause becomes 500 to 1500 ms.
        length = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double, Clock::period>(double(length.count()) * factor));
    }
    nextStart_[host] = now + length;
}

}  // namespace zamuro
