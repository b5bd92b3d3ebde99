#pragma once

#include <QWidget>
#include <chrono>

class QLabel;

namespace zamuro::ui {

// The title window: the title picture alone, borderless, held on the screen
// for a fixed time while the program starts.
class Form2 : public QWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kDefaultHold{8000};

    explicit Form2(std::chrono::milliseconds hold = kDefaultHold, QWidget* parent = nullptr);

    // Unloads the window: runs Form_Unload (the hold), then hides the window.
    // The caller destroys it afterwards.
    void Unload();

    // Holds until a monotonic clock shows more than the hold time since the
    // hold began. The thread sleeps in the event loop meanwhile; input is
    // swallowed so that nothing ends the hold early, but the window still
    // repaints when uncovered.
    void Form_Unload(int& Cancel);

    std::chrono::milliseconds hold() const { return hold_; }

    QLabel* Picture1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::chrono::milliseconds hold_;
    bool holding_ = false;
};

}  // namespace zamuro::ui
