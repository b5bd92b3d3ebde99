// Picker benchmark: a page of N candidates (default 5,000) with a thumbnail
// each, as after a preview. Measures how long the picker takes to appear once
// the page's files are known, the longest stall of the event loop while the
// grid is scrolled, filtered and sorted (a 5 ms timer recording its own
// lateness), and the peak resident memory.
//
// Usage: picker_bench [N]   (run under a display, e.g. Xvfb)
// Prints: "items=N appear_ms=A scroll_stall_ms=S filter_stall_ms=F
//          sort_stall_ms=O peak_rss_MB=M".
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <cstdio>
#include <functional>

#include "picker_filter.h"
#include "picker_model.h"
#include "picker_window.h"

namespace {

double PeakRssMb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
        }
    }
    return -1;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 5000;

    QList<zamuro::PlannedFile> files;
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("picture-%1%2.jpg")
                                 .arg(i)
                                 .arg(i % 3 == 0 ? QStringLiteral("-150x150") : QString());
        zamuro::PlannedFile file{name, QStringLiteral("http://127.0.0.1/gallery/") + name, name,
                                 QString()};
        // Each thumbnail is linked to the picture after it: one group.
        if (i % 3 != 2) {
            file.versionGroup = i / 3;
            file.versionRank = i % 3;
        }
        files.append(file);
    }

    zamuro::ui::PickerWindow picker(QStringLiteral("http://127.0.0.1/gallery/"), nullptr);
    QElapsedTimer appear;
    appear.start();
    picker.setFiles(QStringLiteral("http://127.0.0.1/gallery/"), files);
    picker.show();
    QApplication::processEvents();
    const qint64 appearMs = appear.elapsed();

    // Every file previewed: sizes, bytes and a thumbnail each, as the
    // loader gives them.
    for (int i = 0; i < count; ++i) {
        QImage thumbnail(160, 120, QImage::Format_RGB888);
        thumbnail.fill(QColor::fromHsv(i % 360, 180, 200));
        picker.model()->update(i, [&](zamuro::ui::PickerItem& item) {
            item.size = QSize(200 + (i * 37) % 3000, 150 + (i * 53) % 2000);
            item.bytes = 10000 + (i * 7919) % 5000000;
            item.thumbnail = thumbnail;
            item.fetched = true;
        });
    }
    QApplication::processEvents();

    constexpr qint64 kTickMs = 5;
    QElapsedTimer tickClock;
    qint64 stall = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout,
                     [&] { stall = std::max(stall, tickClock.restart() - kTickMs); });
    // Runs `steps` steps one per turn of the event loop, and gives the
    // longest stall seen meanwhile.
    auto measure = [&](int steps, const std::function<void(int)>& step) {
        stall = 0;
        tickClock.start();
        tick.start(int(kTickMs));
        for (int i = 0; i < steps; ++i) {
            step(i);
            QElapsedTimer turn;
            turn.start();
            while (turn.elapsed() < 20) {
                QApplication::processEvents(QEventLoop::AllEvents, 5);
            }
        }
        tick.stop();
        return stall;
    };

    QScrollBar* bar = picker.view()->verticalScrollBar();
    const qint64 scrollStall =
        measure(40, [&](int i) { bar->setValue(bar->maximum() * (i % 20) / 19); });
    const qint64 filterStall = measure(12, [&](int i) {
        zamuro::ui::PickerFilter filter;
        filter.minWidth = (i % 4) * 500;
        filter.largestOnly = i % 3 == 1;
        filter.text = i % 2 ? QStringLiteral("/picture-1\\d+/") : QString();
        picker.setFilter(filter);
    });
    const qint64 sortStall = measure(8, [&](int i) {
        zamuro::ui::PickerFilter filter;
        filter.sort = zamuro::ui::PickerFilter::Sort(i % 4);
        picker.setFilter(filter);
    });

    std::printf(
        "items=%d appear_ms=%lld scroll_stall_ms=%lld filter_stall_ms=%lld sort_stall_ms=%lld "
        "peak_rss_MB=%.0f\n",
        count, static_cast<long long>(appearMs), static_cast<long long>(scrollStall),
        static_cast<long long>(filterStall), static_cast<long long>(sortStall), PeakRssMb());
    return 0;
}
