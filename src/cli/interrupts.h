#pragma once

#include <csignal>
#include <vector>

namespace zamuro {
class CancelToken;
}  // namespace zamuro

namespace zamuro::cli {

// Installs the handlers of Ctrl-C (SIGINT), SIGTERM and SIGHUP for its
// lifetime; each raises the cancel token given. A second signal ends the
// program at once. SIGPIPE is ignored meanwhile, so
// that a closed output shows as a failed write and the run can end cleanly.
class InterruptCancels {
public:
    explicit InterruptCancels(CancelToken& cancel);
    ~InterruptCancels();
    InterruptCancels(const InterruptCancels&) = delete;
    InterruptCancels& operator=(const InterruptCancels&) = delete;

private:
    std::vector<void (*)(int)> previous_;
    void (*previousPipe_)(int) = SIG_DFL;
};

// True once the run was stopped from outside (a signal, or an output that
// lost its reader).
bool StopRequested();

// The exit status of a run stopped from outside, or `otherwise`.
int StopStatus(int otherwise);

// Stops the run once standard output or standard error has lost its reader.
void StopIfOutputClosed();

}  // namespace zamuro::cli
