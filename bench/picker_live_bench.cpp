// Picker live benchmark: the picker previews a real page (served by nginx,
// see bench/picker_live_bench.sh) while a 10 ms timer pings the window's
// event loop; the longest stall is the timer's worst lateness from the click
// on 選んで取得 (the page read, the picker filled and opened) until every
// picture's thumbnail is in.
//
// Usage: picker_live_bench --make DIR N   writes N JPEG pictures and index.html
//        picker_live_bench URL            (under a display, e.g. Xvfb)
// Prints: "files=N open_ms=O loaded_s=L longest_stall_ms=S peak_rss_MB=M".
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "form1.h"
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

// Photos of a camera's common shape, as a gallery page shows them.
int Make(const QString& dir, int count) {
    QDir().mkpath(dir);
    QByteArray page = "<html><body>";
    for (int i = 0; i < count; ++i) {
        QImage image(800, 600, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(i % 360, 150 + i % 100, 200));
        QPainter painter(&image);
        painter.setPen(Qt::black);
        for (int y = 0; y < 600; y += 23) {
            painter.drawLine(0, y, 800, (y * 7 + i) % 600);
        }
        painter.end();
        const QString name = QStringLiteral("p%1.jpg").arg(i);
        if (!image.save(QDir(dir).filePath(name), "JPEG", 80)) {
            return 1;
        }
        page += "<img src=\"" + name.toUtf8() + "\">";
    }
    QFile index(QDir(dir).filePath(QStringLiteral("index.html")));
    if (!index.open(QIODevice::WriteOnly)) {
        return 1;
    }
    index.write(page + "</body></html>");
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc == 4 && QByteArray(argv[1]) == "--make") {
        QCoreApplication app(argc, argv);
        return Make(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]).toInt());
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: picker_live_bench --make DIR N | picker_live_bench URL\n");
        return 64;
    }
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);  // not the user's cache
    QTemporaryDir folder;
    zamuro::ui::Form1 form;
    form.setTitleHold(std::chrono::milliseconds(0));
    form.folderList->setPath(folder.path());
    form.show();
    form.wholePageBox->setChecked(true);
    form.addressBox->setText(QString::fromLocal8Bit(argv[1]));

    constexpr qint64 kTickMs = 10;
    QElapsedTimer clock;
    QElapsedTimer tickClock;
    qint64 stall = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout,
                     [&] { stall = std::max(stall, tickClock.restart() - kTickMs); });
    qint64 openMs = -1;
    double loadedSeconds = -1;
    zamuro::ui::PickerWindow* picker = nullptr;
    QTimer poll;
    QObject::connect(&form, &zamuro::ui::Form1::PickerOpened, [&] {
        openMs = clock.elapsed();
        picker = form.findChild<zamuro::ui::PickerWindow*>();
        poll.start(100);
    });
    // Done once every file was fetched and every picture has its thumbnail.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const zamuro::ui::PickerModel* model = picker->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const zamuro::ui::PickerItem& item = model->item(row);
            if (!item.fetched || (item.failure.isEmpty() && item.thumbnail.isNull())) {
                return;
            }
        }
        poll.stop();
        tick.stop();
        loadedSeconds = double(clock.nsecsElapsed()) / 1e9;
        std::printf("files=%d open_ms=%lld loaded_s=%.3f longest_stall_ms=%lld peak_rss_MB=%.0f\n",
                    model->rowCount(), static_cast<long long>(openMs), loadedSeconds,
                    static_cast<long long>(stall), PeakRssMb());
        std::fflush(stdout);
        app.quit();
    });
    QTimer::singleShot(300, [&] {
        clock.start();
        tickClock.start();
        tick.start(int(kTickMs));
        form.CPick_Click();
    });
    return app.exec();
}
