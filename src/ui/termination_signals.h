#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class QSocketNotifier;

namespace zamuro::ui {

// Ends the window program as its close button does when the system asks it to
// end: SIGTERM, SIGHUP (the session logging out) or SIGINT. The other windows
// close, then the main window, which cancels a harvest under way and closes
// once it has stopped, so that no temporary file is left behind. The signal
// handler only writes to a pipe, read on the window's thread. One instance at
// a time; where there are no POSIX signals it does nothing.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QWidget& mainWindow, QObject* parent = nullptr);
    ~TerminationSignals() override;

    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // Whether the handlers are in place.
    bool isActive() const { return notifier_ != nullptr; }

signals:
    // A signal has arrived; the windows are being closed.
    void Received(int signalNumber);

private:
    void OnReadable();
    void CloseWindows();

    QPointer<QWidget> mainWindow_;
    QSocketNotifier* notifier_ = nullptr;
    int pipe_[2] = {-1, -1};
};

}  // namespace zamuro::ui
