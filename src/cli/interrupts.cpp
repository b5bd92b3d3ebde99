#include "interrupts.h"

#include <atomic>
#include <csignal>
#include <iterator>

#include "cancel_token.h"
#include "cli_common.h"

namespace zamuro::cli {

namespace {

// What Ctrl-C (SIGINT), SIGTERM and SIGHUP cancel. Cancel() only stores a
// lock-free atomic, which is all a signal handler may do.
std::atomic<CancelToken*> gCancel{nullptr};
// Why the run was stopped from outside: the signal's number (SIGPIPE for an
// output that lost its reader), or 0.
std::atomic<int> gStopSignal{0};
static_assert(std::atomic<CancelToken*>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

#ifdef SIGPIPE
constexpr int kOutputClosedSignal = SIGPIPE;
#else
constexpr int kOutputClosedSignal = -1;
#endif

#ifdef SIGHUP
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
#else
constexpr int kSignals[] = {SIGINT, SIGTERM};
#endif

void StopRun(int signal) {
    int none = 0;
    gStopSignal.compare_exchange_strong(none, signal);
    if (CancelToken* cancel = gCancel.load()) {
        cancel->Cancel();
    }
}

extern "C" void OnInterrupt(int signal) {
    // A second signal ends the program at once.
    std::signal(signal, SIG_DFL);
    StopRun(signal);
}

}  // namespace

InterruptCancels::InterruptCancels(CancelToken& cancel) {
    gCancel.store(&cancel);
    for (const int signal : kSignals) {
        previous_.push_back(std::signal(signal, OnInterrupt));
    }
#ifdef SIGPIPE
    previousPipe_ = std::signal(SIGPIPE, SIG_IGN);
#endif
}

InterruptCancels::~InterruptCancels() {
    for (size_t i = 0; i < previous_.size() && i < std::size(kSignals); ++i) {
        std::signal(kSignals[i], previous_[i]);
    }
#ifdef SIGPIPE
    std::signal(SIGPIPE, previousPipe_);
#endif
    gCancel.store(nullptr);
}

bool StopRequested() {
    return gStopSignal.load() != 0;
}

int StopStatus(int otherwise) {
    const int signal = gStopSignal.load();
    if (signal == 0) {
        return otherwise;
    }
    if (signal == kOutputClosedSignal) {
        return kExitOutputClosed;
    }
#ifdef SIGHUP
    if (signal == SIGHUP) {
        return kExitHangUp;
    }
#endif
    return kExitInterrupted;
}

void StopIfOutputClosed() {
    if (gStopSignal.load() == 0 && OutputClosed()) {
        StopRun(kOutputClosedSignal);
    }
}

}  // namespace zamuro::cli
