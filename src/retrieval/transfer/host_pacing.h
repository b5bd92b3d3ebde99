#pragma once

#include <QString>
#include <chrono>
#include <map>

namespace zamuro {

// The pause between two requests to one host (--wait): for each host, when
// its next request may start, on the monotonic clock. Whoever starts
// requests (the page's client, the file transfers, followed pages) asks it
// first and tells it each start, so a run's requests to a host are paced
// as one sequence, whichever part of the run makes them.
class HostPacing {
public:
    using Clock = std::chrono::steady_clock;

    // When the next request to `host` (a host key: host and port) may
    // start; a time already past when it may start now.
    Clock::time_point NextStart(const QString& host) const;
    // A request to `host` starts at `now`: the next one waits `pause`, or
    // between half and one and a half times it when `random`.
    void Started(const QString& host, Clock::time_point now, std::chrono::milliseconds pause,
                 bool random);
    // Forgets every host.
    void Clear() { nextStart_.clear(); }

private:
    std::map<QString, Clock::time_point> nextStart_;
};

}  // namespace zamuro
