/*
 * Builds the borderless title window and keeps the program inside it until the hold time has
 * passed. The constructor fills a fixed 399×392 black window with the title picture and centres it
 * on the primary screen's available area. Unload runs Form_Unload and then hides the window.
 * During the hold, an application-wide event filter swallows input and close requests, while paint
 * and timer events still go through.
 */
#include "form2.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QStyle>
#include <QTimer>

namespace zamuro::ui {

Form2::Form2(std::chrono::milliseconds hold, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), hold_(hold) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Form2"));
    setFixedSize(399, 392);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);

    // A little larger than the window, so the picture covers it to the edges.
    Picture1 = new QLabel(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setGeometry(0, 0, 401, 393);
    Picture1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Picture1->setPixmap(QPixmap(QStringLiteral(":/pictures/title.jpg")));

    // With no primary screen the window keeps whatever position the system gives it.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(),
                                 screen->availableGeometry())
                 .topLeft());
    }
}

void Form2::Unload() {
    int cancel = 0;
    Form_Unload(cancel);
    hide();
}

void Form2::Form_Unload(int& Cancel) {
    Q_UNUSED(Cancel);
    QElapsedTimer clock;
    clock.start();
    const qint64 holdMs = hold_.count();

    // The filter is installed on the whole application, so it sees every window's events. This
    // flag limits the swallowing to the hold; outside it everything passes.
    holding_ = true;
    qApp->installEventFilter(this);
    QEventLoop loop;
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    QObject::connect(&wake, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Strictly more than the hold time; a timer may fire a little early, so
    // look at the clock again after every wake-up.
    while (clock.elapsed() <= holdMs) {
        // For example, with a hold of 8000 ms and 7995 ms elapsed, the timer is set for 6 ms, so
        // the wake lands just past the hold. An early wake simply re-arms it.
        wake.start(int(holdMs - clock.elapsed() + 1));
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    qApp->removeEventFilter(this);
    holding_ = false;
}

bool Form2::eventFilter(QObject* watched, QEvent* event) {
    if (holding_) {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::Wheel:
            case QEvent::Close:
                // Returning true drops the event, Close included, so no window can be closed while
                // the hold lasts.
                return true;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace zamuro::ui
