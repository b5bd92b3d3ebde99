#include "termination_signals.h"

#include <QApplication>
#include <QSocketNotifier>
#include <atomic>
#include <iterator>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#endif

namespace zamuro::ui {

#ifdef Q_OS_UNIX
namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};
struct sigaction gPrevious[std::size(kSignals)];
std::atomic<int> gWriteEnd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

// All a signal handler may do: one byte into the pipe.
extern "C" void OnTerminationSignal(int signal) {
    const int savedErrno = errno;
    const int fd = gWriteEnd.load();
    if (fd >= 0) {
        const auto byte = static_cast<unsigned char>(signal);
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

bool MakePipe(int (&ends)[2]) {
    if (::pipe(ends) != 0) {
        return false;
    }
    for (const int fd : ends) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    return true;
}

}  // namespace
#endif

TerminationSignals::TerminationSignals(QWidget& mainWindow, QObject* parent)
    : QObject(parent), mainWindow_(&mainWindow) {
#ifdef Q_OS_UNIX
    if (gWriteEnd.load() >= 0 || !MakePipe(pipe_)) {
        return;
    }
    gWriteEnd.store(pipe_[1]);
    notifier_ = new QSocketNotifier(pipe_[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::OnReadable);
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        struct sigaction action = {};
        action.sa_handler = OnTerminationSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(kSignals[i], &action, &gPrevious[i]);
    }
#endif
}

TerminationSignals::~TerminationSignals() {
#ifdef Q_OS_UNIX
    if (notifier_ == nullptr) {
        return;
    }
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        sigaction(kSignals[i], &gPrevious[i], nullptr);
    }
    gWriteEnd.store(-1);
    delete notifier_;
    ::close(pipe_[0]);
    ::close(pipe_[1]);
#endif
}

void TerminationSignals::OnReadable() {
#ifdef Q_OS_UNIX
    unsigned char bytes[16];
    ssize_t n = 0;
    int last = 0;
    while ((n = ::read(pipe_[0], bytes, sizeof bytes)) > 0) {
        last = bytes[n - 1];
    }
    if (last != 0) {
        emit Received(last);
        CloseWindows();
    }
#endif
}

void TerminationSignals::CloseWindows() {
    // Dialogs first: the main window may be waiting for a harvest to stop,
    // and nothing else should keep the program open once it has.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window != mainWindow_ && window->isVisible()) {
            window->close();
        }
    }
    if (mainWindow_) {
        mainWindow_->close();
    }
}

}  // namespace zamuro::ui
