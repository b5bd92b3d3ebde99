#pragma once

#include <csignal>
#include <vector>

namespace zamuro {
class HarvestJob;
class TransferClient;
}  // namespace zamuro

namespace zamuro::cli {

// Installs the handlers of Ctrl-C (SIGINT), SIGTERM and SIGHUP for its
// lifetime; each cancels the client given, or the job once one is known. A
// second signal ends the program at once. SIGPIPE is ignored meanwhile, so
// that a closed output shows as a failed write and the run can end cleanly.
class InterruptCancels {
public:
    explicit InterruptCancels(TransferClient& client);
    ~InterruptCancels();
    InterruptCancels(const InterruptCancels&) = delete;
    InterruptCancels& operator=(const InterruptCancels&) = delete;

    // The job a signal cancels from now on (nullptr: the client again).
    void setJob(HarvestJob* job);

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
