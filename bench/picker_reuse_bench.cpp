// Picker reuse benchmark: a page of N small pictures (default 2,000) on a
// server on 127.0.0.1 that counts requests. The picker previews them, then
// "select all, 取得" harvests them; the server must see no second request for
// any of them.
//
// Usage: picker_reuse_bench [N]   (run under a display, e.g. Xvfb)
// Prints: "files=N open_ms=O preview_s=P harvest_s=H requested_twice=T
//          stored=S outcome=R".
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <map>

#include "form1.h"
#include "local_server.h"
#include "picker_model.h"
#include "picker_window.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);  // not the user's cache
    // toInt gives 0 for text that is not a number, which serves a page with no pictures.
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 2000;

    zamuro::testing::LocalServer server;
    QByteArray page = "<html><body>";
    for (int i = 0; i < count; ++i) {
        QImage image(48, 32, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(i % 360, 150 + i % 100, 200));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        // The page uses the relative name pN.png, and it resolves against /gallery/index.html to
        // the path served here. For example, i = 7 gives p7.png, which becomes /gallery/p7.png.
        const std::string path = "/gallery/p" + std::to_string(i) + ".png";
        server.Serve(path, bytes, "image/png");
        page += "<img src=\"p" + QByteArray::number(i) + ".png\">";
    }
    server.Serve("/gallery/index.html", page + "</body></html>", "text/html");

    // The temporary folder lives until main returns, so it can still be counted in the report
    // below.
    QTemporaryDir folder;
    zamuro::ui::Form1 form;
    form.setTitleHold(std::chrono::milliseconds(0));
    form.folderList->setPath(folder.path());
    form.show();
    form.wholePageBox->setChecked(true);
    form.addressBox->setText(server.Url(QStringLiteral("/gallery/index.html")));

    QElapsedTimer clock;
    qint64 openMs = -1;
    double previewSeconds = -1;
    double harvestSeconds = -1;
    zamuro::ui::PickerWindow* picker = nullptr;
    QTimer poll;
    QObject::connect(&form, &zamuro::ui::Form1::PickerOpened, [&] {
        openMs = clock.elapsed();
        picker = form.findChild<zamuro::ui::PickerWindow*>();
        poll.start(20);
    });
    // Every 20 ms, checks whether every row has been fetched. When one row is still missing, it
    // waits for the next tick.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (int row = 0; row < picker->model()->rowCount(); ++row) {
            if (!picker->model()->item(row).fetched) {
                return;
            }
        }
        poll.stop();
        previewSeconds = double(clock.nsecsElapsed()) / 1e9;
        // Restarting the clock makes harvest_s count only from the selection to HarvestEnded.
        clock.restart();
        picker->SelectAll();
        picker->Harvest();
    });
    int outcome = -1;
    QObject::connect(&form, &zamuro::ui::Form1::HarvestEnded, [&](int result) {
        harvestSeconds = double(clock.nsecsElapsed()) / 1e9;
        outcome = result;
        app.quit();
    });
    // The click runs from inside the event loop, 300 ms after it starts, and the clock starts at
    // the same moment.
    QTimer::singleShot(300, [&] {
        clock.start();
        form.CPick_Click();
    });
    app.exec();

    // Counts requests per path. If p3.png was asked for by the preview and again by the harvest,
    // it counts 2 and adds one to `twice`. The page itself is left out.
    std::map<std::string, int> hits;
    for (const auto& seen : server.Requests()) {
        ++hits[seen.path];
    }
    int twice = 0;
    for (const auto& [path, n] : hits) {
        twice += path != "/gallery/index.html" && n > 1 ? 1 : 0;
    }
    std::printf(
        "files=%d open_ms=%lld preview_s=%.3f harvest_s=%.3f requested_twice=%d stored=%lld "
        "outcome=%d\n",
        count, static_cast<long long>(openMs), previewSeconds, harvestSeconds, twice,
        static_cast<long long>(QDir(folder.path()).entryList(QDir::Files).size()), outcome);
    // Exits with 0 only when no picture was requested twice and the harvest ended Finished.
    return twice == 0 && outcome == int(zamuro::HarvestOutcome::Finished) ? 0 : 1;
}
