// Window benchmark: one harvest through the main window, timed from the
// start to the end of the run (the last file stored), while a timer on the
// window's thread records how late it fires: the longest stall of the event
// loop. The folder should already hold many files (window_bench.sh fills it).
//
// Usage: window_bench URL FOLDER [JOBS]   (run under a display, e.g. Xvfb)
// Prints: "seconds=S longest_stall_ms=M listed=N".
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>

#include "form1.h"
#include "memory_tuning.h"

int main(int argc, char* argv[]) {
    zamuro::KeepFreedMemoryForTransfers();
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: window_bench URL FOLDER [JOBS]\n");
        return 2;
    }
    zamuro::ui::Form1 form;
    form.setTitleHold(std::chrono::milliseconds(0));
    if (!form.folderList->setPath(QDir(args[2]).absolutePath())) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(args[2]));
        return 2;
    }
    if (args.size() > 3) {
        zamuro::HarvestSettings settings = form.harvestSettings();
        settings.parallelTransfers = args[3].toInt();
        form.setHarvestSettings(settings);
    }
    form.show();
    form.addressBox->setText(args[1]);

    // A 5 ms timer: any lateness beyond its interval is time the event loop
    // could not answer.
    constexpr qint64 kTickMs = 5;
    QElapsedTimer tickClock;
    qint64 longestStall = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 since = tickClock.restart();
        longestStall = std::max(longestStall, since - kTickMs);
    });

    QElapsedTimer run;
    int outcome = -1;
    QObject::connect(&form, &zamuro::ui::Form1::HarvestEnded, [&](int result) {
        const double seconds = double(run.nsecsElapsed()) / 1e9;
        // The last stretch too: the run's end flushes what was pending.
        longestStall = std::max(longestStall, tickClock.elapsed() - kTickMs);
        tick.stop();
        outcome = result;
        std::printf("seconds=%.3f longest_stall_ms=%lld listed=%d outcome=%d\n", seconds,
                    static_cast<long long>(longestStall), form.fileList->count(), result);
        std::fflush(stdout);
        QTimer::singleShot(0, &app, &QApplication::quit);
    });
    QTimer::singleShot(500, [&] {
        tickClock.start();
        tick.start(int(kTickMs));
        run.start();
        form.CGet_Click();
    });
    app.exec();
    return outcome == int(zamuro::HarvestOutcome::Finished) ? 0 : 1;
}
