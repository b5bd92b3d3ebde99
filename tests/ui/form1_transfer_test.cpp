// Harvests and page sources through the main window, against a local server.
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>
#include <memory>
#include <thread>

#include "form1.h"
#include "harvest_job.h"
#include "local_server.h"
#include "picker_model.h"
#include "picker_window.h"
#include "render_program.h"
#include "state_messages.h"
#include "test_files.h"

using zamuro::HarvestOutcome;
using zamuro::testing::LocalServer;
using zamuro::ui::Form1;
using zamuro::ui::PickerWindow;

namespace {

using zamuro::testing::Entries;
using zamuro::testing::ReadFile;
using zamuro::testing::RenderProgram;
// Upper bound, in milliseconds, for every polling wait on a run or fetch to end; the
// rendered-reading tests use a longer 60000 instead.
constexpr int kWaitMs = 20000;

// Closing status text after a run that ends normally; tests compare the status line against it
// exactly.
const QString kFinished = QStringLiteral("終了．");
// Closing status text after a run stopped by 中止, by closing the window, or by CAbort_Click.
const QString kCancelled = QStringLiteral("中止しました．");
// A picture of 1x1 pixel.
const QByteArray kGif =
    QByteArray::fromHex("47494638396101000100800000ffffff0000002c00000000010001000002024401003b");

// Builds a deterministic byte pattern where byte i is first + 7*i, wrapped on conversion to char.
// For example, Bytes('a', 3) gives 97, 104, 111, which is "aho". The content depends on the size,
// so a stored file that is cut short or mixed up with another compares unequal.
QByteArray Bytes(char first, int size) {
    // Uninitialized is fine here because the loop below writes every byte; with size 0 the result
    // is empty.
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) {
        bytes[i] = char(first + i * 7);
    }
    return bytes;
}

// Collects the request paths the server has seen, starting at index from. A test can pass the
// count of an earlier run to keep only the later run's requests. If from is at or past the end,
// the result is empty.
std::vector<std::string> Paths(const std::vector<LocalServer::Seen>& seen, size_t from = 0) {
    std::vector<std::string> paths;
    for (size_t i = from; i < seen.size(); ++i) {
        paths.push_back(seen[i].path);
    }
    return paths;
}

}  // namespace

// Harness slots run around every test function. init gives each test a fresh server, a fresh
// temporary folder and a new main window, so no test sees another's files or requests.
class Form1TransferTest : public QObject {
    Q_OBJECT

    // The classic run, for the checks that follow it file by file.
    void OneFileAtATime() {
        // One transfer at a time makes the server see the files in page order. Tests that compare
        // request sequences, or that stall one file and expect the later ones never to be asked
        // for, depend on it.
        zamuro::HarvestSettings settings = form_->harvestSettings();
        settings.parallelTransfers = 1;
        form_->setHarvestSettings(settings);
    }

private slots:
    // Runs before each test row, data rows included. It serves a page naming three files and shows
    // a window aimed at the new folder.
    void init() {
        server_ = std::make_unique<LocalServer>();
        folder_ = std::make_unique<QTemporaryDir>();
        QVERIFY(folder_->isValid());
        // Cleaned once so every expected path below is built from the same normalised folder
        // string.
        base_ = QDir::cleanPath(folder_->path());

        // The three references differ on purpose: one quoted, one in a subfolder, and one with an
        // upper-case tag and an unquoted value. All must be found. The subfolder file is expected
        // to land flat, as b.mid.
        server_->Serve("/site/page.html",
                       "<html><body><embed src=\"a.gif\"> <embed src=\"sub/b.mid\">"
                       "<EMBED SRC=c.wav></body></html>",
                       "text/html");
        // Sizes differ widely, 3000 against 70000 bytes, so the two files cannot be confused by
        // content.
        server_->Serve("/site/a.gif", Bytes('a', 3000), "image/gif");
        server_->Serve("/site/sub/b.mid", Bytes('b', 70000), "audio/midi");
        // An empty body checks that a zero-length file is still stored, as an empty file rather
        // than a missing one.
        server_->Serve("/site/c.wav", QByteArray(), "audio/wav");

        // Default transfer settings; tests that need a page size limit call ShowForm again with
        // their own settings.
        ShowForm({});
    }
    void cleanup() {
        form_.reset();  // cancels and waits for a run still under way
        // The server goes after the window, so a run the window is still cancelling does not find
        // its server already gone.
        server_.reset();
        // The temporary folder and everything written into it are removed last.
        folder_.reset();
    }

    void wholeHarvest() {
        // A file that keeps the run going for several frames, so that the
        // states merged to the screen's pace have frames to show in.
        server_->Route("/site/sub/b.mid", [](const httplib::Request&, httplib::Response& res) {
            // The 150 ms delay keeps the run alive across several screen frames, so rate-merged
            // state texts get a chance to appear.
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            res.set_content(Bytes('b', 70000).toStdString(), "audio/midi");
        });
        // Attached before the click so that every status message of the run is recorded.
        QSignalSpy status(form_->statusLine, &QStatusBar::messageChanged);
        QSignalSpy ended(form_.get(), &Form1::HarvestEnded);
        form_->addressBox->setText(server_->Url(QStringLiteral("/site/page.html")));

        QTest::mouseClick(form_->harvestButton, Qt::LeftButton);
        // Checked straight after the click with no event processing: the run and the disabled
        // button must take effect synchronously.
        QVERIFY(form_->IsHarvestRunning());
        QVERIFY(!form_->harvestButton->isEnabled());
        QVERIFY(form_->progressBar->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kWaitMs);

        // The first argument of HarvestEnded carries the outcome as an int.
        QCOMPARE(ended.at(0).at(0).toInt(), int(HarvestOutcome::Finished));
        QCOMPARE(form_->statusLine->currentMessage(), kFinished);
        QCOMPARE(ReadFile(base_ + QStringLiteral("/a.gif")), Bytes('a', 3000));
        QCOMPARE(ReadFile(base_ + QStringLiteral("/b.mid")), Bytes('b', 70000));
        QCOMPARE(ReadFile(base_ + QStringLiteral("/c.wav")), QByteArray());
        // Exactly these names: no temporary or partial files are left behind, and b.mid is not
        // stored under a sub folder.
        QCOMPARE(Entries(base_), (QStringList{"a.gif", "b.mid", "c.wav"}));
        QCOMPARE(form_->fileList->FileNames(), (QStringList{"a.gif", "b.mid", "c.wav"}));
        QVERIFY(form_->harvestButton->isEnabled());
        QVERIFY(!form_->progressBar->isVisible());
        // A run with no failures leaves no dialog open.
        QVERIFY(form_->findChildren<QDialog*>().isEmpty());

        // The transfer states reached the status line, replacing the initial
        // text, before the closing text. They are merged to the screen's
        // pace, so which of them show depends on timing; every one shown is
        // a state text, and the closing text comes last.
        QStringList texts;
        // Each messageChanged emission carries the new text as its first argument.
        for (const QList<QVariant>& change : status) {
            texts << change.at(0).toString();
        }
        // At least one state text plus the closing text; on failure the joined texts are printed.
        QVERIFY2(texts.size() >= 2, qPrintable(texts.join(u'|')));
        QCOMPARE(texts.last(), kFinished);
        // All but the last entry must be state texts; the last was already checked to be the
        // closing text.
        for (qsizetype i = 0; i + 1 < texts.size(); ++i) {
            bool known = false;
            // State codes 1 to 12 are the whole set checked against zamuro::StateText; a text
            // outside them fails the test.
            for (qint16 state = 1; state <= 12; ++state) {
                known = known || texts[i] == zamuro::StateText(state);
            }
            QVERIFY2(known, qPrintable(texts[i]));
        }
    }

    // The whole-page switch chooses how the run reads the page: the keyword
    // scan keeps the classic types after EMBED; the whole page takes every
    // file it names, today's types too.
    void wholePageSwitchChoosesTheReading_data() {
        // Each row says whether the whole-page box is ticked and which names must end up in the
        // folder, in sorted order.
        QTest::addColumn<bool>("wholePage");
        QTest::addColumn<QStringList>("stored");
        // With the keyword EMBED only the embed reference is taken. The img and picture sources
        // are ignored.
        QTest::newRow("keyword") << false << QStringList{"k.gif"};
        // Whole page takes all three: img, embed and picture source srcset. The list is in the
        // sorted order Entries returns.
        QTest::newRow("whole_page") << true << QStringList{"k.gif", "pic.webp", "w.png"};
    }
    void wholePageSwitchChoosesTheReading() {
        QFETCH(bool, wholePage);
        QFETCH(QStringList, stored);
        server_->Serve("/modern/page.html",
                       "<html><body><img src=\"w.png\"><embed src=\"k.gif\">"
                       "<picture><source srcset=\"pic.webp\"></picture></body></html>",
                       "text/html");
        for (const char* name : {"w.png", "k.gif", "pic.webp"}) {
            // Each file's body is its own name; no content type is given to Serve here.
            server_->Serve(std::string("/modern/") + name, name);
        }
        // The keyword box is set in both rows, so the only difference between them is the
        // checkbox.
        form_->keywordBox->setText(QStringLiteral("EMBED"));
        form_->wholePageBox->setChecked(wholePage);
        // wholePageMode reports the checkbox as it stands, before any run.
        QCOMPARE(form_->wholePageMode(), wholePage);
        QSignalSpy ended(form_.get(), &Form1::HarvestEnded);
        form_->addressBox->setText(server_->Url(QStringLiteral("/modern/page.html")));

        QTest::mouseClick(form_->harvestButton, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kWaitMs);

        QCOMPARE(ended.at(0).at(0).toInt(), int(HarvestOutcome::Finished));
        QCOMPARE(Entries(base_), stored);
        // The stored count reported for the run equals the number of files found on disk: 1 or 3.
        QCOMPARE(form_->lastHarvestCounts().stored, int(stored.size()));
        // The checkbox chooses the reading for the run only. The saved settings keep Keyword mode
        // in both rows.
        QCOMPARE(form_->harvestSettings().mode, zamuro::ReadingMode::Keyword);
    }

    // A file already there is skipped when the settings say so: not
    // fetched, counted as skipped, still in the list.
    void skippedFilesAreCounted() {
        // A file with the same name as one on the page, but different content, so an overwrite
        // would show.
        QFile old(base_ + QStringLiteral("/a.gif"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("there before");
        old.close();
        // Refresh makes the list hold a.gif before the run starts.
        form_->fileList->Refresh();
        zamuro::HarvestSettings settings = form_->harvestSettings();
        settings.existingFiles = zamuro::ExistingFiles::Skip;
        form_->setHarvestSettings(settings);
        QSignalSpy ended(form_.get(), &Form1::HarvestEnded);
        form_->addressBox->setText(server_->Url(QStringLiteral("/site/page.html")));

        QTest::mouseClick(form_->harvestButton, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kWaitMs);

        QCOMPARE(ended.at(0).at(0).toInt(), int(HarvestOutcome::Finished));
        QCOMPARE(form_->statusLine->currentMessage(), kFinished);
        // Content unchanged, so the skip really left the file alone.
        QCOMPARE(ReadFile(base_ + QStringLiteral("/a.gif")), QByteArray("there before"));
        // Skipped means never requested, not fetched and then discarded.
        QCOMPARE(server_->Hits("/site/a.gif"), 0);
        QCOMPARE(form_->lastHarvestCounts().skipped, 1);
        // Of the three references, a.gif is skipped, and b.mid and c.wav are stored, c.wav being
        // empty: 1 + 2 + 0 = 3.
        QCOMPARE(form_->lastHarvestCounts().stored, 2);
        QCOMPARE(form_->lastHarvestCounts().failed, 0);
        // Polled, because the list may refresh after HarvestEnded has been emitted.
        QTRY_COMPARE_WITH_TIMEOUT(form_->fileList->FileNames(),
                                  (QStringList{"a.gif", "b.mid", "c.wav"}), kWaitMs);
    }

    // Into a folder that already holds thousands of files, every file is
    // stored and the list shows the whole folder, the new files in order.
    void fullFolderListsEveryFile() {
        // 3000 empty files named old0000.jpg to old2999.jpg: width 4, base 10, zero-padded.
        for (int i = 0; i < 3000; ++i) {
            QFile file(base_ + QStringLiteral("/old%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // Opened afresh, as a user opens a full folder.
        QVERIFY(form_->folderList->setPath(QDir::tempPath()));
        QVERIFY(form_->folderList->setPath(base_));
        // Only the 3000 old files are there before the run.
        QCOMPARE(form_->fileList->count(), 3000);
        QStringList references;
        for (int i = 0; i < 40; ++i) {
            // new00.gif to new39.gif; two digits keep them in order when sorted by name.
            const QString name = QStringLiteral("new%1.gif").arg(i, 2, 10, QLatin1Char('0'));
            // Sizes 100 to 139 give each new file different content.
            server_->Serve("/many/" + name.toStdString(), Bytes('n', 100 + i), "image/gif");
            references << QStringLiteral("<embed src=\"%1\">").arg(name);
        }
        // Also one that replaces a file already listed.
        server_->Serve("/many/old0007.jpg", Bytes('r', 10), "image/jpeg");
        references << QStringLiteral("<embed src=\"old0007.jpg\">");
        // One reference per line.
        server_->Serve("/many/page.html", references.join(u'\n').toUtf8(), "text/html");
        QSignalSpy ended(form_.get(), &Form1::HarvestEnded);
        form_->addressBox->setText(server_->Url(QStringLiteral("/many/page.html")));

        // Calls the start handler directly, the same route the button takes.
        form_->CGet_Click();
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kWaitMs);

        QCOMPARE(ended.at(0).at(0).toInt(), int(HarvestOutcome::Finished));
        // Sorted by name, case ignored; the list is expected to follow this same order.
        QStringList onDisk = QDir(base_).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
        // 3000 old files plus 40 new ones; the replaced old0007.jpg adds no entry.
        QCOMPARE(onDisk.size(), 3040);
        // The list shows the whole folder, new names placed in sorted order among the old ones.
        QCOMPARE(form_->fileList->FileNames(), onDisk);
        // The replacement content won over the empty file that was there.
        QCOMPARE(ReadFile(base_ + QStringLiteral("/old0007.jpg")), Bytes('r', 10));
    }

    // Each file shows in File as soon as it is stored, while the run goes on.
    void fileListFollowsTheRun() {
        server_->Serve("/slow/page.html", "<embed src=\"first.gif\"><embed src=\"second.mid\">",
                       "text/html");
        server_->Serve("/slow/first.gif", Bytes('f', 500), "image/gif");
        // second.mid is held by Stall, so the run is still under way when the list is checked.
        server_->Stall("/slow/second.mid", Bytes('s', 1000), 1000000);
        form_->addressBox->setText(server_->Url(QStringLiteral("/slow/page.html")));

        form_->CGet_Click();
        // first.gif must appear while second.mid is still pending, not only at the end of the run.
        QTRY_COMPARE_WITH_TIMEOUT(form_->fileList->FileNames(), QStringList{"first.gif"}, kWaitMs);
        QVERIFY(form_->IsHarvestRunning());
        // Aborting ends the stalled run, so the test does not leave it to cleanup.
        QTest::mouseClick(form_->abortButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!form_->IsHarvestRunning(), kWaitMs);
    }

    // Rows pair a widget object name and a key with whether that key starts a run.
    void startKeys_data() {
        QTest::addColumn<QString>("widget");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("starts");
        // Only Return and keypad Enter, and only in TURL, start a run. Other keys, and Return in
        // Text1 or Text2, must not.
        QTest::newRow("Return in TURL") << "TURL" << int(Qt::Key_Return) << true;
        QTest::newRow("keypad Enter in TURL") << "TURL" << int(Qt::Key_Enter) << true;
        QTest::newRow("letter in TURL") << "TURL" << int(Qt::Key_A) << false;
        QTest::newRow("space in TURL") << "TURL" << int(Qt::Key_Space) << false;
        QTest::newRow("Escape in TURL") << "TURL" << int(Qt::Key_Escape) << false;
        QTest::newRow("Return in Text1") << "Text1" << int(Qt::Key_Return) << false;
        QTest::newRow("Return in Text2") << "Text2" << int(Qt::Key_Return) << false;
    }
    void startKeys() {
        QFETCH(QString, widget);
        QFETCH(int, key);
        QFETCH(bool, starts);
        // Looked up by object name, so the rows depend on the window's widgets carrying these
        // names.
        auto* target = form_->findChild<QWidget*>(widget);
        QVERIFY(target);
        QSignalSpy ended(form_.get(), &Form1::HarvestEnded);
        const QString address = server_->Url(QStringLiteral("/site/page.html"));
        form_->addressBox->setText(address);

        // A key press on the chosen widget.
        QTest::keyClick(target, Qt::Key(key));
        // Start or no start takes effect synchronously with the key press.
        QCOMPARE(form_->IsHarvestRunning(), starts);
        QCOMPARE(form_->harvestButton->isEnabled(), !starts);
        if (starts) {
            QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kWaitMs);
            // One request for the page: the key started exactly one run.
            QCOMPARE(server_->Hits("/site/page.html"), 1);
            QCOMPARE(form_->statusLine->currentMessage(), kFinished);
        } else {
            // Lets any queued start run before checking that nothing reached the server.
            QCoreApplication::processEvents();
            QVERIFY(server_->Requests().empty());
            QCOMPARE(ended.count(), 0);
        }
        // The keystroke itself still reaches the address box.
        if (widget == u"TURL" && key == Qt::Key_A) {
            // The key A starts nothing but is still typed, appended to the address.
            QCOMPARE(form_->addressBox->text(), address + QStringLiteral("a"));
        }
    }

    // The second run starts by click, the first by Enter in the address box; both must produce the
    // same requests, signal and status.
    void enterAndClickStartIdenticalRuns() {
        // Sequential transfers make the two request sequences comparable entry by entry.
        OneFileAtATime();
        QSignalSpy ended(form_.get(), &Form1::HarvestEnded);
        form_->addressBox->setText(server_->Url(QStringLiteral("/site/page.html")));

        QTest::keyClick(form_->addressBox, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kWaitMs);
        // Everything seen so far belongs to the first run.
        const std::vector<std::string> byEnter = Paths(server_->Requests());
        const QString statusByEnter = form_->statusLine->currentMessage();
        // The stored files are removed so the second run meets the same empty folder as the first.
        QVERIFY(QFile::remove(base_ + QStringLiteral("/a.gif")));
        QVERIFY(QFile::remove(base_ + QStringLiteral("/b.mid")));
        QVERIFY(QFile::remove(base_ + QStringLiteral("/c.wav")));

        QTest::mouseClick(form_->harvestButton, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 2, kWaitMs);
        // Skips the first run's requests by starting at their count.
        const std::vector<std::string> byClick = Paths(server_->Requests(), byEnter.size());

        // Page first, then the files in the order the page names them.
        const std::vector<std::string> expected = {"/site/page.html", "/site/a.gif",
                                                   "/site/sub/b.mid", "/site/c.wav"};
        QCOMPARE(byEnter, expected);
        QCOMPARE(byClick, expected);
        // Both HarvestEnded emissions carry the same arguments, outcome included.
        QCOMPARE(ended.at(0), ended.at(1));
        QCOMPARE(form_->statusLine->currentMessage(), statusByEnter);
        QCOMPARE(Entries(base_), (QStringList{"a.gif", "b.mid", "c.wav"}));
    }

    // The harvest's instance drives the status line; the source view's never does.
    void onlyTheHarvestInstanceShowsStates() {
        // Status spy and SourceViewEnded spy are set up before the source view starts.
        form_->addressBox->setText(server_->Url(QStringLiteral("/site/page.html")));
        QSignalSpy status(form_->statusLine, &QStatusBar::messageChanged);
        QSignalSpy viewed(form_.get(), &Form1::SourceViewEnded);
        // The source view fetches the same page but must not touch the status line.
        form_->Command1_Click();
        QTRY_COMPARE_WITH_TIMEOUT(viewed.count(), 1, kWaitMs);
        QVERIFY(form_->sourceView->toPlainText().contains(QStringLiteral("<embed src=\"a.gif\">")));
        // Zero status changes for the whole source fetch.
        QCOMPARE(status.count(), 0);

        QSignalSpy ended(form_.get(), &Form1::HarvestEnded);
        form_->CGet_Click();
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kWaitMs);
        // More than one message: at least one state text plus the closing text.
        QVERIFY(status.count() > 1);
    }

    void abortInTheMiddleOfAFile() {
        // Sequential, so third.wav is only asked for after second.mid, which stays stalled.
        OneFileAtATime();
        server_->Serve(
            "/slow/page.html",
            "<embed src=\"first.gif\"><embed src=\"second.mid\"><embed src=\"third.wav\">",
            "text/html");
        server_->Serve("/slow/first.gif", Bytes('f', 500), "image/gif");
        // 4000 bytes of second.mid are offered before the stall.
        server_->Stall("/slow/second.mid", Bytes('s', 4000), 1000000);
        server_->Serve("/slow/third.wav", Bytes('t', 10), "audio/wav");
        QSignalSpy ended(form_.get(), &Form1::HarvestEnded);
        form_->addressBox->setText(server_->Url(QStringLiteral("/slow/page.html")));

        form_->CGet_Click();
        // Bytes of the second file have arrived: the bar names an amount.
        QTRY_COMPARE_WITH_TIMEOUT(form_->progressBar->format(), QStringLiteral("2/3件　3.9 KiB"),
                                  kWaitMs);
        QTest::mouseClick(form_->abortButton, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kWaitMs);

        // Cancelled, not Finished or a failure.
        QCOMPARE(ended.at(0).at(0).toInt(), int(HarvestOutcome::Cancelled));
        QCOMPARE(form_->statusLine->currentMessage(), kCancelled);
        QCOMPARE(Entries(base_), QStringList{"first.gif"});  // nothing partial, nothing later
        // The run stopped before reaching the third file.
        QCOMPARE(server_->Hits("/slow/third.wav"), 0);
        QVERIFY(form_->harvestButton->isEnabled());
        QVERIFY(!form_->progressBar->isVisible());
        // Cancelling shows no failure dialog.
        QVERIFY(form_->findChildren<QDialog*>().isEmpty());

        // The next run is not hit by the old cancellation.
        server_->Release();
        form_->addressBox->setText(server_->Url(QStringLiteral("/site/page.html")));
        form_->CGet_Click();
        // The same spy now counts two ends; the second run must not be cancelled by the earlier
        // abort.
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 2, kWaitMs);
        QCOMPARE(form_->statusLine->currentMessage(), kFinished);
    }

    // After a run the focus is back where it was, unless the user has moved
    // it meanwhile; disabling ザムロ！ must not leave it on 中止.
    void focusReturnsAfterARun_data() {
        // start is where focus sits and the run starts; movedTo is where focus is put during the
        // run (empty for nowhere); after is where focus must be at the end.
        QTest::addColumn<QString>("start");  // started there: Enter in TURL, Space on CGet
        QTest::addColumn<QString>("movedTo");
        QTest::addColumn<QString>("after");
        // Started from the button, focus goes back to the button.
        QTest::newRow("button") << "CGet"
                                << ""
                                << "CGet";
        // Started by Enter in the address box, focus goes back to the address box.
        QTest::newRow("address box") << "TURL"
                                     << ""
                                     << "TURL";
        // A move made during the run wins over the return.
        QTest::newRow("moved during the run") << "CGet"
                                              << "Text1"
                                              << "Text1";
    }
    void focusReturnsAfterARun() {
        QFETCH(QString, start);
        QFETCH(QString, movedTo);
        QFETCH(QString, after);
        // The page answers after 300 ms and names nothing, so the run lasts long enough for focus
        // to be moved during it.
        server_->Route("/slow/page.html", [](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            res.set_content("<p>nothing to take</p>", "text/html");
        });
        // Focus checks only work in an active window.
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        QSignalSpy ended(form_.get(), &Form1::HarvestEnded);
        form_->addressBox->setText(server_->Url(QStringLiteral("/slow/page.html")));
        auto* first = form_->findChild<QWidget*>(start);
        QVERIFY(first);
        first->setFocus();
        QVERIFY(first->hasFocus());

        // Enter starts from the address box and Space presses the focused button.
        QTest::keyClick(first, first == form_->addressBox ? Qt::Key_Return : Qt::Key_Space);
        QVERIFY(form_->IsHarvestRunning());
        // The harvest button is disabled during the run and must not keep focus.
        QVERIFY(!form_->harvestButton->hasFocus());
        if (!movedTo.isEmpty()) {
            // Assumes the named widget exists; each row's movedTo names one.
            form_->findChild<QWidget*>(movedTo)->setFocus();
        }
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kWaitMs);
        // Something must hold focus after the run.
        QVERIFY(QApplication::focusWidget());
        QCOMPARE(QApplication::focusWidget()->objectName(), after);
    }

    void secondStartIsRefused() {
        server_->Serve("/slow/page.html", "<embed src=\"stuck.mid\">", "text/html");
        // The only file is stalled, so the run stays open while the second starts are tried.
        server_->Stall("/slow/stuck.mid", Bytes('s', 100), 1000000);
        QSignalSpy ended(form_.get(), &Form1::HarvestEnded);
        form_->addressBox->setText(server_->Url(QStringLiteral("/slow/page.html")));

        form_->CGet_Click();
        // Waiting for the file request shows the run is past the page and mid-file.
        QTRY_COMPARE_WITH_TIMEOUT(server_->Hits("/slow/stuck.mid"), 1, kWaitMs);
        QVERIFY(!form_->harvestButton->isEnabled());
        // Click, Enter and a direct handler call: each is a second start, and each must be
        // refused.
        QTest::mouseClick(form_->harvestButton, Qt::LeftButton);
        QTest::keyClick(form_->addressBox, Qt::Key_Return);
        form_->CGet_Click();
        // Lets any start the three attempts may have queued run before counting.
        QCoreApplication::processEvents();

        // Still one page request, so none of the three attempts started a run.
        QCOMPARE(server_->Hits("/slow/page.html"), 1);
        QVERIFY(form_->IsHarvestRunning());
        // The abort handler is called directly, the same as pressing 中止.
        form_->CAbort_Click();
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kWaitMs);
        // Checked again after the end, in case a refused start was only deferred.
        QCOMPARE(server_->Hits("/slow/page.html"), 1);
        QCOMPARE(form_->statusLine->currentMessage(), kCancelled);
    }

    void closingDuringARunCancelsFirst() {
        server_->Serve("/slow/page.html", "<embed src=\"done.gif\"><embed src=\"stuck.mid\">",
                       "text/html");
        server_->Serve("/slow/done.gif", Bytes('d', 100), "image/gif");
        server_->Stall("/slow/stuck.mid", Bytes('s', 100), 1000000);
        QSignalSpy ended(form_.get(), &Form1::HarvestEnded);
        form_->addressBox->setText(server_->Url(QStringLiteral("/slow/page.html")));

        form_->CGet_Click();
        // Waits until the run is stalled mid-file before closing.
        QTRY_COMPARE_WITH_TIMEOUT(server_->Hits("/slow/stuck.mid"), 1, kWaitMs);
        QTest::mouseClick(form_->quitButton, Qt::LeftButton);
        // The window closes only after the run has been cancelled and has ended.
        QTRY_VERIFY_WITH_TIMEOUT(!form_->isVisible(), kWaitMs);

        // Exactly one end signal, emitted before the window went away.
        QCOMPARE(ended.count(), 1);
        QCOMPARE(form_->statusLine->currentMessage(), kCancelled);
        // The file finished before closing stays; the stalled one leaves nothing.
        QCOMPARE(Entries(base_), QStringList{"done.gif"});
        QVERIFY(form_->findChildren<QDialog*>().isEmpty());
    }

    // Destroying the window mid-run (no close first) must neither hang nor crash.
    void destroyedDuringARun() {
        server_->Serve("/slow/page.html", "<embed src=\"stuck.mid\">", "text/html");
        // The stall keeps the run going until the window is destroyed.
        server_->Stall("/slow/stuck.mid", Bytes('s', 100), 1000000);
        form_->addressBox->setText(server_->Url(QStringLiteral("/slow/page.html")));
        form_->CGet_Click();
        QTRY_COMPARE_WITH_TIMEOUT(server_->Hits("/slow/stuck.mid"), 1, kWaitMs);
        // Destroys the window with the run still open; the destructor has to stop it. cleanup's
        // reset then finds nothing to do.
        form_.reset();
        // The only file was stalled, so nothing is stored, not even a partial file.
        QCOMPARE(Entries(base_), QStringList{});
    }

    void pageFailureShowsAMessage_data() {
        // path empty means the address points at a server that is no longer running; cause is the
        // text the message must contain.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("cause");
        QTest::newRow("not found")
            << QStringLiteral("/missing/page.html")
            << QStringLiteral("原因：サーバーにファイルがありません（HTTP 404）");
        // The page is over 5000 bytes against a limit of 4096.
        QTest::newRow("too large") << QStringLiteral("/huge/page.html")
                                   << QStringLiteral(
                                          "原因：大きさが上限を超えています（the page is "
                                          "larger than 4 KiB）");
        // Nothing listens on a port of a server already gone.
        QTest::newRow("refused") << QString() << QStringLiteral("原因：サーバーに接続できません（");
    }
    void pageFailureShowsAMessage() {
        QFETCH(QString, path);
        QFETCH(QString, cause);
        zamuro::TransferSettings settings;
        // 4096 bytes, so the huge page served below goes over the limit.
        settings.maxPageBytes = 4096;
        // Replaces init's window with one using these transfer settings.
        ShowForm(settings);
        server_->Serve("/huge/page.html", "<embed src=\"a.gif\">" + QByteArray(5000, ' '),
                       "text/html");
        const QString address =
            path.isEmpty() ? LocalServer().Url(QStringLiteral("/page.html")) : server_->Url(path);
        form_->addressBox->setText(address);
        form_->CGet_Click();
        QMessageBox* box = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (box = form_->findChild<QMessageBox*>(QStringLiteral("pageFailureBox"))), kWaitMs);
        QVERIFY(box->isVisible());
        // The message names both the address and the cause; on failure the box text is printed.
        QVERIFY2(box->text().contains(address), qPrintable(box->text()));
        QVERIFY2(box->text().contains(cause), qPrintable(box->text()));
        QCOMPARE(form_->statusLine->currentMessage(),
                 QStringLiteral("ページを取得できませんでした．"));
        // The failed page names a.gif, but it must never be asked for.
        QCOMPARE(server_->Hits("/huge/a.gif"), 0);
        // The failure ends the run.
        QVERIFY(!form_->IsHarvestRunning());
        box->close();
        // Polled, because the box is removed after it is closed.
        QTRY_VERIFY(!form_->findChild<QMessageBox*>(QStringLiteral("pageFailureBox")));
        // A page failure leaves the main window open.
        QVERIFY(form_->isVisible());  // the program goes on
        QVERIFY(form_->harvestButton->isEnabled());
    }

    // The rendered reading: the checkbox makes the run whole-page and loads
    // the page in zamuro-render, whose pictures only the script names.
    void renderedReadingFromTheCheckbox() {
        // An empty path or a non-executable file skips the test.
        const QString program = RenderProgram();
        if (program.isEmpty() || !QFileInfo(program).isExecutable()) {
            QSKIP("zamuro-render is not built (no Qt WebEngine)");
        }
        // Chromium's sandbox will not start as root (it needs an unprivileged
        // user namespace) and the tests run as root in the build container;
        // only the tests turn it off.
        if (::geteuid() == 0) {
            // Passes --no-sandbox to the engine through the environment, only when the effective
            // user is root.
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
        }
        ServeScriptPage();
        zamuro::HarvestSettings settings = form_->harvestSettings();
        settings.renderProgram = program;
        form_->setHarvestSettings(settings);
        // Cleared first, so it is the render box that turns whole-page mode on.
        form_->wholePageBox->setChecked(false);
        form_->renderBox->setChecked(true);
        // Ticking render forces whole-page mode and locks its box.
        QVERIFY(form_->wholePageMode());
        QVERIFY(!form_->wholePageBox->isEnabled());
        QSignalSpy ended(form_.get(), &Form1::HarvestEnded);
        form_->addressBox->setText(server_->Url(QStringLiteral("/built/page.html")));
        form_->CGet_Click();
        // 60 seconds, to allow for starting the rendering program.
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 60000);
        QCOMPARE(ended.at(0).at(0).toInt(), int(HarvestOutcome::Finished));
        // Only the three pictures the script creates are stored; the markup itself names none.
        QCOMPARE(Entries(base_), (QStringList{"s1.gif", "s2.gif", "s3.gif"}));
        QCOMPARE(form_->statusLine->currentMessage(), kFinished);
        // Unticking render gives the whole-page box back to the user.
        form_->renderBox->setChecked(false);
        QVERIFY(form_->wholePageBox->isEnabled());
    }

    // 選んで取得… reads the page as ザムロ！ would: rendered, the pictures the
    // script made are offered.
    void pickerOffersWhatTheRenderedPageShows() {
        const QString program = RenderProgram();
        if (program.isEmpty() || !QFileInfo(program).isExecutable()) {
            QSKIP("zamuro-render is not built (no Qt WebEngine)");
        }
        if (::geteuid() == 0) {
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");  // as above
        }
        ServeScriptPage();
        zamuro::HarvestSettings settings = form_->harvestSettings();
        settings.renderProgram = program;
        form_->setHarvestSettings(settings);
        // The render box is ticked so the picker reads the page rendered, as a run would.
        form_->renderBox->setChecked(true);
        QSignalSpy opened(form_.get(), &Form1::PickerOpened);
        form_->addressBox->setText(server_->Url(QStringLiteral("/built/page.html")));
        // Opens the picker instead of starting a run; PickerOpened marks when it is ready.
        form_->CPick_Click();
        QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 1, 60000);
        auto* picker = form_->findChild<PickerWindow*>();
        QVERIFY(picker);
        // One row per picture the script made.
        QCOMPARE(picker->model()->rowCount(), 3);
        QStringList names;
        for (int i = 0; i < 3; ++i) {
            // The model's item names are compared in row order.
            names << picker->model()->item(i).name;
        }
        QCOMPARE(names, (QStringList{"s1.gif", "s2.gif", "s3.gif"}));
        // Closed here so the picker window does not outlive the test.
        picker->close();
        form_->renderBox->setChecked(false);
    }

    // Without zamuro-render the window says so and starts nothing, for
    // ザムロ！ and 選んで取得… alike.
    void renderNotInstalledIsSaid_data() {
        // false tests the harvest button and true tests the picker.
        QTest::addColumn<bool>("pick");
        QTest::newRow("ザムロ！") << false;
        QTest::newRow("選んで取得…") << true;
    }
    void renderNotInstalledIsSaid() {
        QFETCH(bool, pick);
        ServeScriptPage();
        zamuro::HarvestSettings settings = form_->harvestSettings();
        // A path inside the temporary folder that was never created.
        settings.renderProgram = folder_->filePath(QStringLiteral("missing/zamuro-render"));
        form_->setHarvestSettings(settings);
        form_->renderBox->setChecked(true);
        QSignalSpy ended(form_.get(), &Form1::HarvestEnded);
        QSignalSpy opened(form_.get(), &Form1::PickerOpened);
        form_->addressBox->setText(server_->Url(QStringLiteral("/built/page.html")));
        if (pick) {
            form_->CPick_Click();
        } else {
            form_->CGet_Click();
        }
        QMessageBox* box = nullptr;
        // Default polling timeout; the message appears without any network activity.
        QTRY_VERIFY((box = form_->findChild<QMessageBox*>(QStringLiteral("renderMissingBox"))));
        QCOMPARE(box->text(), QStringLiteral("スクリプトを実行して読む機能が入っていません"
                                             "（zamuro-render が見つかりません）．"));
        QVERIFY(!form_->IsHarvestRunning());
        QVERIFY(form_->harvestButton->isEnabled());
        // Waits 200 ms so that a start made after the message would still show in the spies.
        QTest::qWait(200);
        QCOMPARE(ended.count(), 0);
        QCOMPARE(opened.count(), 0);
        QVERIFY(!form_->findChild<PickerWindow*>());
        // Nothing is fetched, not even the page.
        QCOMPARE(server_->Hits("/built/page.html"), 0);
        box->close();
        form_->renderBox->setChecked(false);
    }

    // Read without its script, the page names nothing: the closing status
    // suggests the rendered reading.
    void scriptPageSuggestsRendering() {
        // Whole page is ticked but render is not, so the script is never run and the page names
        // nothing.
        ServeScriptPage();
        form_->wholePageBox->setChecked(true);
        QSignalSpy ended(form_.get(), &Form1::HarvestEnded);
        form_->addressBox->setText(server_->Url(QStringLiteral("/built/page.html")));
        form_->CGet_Click();
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kWaitMs);
        // The outcome is NoFiles, not a failure.
        QCOMPARE(ended.at(0).at(0).toInt(), int(HarvestOutcome::NoFiles));
        // The closing text goes beyond the plain no-files message and suggests the rendered
        // reading.
        QCOMPARE(form_->statusLine->currentMessage(),
                 QStringLiteral("ファイルが存在しない．スクリプトで作るページのようです．"
                                "「スクリプトを実行してから読む」をお試しください．"));
    }

    // A run that follows links says in its closing status how many pages
    // it read.
    void followedPagesAreCounted() {
        // The index links p1 and p2 and shows t1.gif; each linked page shows one more picture.
        server_->Serve("/gallery/index.html",
                       "<a href=\"p1.html\"><img src=\"t1.gif\"></a><a href=\"p2.html\">2</a>",
                       "text/html");
        server_->Serve("/gallery/p1.html", "<img src=\"f1.gif\">", "text/html");
        server_->Serve("/gallery/p2.html", "<img src=\"f2.gif\">", "text/html");
        for (const char* name : {"t1.gif", "f1.gif", "f2.gif"}) {
            server_->Serve(std::string("/gallery/") + name, name, "image/gif");
        }
        zamuro::HarvestSettings settings = form_->harvestSettings();
        // Following links is a saved setting, unlike the whole-page box.
        settings.follow = true;
        form_->setHarvestSettings(settings);
        form_->wholePageBox->setChecked(true);
        QSignalSpy ended(form_.get(), &Form1::HarvestEnded);
        form_->addressBox->setText(server_->Url(QStringLiteral("/gallery/index.html")));
        form_->CGet_Click();
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kWaitMs);
        QCOMPARE(ended.at(0).at(0).toInt(), int(HarvestOutcome::Finished));
        // Files from all three pages are stored, sorted by name.
        QCOMPARE(Entries(base_), (QStringList{"f1.gif", "f2.gif", "t1.gif"}));
        // Index, p1 and p2 make three pages read.
        QCOMPARE(form_->statusLine->currentMessage(),
                 QStringLiteral("終了．3ページを読みました．"));
    }

    void failedFilesListedAtTheEnd() {
        server_->Serve(
            "/part/page.html",
            "<embed src=\"one.gif\"><embed src=\"gone/two.mid\"><embed src=\"three.wav\">",
            "text/html");
        server_->Serve("/part/one.gif", Bytes('o', 10), "image/gif");
        // two.mid answers 404, the only file that fails.
        server_->ServeStatus("/part/gone/two.mid", 404);
        server_->Serve("/part/three.wav", Bytes('t', 10), "audio/wav");
        form_->addressBox->setText(server_->Url(QStringLiteral("/part/page.html")));

        form_->CGet_Click();
        QDialog* dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (dialog = form_->findChild<QDialog*>(QStringLiteral("fileFailuresDialog"))), kWaitMs);
        QVERIFY(dialog->isVisible());
        auto* list = dialog->findChild<QTreeWidget*>(QStringLiteral("failureList"));
        QVERIFY(list);
        // One row per file that failed; the two stored files are not listed.
        QCOMPARE(list->topLevelItemCount(), 1);
        const QTreeWidgetItem* row = list->topLevelItem(0);
        // Columns: the reference as written in the page, the full URL, and the cause.
        QCOMPARE(row->text(0), QStringLiteral("gone/two.mid"));
        QCOMPARE(row->text(1), server_->Url(QStringLiteral("/part/gone/two.mid")));
        QCOMPARE(row->text(2), QStringLiteral("サーバーにファイルがありません（HTTP 404）"));
        // The closing status counts the failed files.
        QCOMPARE(form_->statusLine->currentMessage(),
                 QStringLiteral("終了．1件のファイルを保存できませんでした．"));
        // Neighbours of the failed file are still stored.
        QCOMPARE(Entries(base_), (QStringList{"one.gif", "three.wav"}));
        dialog->close();
        // Closing the failure dialog leaves the main window open.
        QVERIFY(form_->isVisible());
    }

    void sourceViewDecodesShiftJis() {
        // "日本語のソース" in Shift_JIS; the second byte of "ソ" is 0x5C.
        const QByteArray sjis(
            "<html>\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x83\x5c\x81\x5b\x83\x58</html>");
        // The charset is given in the Content-Type header.
        server_->Serve("/sjis.html", sjis, "text/html; charset=Shift_JIS");
        server_->Serve("/second.html", "second page", "text/plain");
        // Text in place before the first fetch, which must be replaced.
        form_->sourceView->setPlainText(QStringLiteral("old text"));
        // The status before any fetch, expected unchanged after both.
        const QString status = form_->statusLine->currentMessage();
        QSignalSpy statusChanges(form_->statusLine, &QStatusBar::messageChanged);
        QSignalSpy viewed(form_.get(), &Form1::SourceViewEnded);

        form_->addressBox->setText(server_->Url(QStringLiteral("/sjis.html")));
        QTest::mouseClick(form_->sourceButton, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(viewed.count(), 1, kWaitMs);
        // Decoded by the declared charset; the 0x5C byte stays inside its character.
        QCOMPARE(form_->sourceView->toPlainText(), QStringLiteral("<html>日本語のソース</html>"));

        form_->addressBox->setText(server_->Url(QStringLiteral("/second.html")));
        QTest::mouseClick(form_->sourceButton, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(viewed.count(), 2, kWaitMs);
        // The second page replaces the first page's text entirely.
        QCOMPARE(form_->sourceView->toPlainText(), QStringLiteral("second page"));

        // Neither fetch touches the status line.
        QCOMPARE(statusChanges.count(), 0);
        QCOMPARE(form_->statusLine->currentMessage(), status);
        QVERIFY(!form_->IsHarvestRunning());
    }

    void sourceViewIgnoresAnEmptyAddress() {
        form_->sourceView->setPlainText(QStringLiteral("keep"));
        form_->addressBox->clear();
        // With an empty address the button does nothing.
        QTest::mouseClick(form_->sourceButton, Qt::LeftButton);
        // No fetch starts, and the button stays enabled.
        QVERIFY(!form_->IsSourceFetchRunning());
        QVERIFY(form_->sourceButton->isEnabled());
        QCoreApplication::processEvents();
        // Processing events first means a deferred fetch would also show up here as a request.
        QVERIFY(server_->Requests().empty());
        // The existing text is kept.
        QCOMPARE(form_->sourceView->toPlainText(), QStringLiteral("keep"));
    }

    // The source of an error page is shown like any other page's.
    void sourceViewShowsErrorPages_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("404 with a page") << 404 << QByteArray("<h1>Not Found</h1><p>gone</p>");
        QTest::newRow("500 with a page") << 500 << QByteArray("<p>server trouble</p>");
        // An error status with no body still counts as a page: an empty one.
        QTest::newRow("403 without a body") << 403 << QByteArray();
    }
    void sourceViewShowsErrorPages() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        // The status and the body are given together.
        server_->ServeStatus("/error.html", status, body);
        form_->sourceView->setPlainText(QStringLiteral("old text"));
        form_->addressBox->setText(server_->Url(QStringLiteral("/error.html")));
        QSignalSpy viewed(form_.get(), &Form1::SourceViewEnded);

        QTest::mouseClick(form_->sourceButton, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(viewed.count(), 1, kWaitMs);
        // true: a page was brought, even with an error status.
        QCOMPARE(viewed.at(0).at(0).toBool(), true);
        // The body is shown as is; for 403 the view becomes empty.
        QCOMPARE(form_->sourceView->toPlainText(), QString::fromUtf8(body));
        // An error page is not a failure, so no failure box appears.
        QVERIFY(!form_->findChild<QMessageBox*>(QStringLiteral("sourceFailureBox")));
        QVERIFY(form_->sourceButton->isEnabled());
    }

    // Only a fetch that brings no page shows the failure message.
    void sourceViewFailureLeavesText2_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("cause");
        // Connection refused and a page over the size limit: the cases that bring no page at all.
        QTest::newRow("no connection")
            << QString() << QStringLiteral("原因：サーバーに接続できません（");
        QTest::newRow("page too large")
            << QStringLiteral("/huge.html")
            << QStringLiteral("原因：大きさが上限を超えています（the page is larger than 4 KiB）");
    }
    void sourceViewFailureLeavesText2() {
        QFETCH(QString, path);
        QFETCH(QString, cause);
        // 4096-byte page limit; /huge.html is 5000 bytes.
        zamuro::TransferSettings settings;
        settings.maxPageBytes = 4096;
        ShowForm(settings);
        server_->Serve("/huge.html", QByteArray(5000, 'h'), "text/html");
        // Built first for both rows; replaced for the row with no path.
        QString address = server_->Url(path);
        if (path.isEmpty()) {
            // Nothing listens on a port of a server already gone.
            address = LocalServer().Url(QStringLiteral("/page.html"));
        }
        // Text the failure must not replace.
        form_->sourceView->setPlainText(QStringLiteral("keep"));
        const QString status = form_->statusLine->currentMessage();
        form_->addressBox->setText(address);
        QSignalSpy viewed(form_.get(), &Form1::SourceViewEnded);

        form_->Command1_Click();
        QTRY_COMPARE_WITH_TIMEOUT(viewed.count(), 1, kWaitMs);
        // false: no page was brought.
        QCOMPARE(viewed.at(0).at(0).toBool(), false);
        auto* box = form_->findChild<QMessageBox*>(QStringLiteral("sourceFailureBox"));
        QVERIFY(box);
        QVERIFY(box->isVisible());
        QVERIFY2(box->text().contains(address), qPrintable(box->text()));
        QVERIFY2(box->text().contains(cause), qPrintable(box->text()));
        // The view keeps the text it had before.
        QCOMPARE(form_->sourceView->toPlainText(), QStringLiteral("keep"));
        // A source failure does not touch the status line either.
        QCOMPARE(form_->statusLine->currentMessage(), status);
        QVERIFY(form_->sourceButton->isEnabled());
        // Closed so that no box is left behind for cleanup.
        box->close();
    }

private:
    // The markup names no picture. The script adds img elements s1.gif to s3.gif, so only a
    // rendered reading finds them.
    void ServeScriptPage() {
        server_->Serve("/built/page.html",
                       "<!doctype html><body><div id=g></div><script>"
                       "for (let i = 1; i <= 3; ++i) {"
                       "  const img = document.createElement('img');"
                       "  img.src = 's' + i + '.gif';"
                       "  document.getElementById('g').appendChild(img);"
                       "}</script>",
                       "text/html");
        for (const char* name : {"s1.gif", "s2.gif", "s3.gif"}) {
            // Every picture is the same small GIF.
            server_->Serve(std::string("/built/") + name, kGif, "image/gif");
        }
    }

    // A new main window on the test's folder, in place of any earlier one.
    void ShowForm(const zamuro::TransferSettings& settings) {
        // The old window is destroyed, and any run it had is cancelled, before the new one exists.
        form_.reset();
        form_ = std::make_unique<Form1>(settings);
        form_->setTitleHold(std::chrono::milliseconds(0));
        // The window works on the test's temporary folder.
        QVERIFY(form_->folderList->setPath(base_));
        form_->show();
        // Waits until the window is shown, before any clicks or key presses.
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    }

    // Request log and routes for each test; Hits and Requests read it.
    std::unique_ptr<LocalServer> server_;
    std::unique_ptr<QTemporaryDir> folder_;
    // Cleaned path of folder_, the base for every expected file path.
    QString base_;
    // Declared last, so it is destroyed first when the test object is destroyed, before the server
    // and the folder.
    std::unique_ptr<Form1> form_;
};

// Creates the application and runs every private slot, with init and cleanup around each test and
// each data row.
QTEST_MAIN(Form1TransferTest)
#include "form1_transfer_test.moc"
