#pragma once

#include <atomic>

namespace zamuro {

// The one "stop now" of a run, shared by everything that runs it: the job,
// the page's client and the file transfers read it; the window's worker and
// the command line raise it. Raising it only stores a lock-free atomic, so
// it is safe from any thread and from a signal handler.
class CancelToken {
public:
    CancelToken() = default;
    CancelToken(const CancelToken&) = delete;
    CancelToken& operator=(const CancelToken&) = delete;

    void Cancel() noexcept { cancelled_.store(true, std::memory_order_relaxed); }
    // Forgets a cancellation: the next run starts clear.
    void Reset() noexcept { cancelled_.store(false, std::memory_order_relaxed); }
    bool IsCancelled() const noexcept { return cancelled_.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> cancelled_{false};
    static_assert(std::atomic<bool>::is_always_lock_free,
                  "Cancel() must stay usable from a signal handler");
};

}  // namespace zamuro
