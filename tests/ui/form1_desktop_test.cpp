// How the main window meets the desktop: drops, opening a stored file, the
// command line, and the notice when a long harvest ends (against a fake
// notification service on a private session bus, and through a fake).
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>
#include <memory>

#include "drop_handler.h"
#include "form1.h"
#include "harvest_notice.h"
#include "local_server.h"
#include "settings_dialog.h"
#include "start_arguments.h"

using zamuro::testing::LocalServer;
using zamuro::ui::DBusNotifier;
using zamuro::ui::DesktopNotifier;
using zamuro::ui::DropHandler;
using zamuro::ui::FileOpener;
using zamuro::ui::Form1;
using zamuro::ui::HarvestCounts;
using zamuro::ui::HarvestEndNotice;
using zamuro::ui::Notifier;
using zamuro::ui::StartArguments;

namespace {

// Upper bound, in milliseconds, for a harvest against the local server to end. A run that takes
// longer fails the test through ended.wait instead of leaving it hanging.
constexpr int kWaitMs = 20000;

// One notice as the fake notifiers record it, kept as separate title and text so a test can check
// each on its own.
struct Notice {
    QString title;
    QString text;
};

// Notifier that appends each Show call to a list the test owns. The test can then read what the
// window would have shown, with no desktop involved.
class FakeNotifier : public Notifier {
public:
    explicit FakeNotifier(QList<Notice>& shown) : shown_(shown) {}
    void Show(const QString& title, const QString& text) override { shown_.append({title, text}); }

private:
    // A reference, not a copy. The list must stay alive for as long as Show can still be called on
    // this notifier.
    QList<Notice>& shown_;
};

// File opener that records every path it is asked to open and answers with a fixed result. A test
// can make opening succeed or fail without starting any program.
class FakeOpener : public FileOpener {
public:
    FakeOpener(QStringList& opened, bool works) : opened_(opened), works_(works) {}
    // The path is recorded before the answer is given, so even a failing open leaves its trace.
    // openFailuresAreShown relies on this to tell apart "asked but failed" (one entry) from "never
    // asked" (no entry).
    bool Open(const QString& path) override {
        opened_.append(path);
        return works_;
    }

private:
    QStringList& opened_;
    bool works_;
};

// What a drop on `widget` delivers: the enter, a move, then the drop.
// Returns whether the drop was taken.
bool Drop(QWidget* widget, QMimeData* data) {
    // Both events land at the centre of the widget's own rectangle, in its local coordinates. The
    // enter event takes the point as integers, while the drop event takes the floating point form.
    const QPointF at = QRectF(widget->rect()).center();
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &enter);
    // In a real drag, a widget that refuses the enter never receives the drop. The helper
    // therefore stops here and reports the drop as not taken.
    if (!enter.isAccepted()) {
        return false;
    }
    // The drop reuses the same mime data and point as the enter. Whether it was accepted after
    // sendEvent is the helper's answer.
    QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &drop);
    return drop.isAccepted();
}

// Creates or truncates the file and gives it one byte of content. QVERIFY inside this void helper
// records a failure and returns from the helper only, not from the calling test.
void Touch(const QString& path) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
}

}  // namespace

// The notification service as a desktop provides it, reduced to what a
// notice uses; registered by the test on its own bus.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // One recorded Notify call. Only the arguments the tests compare are kept; the replaced id,
    // the actions and the timeout are received and dropped.
    struct Call {
        QString app;
        QString icon;
        QString summary;
        QString body;
        QVariantMap hints;
    };
    // Every call, in the order it arrived. Calls are delivered through the event loop, so the
    // tests wait with QTRY before checking the size.
    QList<Call> calls;

public slots:
    // Exported as the interface's Notify method by registerObject with ExportAllSlots. The
    // parameters follow the notification interface's order: app name, replaced id, icon, summary,
    // body, actions, hints and timeout. The returned id is the running call count, so the first
    // notice gets 1.
    uint Notify(const QString& app, uint, const QString& icon, const QString& summary,
                const QString& body, const QStringList&, const QVariantMap& hints, int) {
        calls.append({app, icon, summary, body, hints});
        return uint(calls.size());
    }
};

class Form1DesktopTest : public QObject {
    Q_OBJECT

private slots:
    // Each test gets a fresh scratch folder as the download folder and a newly built window. The
    // window is shown with a title hold of zero, so exposure is not delayed. If setPath fails, the
    // test stops before it touches the window.
    void init() {
        folder_ = std::make_unique<QTemporaryDir>();
        QVERIFY(folder_->isValid());
        // The path is cleaned so that later comparisons with folderList->path(), as in
        // otherDropsAreNotTaken, compare like with like.
        base_ = QDir::cleanPath(folder_->path());
        form_ = std::make_unique<Form1>();
        form_->setTitleHold(std::chrono::milliseconds(0));
        QVERIFY(form_->folderList->setPath(base_));
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    }
    // Teardown runs in the reverse order of init: the window that was pointed at the scratch
    // folder is destroyed before the folder is deleted.
    void cleanup() {
        form_.reset();
        folder_.reset();
    }

    // ------------------------------------------------------------ drops

    void linkDroppedAnywhereGoesToTheAddressBox_data() {
        // Each row gives four things. First, the object name of the widget to drop on, where
        // "Form1" means the window itself. Second, whether the payload goes as a URL list or as
        // plain text. Third, the payload. Fourth, the address box text expected afterwards.
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("asUriList");
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("expected");
        const QString page = QStringLiteral("https://example.org/gallery/page.html?a=1");
        // Every one of these widgets must hand a dropped link list to the address box, whether it
        // is a list, a text box, a frame or a button.
        const char* targets[] = {"Form1", "File",   "Dir",  "Text1",
                                 "Text2", "Frame1", "CGet", "TURL"};
        for (const char* target : targets) {
            QTest::addRow("link list on %s", target)
                << QString::fromLatin1(target) << true << page << page;
        }
        QTest::newRow("text holding an address")
            << QStringLiteral("Text2") << false
            << QStringLiteral("see <http://example.org/a.html> there")
            << QStringLiteral("http://example.org/a.html");
        // The case of the scheme and host is not changed: the capitalised address must come back
        // exactly as dropped.
        QTest::newRow("address in capitals")
            << QStringLiteral("Frame1") << false << QStringLiteral("HTTPS://Example.org/X.html")
            << QStringLiteral("HTTPS://Example.org/X.html");
    }
    void linkDroppedAnywhereGoesToTheAddressBox() {
        QFETCH(QString, target);
        QFETCH(bool, asUriList);
        QFETCH(QString, payload);
        QFETCH(QString, expected);
        // The widget is looked up by object name, so renaming a widget breaks its row.
        QWidget* widget = target == u"Form1" ? form_.get() : form_->findChild<QWidget*>(target);
        QVERIFY(widget);
        // A real drag over a scroll area reaches its viewport, not the frame around it, so the
        // events are sent to the viewport.
        if (auto* view = qobject_cast<QAbstractScrollArea*>(widget)) {
            widget = view->viewport();
        }
        // A known earlier text shows that the drop replaces the address instead of appending to
        // it.
        form_->addressBox->setText(QStringLiteral("before"));
        // The spy is set up before the drop so that any harvest the drop might start would be
        // counted.
        QSignalSpy ended(form_.get(), &Form1::HarvestEnded);
        auto data = std::make_unique<QMimeData>();
        if (asUriList) {
            data->setUrls({QUrl(payload)});
        } else {
            data->setText(payload);
        }
        QVERIFY(Drop(widget, data.get()));
        QCOMPARE(form_->addressBox->text(), expected);
        // sourceView is itself a text box, yet the link must not land there as pasted text.
        QCOMPARE(form_->sourceView->toPlainText(), QString());  // nothing pasted there
        QVERIFY(!form_->IsHarvestRunning());
        // The short wait lets any queued start of a harvest run before the spy is read. A drop
        // only fills the address and must never begin a harvest.
        QTest::qWait(50);
        QCOMPARE(ended.size(), 0);
    }

    void folderDroppedBecomesTheDownloadFolder() {
        QTemporaryDir other;
        QVERIFY(other.isValid());
        // The one file made in the other folder shows, at the end, that the file list was reread
        // from the dropped folder.
        Touch(QDir(other.path()).filePath(QStringLiteral("there.gif")));
        auto data = std::make_unique<QMimeData>();
        data->setUrls({QUrl::fromLocalFile(other.path())});
        QVERIFY(Drop(form_->fileList->viewport(), data.get()));
        QCOMPARE(form_->folderList->path(), QDir::cleanPath(other.path()));
        QCOMPARE(form_->DownloadFolder(), QDir::cleanPath(other.path()));
        QCOMPARE(form_->fileList->path(), form_->folderList->path());
        QCOMPARE(form_->fileList->FileNames(), QStringList{QStringLiteral("there.gif")});
        // Dropping a folder leaves the address box as init left it, empty.
        QCOMPARE(form_->addressBox->text(), QString());
    }

    void otherDropsAreNotTaken_data() {
        // The switch below builds each kind: 0 an existing file, 1 the path of a folder that does
        // not exist, 2 an ftp URL, 3 a javascript URL, 4 plain text holding no address.
        QTest::addColumn<int>("kind");
        QTest::newRow("a file, not a folder") << 0;
        QTest::newRow("a folder that is gone") << 1;
        QTest::newRow("an ftp link") << 2;
        QTest::newRow("a javascript link") << 3;
        QTest::newRow("plain words") << 4;
    }
    void otherDropsAreNotTaken() {
        QFETCH(int, kind);
        // The file is made in every row so that kind 0 drops something that really exists. A file,
        // unlike a folder, must still be refused.
        const QString file = QDir(base_).filePath(QStringLiteral("a.gif"));
        Touch(file);
        auto data = std::make_unique<QMimeData>();
        switch (kind) {
            case 0:
                data->setUrls({QUrl::fromLocalFile(file)});
                break;
            case 1:
                data->setUrls({QUrl::fromLocalFile(QDir(base_).filePath(QStringLiteral("no")))});
                break;
            case 2:
                data->setUrls({QUrl(QStringLiteral("ftp://example.org/a.gif"))});
                break;
            case 3:
                data->setUrls({QUrl(QStringLiteral("javascript:alert(1)"))});
                break;
            default:
                data->setText(QStringLiteral("just some words"));
        }
        // The refusal is checked at two levels. DropHandler::Read must find nothing usable in the
        // data, and the frame must refuse the drag at the enter stage.
        QVERIFY(!DropHandler::Read(data.get()));
        QVERIFY(!Drop(form_->listFrame, data.get()));
        QCOMPARE(form_->addressBox->text(), QString());
        // For every refused kind, the download folder stays at base_.
        QCOMPARE(form_->folderList->path(), base_);
        // A text box still takes the words dropped on it as before.
        if (kind == 4) {
            // The words are refused only as an address. A text box still takes them as ordinary
            // text, so the window's drop handling must not swallow drops it cannot use.
            QVERIFY(Drop(form_->sourceView->viewport(), data.get()));
            QCOMPARE(form_->sourceView->toPlainText(), QStringLiteral("just some words"));
        }
    }

    void linkWinsOverFolderInOneDrop() {
        auto data = std::make_unique<QMimeData>();
        // The local folder is listed first and the web link second. The link is still the one
        // taken, and the folder list is not the point of this check.
        data->setUrls({QUrl::fromLocalFile(base_), QUrl(QStringLiteral("http://example.org/"))});
        QVERIFY(Drop(form_.get(), data.get()));
        QCOMPARE(form_->addressBox->text(), QStringLiteral("http://example.org/"));
    }

    void dropsOnTheSettingsWindowStayThere() {
        form_->settingsButton->click();
        zamuro::ui::SettingsDialog* dialog = nullptr;
        // The dialog appears as a child of the window once the click has been handled. QTRY
        // repeats the lookup, and the assignment inside it keeps the pointer found.
        QTRY_VERIFY((dialog = form_->findChild<zamuro::ui::SettingsDialog*>()));
        // Choosing the custom type entry enables the free-text types box, so that the box can
        // receive a drop at all.
        dialog->typesBox->setCurrentIndex(
            dialog->typesBox->findData(int(zamuro::TypeChoice::Custom)));
        QVERIFY(dialog->customTypesEdit->isEnabled());
        auto data = std::make_unique<QMimeData>();
        data->setText(QStringLiteral("http://example.org/"));
        // The result of Drop is not checked. Whether the box takes the text is up to the dialog;
        // what matters is that the main window's address stays empty.
        Drop(dialog->customTypesEdit, data.get());
        QCOMPARE(form_->addressBox->text(), QString());
        dialog->reject();
    }

    // ------------------------------------------------------------ opening a file

    void doubleClickOpensTheFile() {
        QStringList opened;
        // The fake replaces the window's opener, records every path and reports success.
        form_->setFileOpener(std::make_unique<FakeOpener>(opened, true));
        Touch(QDir(base_).filePath(QStringLiteral("a.gif")));
        Touch(QDir(base_).filePath(QStringLiteral("b.wav")));
        // The list is reread explicitly because the files were made after the window had already
        // listed the folder.
        form_->fileList->Refresh();
        QListWidgetItem* item =
            form_->fileList->findItems(QStringLiteral("b.wav"), Qt::MatchExactly).value(0);
        QVERIFY(item);
        // Both clicks land at the middle of the b.wav row as it is laid out now. The single click
        // must only select it, and the double click must open it by its full path.
        const QPoint at = form_->fileList->visualItemRect(item).center();
        QTest::mouseClick(form_->fileList->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(opened, QStringList());  // one click only selects
        QTest::mouseDClick(form_->fileList->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(opened, QStringList{QDir(base_).filePath(QStringLiteral("b.wav"))});
    }

    void openFailuresAreShown_data() {
        // Both rows use an opener that fails. They differ in whether the file still exists at the
        // double click, and each gives the words the message box must contain.
        QTest::addColumn<bool>("fileThere");
        QTest::addColumn<QString>("words");
        QTest::newRow("no program") << true << QStringLiteral("起動できませんでした");
        QTest::newRow("file gone") << false << QStringLiteral("見つかりません");
    }
    void openFailuresAreShown() {
        QFETCH(bool, fileThere);
        QFETCH(QString, words);
        QStringList opened;
        form_->setFileOpener(std::make_unique<FakeOpener>(opened, false));
        const QString path = QDir(base_).filePath(QStringLiteral("c.txt"));
        Touch(path);
        form_->fileList->Refresh();
        // c.txt is the only file in the folder, so it is row 0.
        QListWidgetItem* item = form_->fileList->item(0);
        QVERIFY(item);
        if (!fileThere) {
            // The file is removed after the list was filled. Its row is still there to click, but
            // the file is gone when opening is tried.
            QVERIFY(QFile::remove(path));
        }
        const QPoint at = form_->fileList->visualItemRect(item).center();
        QTest::mouseClick(form_->fileList->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(form_->fileList->viewport(), Qt::LeftButton, {}, at);
        QMessageBox* box = nullptr;
        // The failure box is found by its object name among the window's children. It may appear
        // only after the double click returns, so the lookup is retried.
        QTRY_VERIFY((box = form_->findChild<QMessageBox*>(QStringLiteral("openFailureBox"))));
        QVERIFY2(box->text().contains(words), qPrintable(box->text()));
        QVERIFY(box->text().contains(QStringLiteral("c.txt")));
        // With the file gone, the opener must never be called (0 entries). With the file present,
        // it is called once and reports failure.
        QCOMPARE(opened.size(), fileThere ? 1 : 0);
        // The box is closed so that no modal box outlives the test.
        box->close();
    }

    // ------------------------------------------------------------ command line

    void startArguments_data() {
        // Each row gives the arguments that follow the program name, the expected action stored as
        // an int for the data table, and the expected address.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("address");
        const int start = int(StartArguments::Action::Start);
        const int reset = int(StartArguments::Action::ResetSettings);
        const int refuse = int(StartArguments::Action::Refuse);
        QTest::newRow("nothing") << QStringList{} << start << QString();
        QTest::newRow("http") << QStringList{QStringLiteral("http://example.org/a.html")} << start
                              << QStringLiteral("http://example.org/a.html");
        QTest::newRow("https with query")
            << QStringList{QStringLiteral("HTTPS://example.org:8443/p?q=%E3%81%82")} << start
            << QStringLiteral("HTTPS://example.org:8443/p?q=%E3%81%82");
        QTest::newRow("reset") << QStringList{QStringLiteral("--reset-settings")} << reset
                               << QString();
        // From here on, every row is refused. Only one http or https address with a host, or the
        // reset option, is accepted. Other schemes, local paths, file URLs, an empty host, a blank
        // in the host, unknown options and two addresses are all refused.
        QTest::newRow("ftp") << QStringList{QStringLiteral("ftp://example.org/")} << refuse
                             << QString();
        QTest::newRow("a file") << QStringList{QStringLiteral("/etc/passwd")} << refuse
                                << QString();
        QTest::newRow("file url") << QStringList{QStringLiteral("file:///etc/passwd")} << refuse
                                  << QString();
        QTest::newRow("no host") << QStringList{QStringLiteral("http:///x")} << refuse << QString();
        QTest::newRow("blank inside")
            << QStringList{QStringLiteral("http://a b/")} << refuse << QString();
        QTest::newRow("unknown option")
            << QStringList{QStringLiteral("--help-me")} << refuse << QString();
        QTest::newRow("two addresses")
            << QStringList{QStringLiteral("http://a.example/"), QStringLiteral("http://b.example/")}
            << refuse << QString();
    }
    void startArguments() {
        QFETCH(QStringList, arguments);
        QFETCH(int, action);
        QFETCH(QString, address);
        // Parse receives the full vector as main would, with the program name first, so the
        // arguments under test start at index 1.
        const StartArguments parsed =
            StartArguments::Parse(QStringList{QStringLiteral("zamuro")} + arguments);
        QCOMPARE(int(parsed.action), action);
        QCOMPARE(parsed.address, address);
        // A refused start carries a message that begins with the program's prefix and names the
        // command-line tool. Any other action carries no message.
        if (parsed.action == StartArguments::Action::Refuse) {
            QVERIFY(parsed.message.startsWith(QStringLiteral("zamuro: ")));
            QVERIFY(parsed.message.contains(QStringLiteral("zamuro-cli")));
        } else {
            QVERIFY(parsed.message.isEmpty());
        }
    }

    void startAddressShowsAfterTheTitleWindow() {
        // What main does with an address: in TURL before the window appears,
        // which is after the title window has gone.
        Form1 window;
        // Unlike the zero hold set in init, a 50 ms title hold means the window appears only after
        // the title phase. The address set before show must survive that phase.
        window.setTitleHold(std::chrono::milliseconds(50));
        const StartArguments parsed = StartArguments::Parse(
            {QStringLiteral("zamuro"), QStringLiteral("https://example.org/page.html")});
        window.addressBox->setText(parsed.address);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.addressBox->text(), QStringLiteral("https://example.org/page.html"));
        // Filling the address before showing must not start a harvest.
        QVERIFY(!window.IsHarvestRunning());
    }

    // ------------------------------------------------------------ notices

    void noticeWanted_data() {
        // The rows pin the boundary of HarvestEndNotice::Wanted. A notice is wanted only when the
        // run lasted more than ten seconds and the window was not active: 10001 ms while away
        // gives one, 10000 ms does not.
        QTest::addColumn<int>("ranMs");
        QTest::addColumn<bool>("windowActive");
        QTest::addColumn<bool>("wanted");
        QTest::newRow("long, away") << 10001 << false << true;
        QTest::newRow("long, watched") << 60000 << true << false;
        QTest::newRow("exactly ten seconds") << 10000 << false << false;
        QTest::newRow("short, away") << 3000 << false << false;
    }
    void noticeWanted() {
        QFETCH(int, ranMs);
        QFETCH(bool, windowActive);
        QFETCH(bool, wanted);
        QCOMPARE(HarvestEndNotice::Wanted(std::chrono::milliseconds(ranMs), windowActive), wanted);
    }

    void noticeText() {
        // Text adds a second line of counts after the status message. HarvestCounts{5, 2, 3} gives
        // stored 5, failed 2 and skipped 3, in that order, joined by a newline; the same field
        // order is read back through lastHarvestCounts below.
        const QString text = HarvestEndNotice::Text(
            QStringLiteral("終了．2件のファイルを保存できませんでした．"), HarvestCounts{5, 2, 3});
        QCOMPARE(text, QStringLiteral("終了．2件のファイルを保存できませんでした．\n"
                                      "保存：5件　失敗：2件　既存のため省略：3件"));
    }

    void notificationReachesTheDesktopService() {
        PrivateBus bus;
        // Start runs a dbus-daemon belonging to the test. If it cannot start, error says why, and
        // it is printed with the failure.
        QVERIFY2(bus.Start(), qPrintable(bus.error));
        // Two named connections to the same private bus: one plays the notification service and
        // one plays the application, so every call really crosses the bus. The names are used at
        // the end to disconnect.
        QDBusConnection service = QDBusConnection::connectToBus(bus.address, QStringLiteral("svc"));
        QDBusConnection client = QDBusConnection::connectToBus(bus.address, QStringLiteral("app"));
        QVERIFY(service.isConnected() && client.isConnected());
        FakeNotifications fake;

        // No service on the bus yet: the failure comes back, nothing blocks.
        {
            // With no service registered, the failure must come back through the callback. QTRY
            // keeps the event loop running while it waits, which also shows that Show returns
            // without blocking.
            DBusNotifier notifier(client);
            bool failed = false;
            notifier.Show(QStringLiteral("ZAMURO"), QStringLiteral("終了．"),
                          [&failed] { failed = true; });
            QTRY_VERIFY(failed);
        }

        // Registering the well-known name and exporting the fake at the standard object path makes
        // it answer Notify calls from the client connection.
        QVERIFY(service.registerService(QStringLiteral("org.freedesktop.Notifications")));
        QVERIFY(service.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &fake,
                                       QDBusConnection::ExportAllSlots));
        DBusNotifier notifier(client);
        bool failed = false;
        notifier.Show(QStringLiteral("ZAMURO"), QStringLiteral("終了．\n保存：3件"),
                      [&failed] { failed = true; });
        // The call is asynchronous, so the test waits until the fake has recorded it.
        QTRY_COMPARE(fake.calls.size(), 1);
        QCOMPARE(fake.calls[0].app, QStringLiteral("ZAMURO"));
        QCOMPARE(fake.calls[0].summary, QStringLiteral("ZAMURO"));
        QCOMPARE(fake.calls[0].body, QStringLiteral("終了．\n保存：3件"));
        // The icon and the desktop-entry hint are not passed to Show; DBusNotifier supplies both
        // itself.
        QCOMPARE(fake.calls[0].icon, QStringLiteral("zamuro"));
        QCOMPARE(fake.calls[0].hints.value(QStringLiteral("desktop-entry")).toString(),
                 QStringLiteral("io.github.zamuro.Zamuro"));
        // The short wait gives a late failure callback time to arrive before the test asserts that
        // none came.
        QTest::qWait(50);
        QVERIFY(!failed);

        // The desktop's notifier: the service while there is one, then the
        // other way (the tray where there is one).
        QList<Notice> elsewhere;
        {
            // DesktopNotifier takes the bus connection and a fallback notifier. Here the fallback
            // is the fake, which records into elsewhere.
            DesktopNotifier desktop(client, std::make_unique<FakeNotifier>(elsewhere));
            desktop.Show(QStringLiteral("ZAMURO"), QStringLiteral("two"));
            QTRY_COMPARE(fake.calls.size(), 2);
            QTest::qWait(50);
            QCOMPARE(elsewhere.size(), 0);
            // Once the name is unregistered, the next Show fails on the bus. The notice must then
            // go to the fallback, exactly once, and the service must not see a third call.
            QVERIFY(service.unregisterService(QStringLiteral("org.freedesktop.Notifications")));
            desktop.Show(QStringLiteral("ZAMURO"), QStringLiteral("three"));
            QTRY_COMPARE(elsewhere.size(), 1);
            QCOMPARE(elsewhere[0].text, QStringLiteral("three"));
            QCOMPARE(fake.calls.size(), 2);
            // An answer that comes after the notifier has gone finds nothing.
            desktop.Show(QStringLiteral("ZAMURO"), QStringLiteral("four"));
        }
        // The DesktopNotifier of the block above is already destroyed while its "four" call may
        // still be pending. The wait lets any answer arrive, and the fallback count must stay at
        // one.
        QTest::qWait(100);
        QCOMPARE(elsewhere.size(), 1);
        // A named connection stays open until it is disconnected by that name. Both are closed
        // here, before PrivateBus ends the daemon at the end of the scope.
        QDBusConnection::disconnectFromBus(QStringLiteral("svc"));
        QDBusConnection::disconnectFromBus(QStringLiteral("app"));
    }

    void longHarvestEndNotifiedWhenTheWindowIsNotActive_data() {
        // thresholdMs replaces the ten-second threshold. Zero makes any run long enough for a
        // notice, while 60000 makes this short run too short.
        QTest::addColumn<bool>("windowActive");
        QTest::addColumn<int>("thresholdMs");
        QTest::addColumn<bool>("notified");
        QTest::newRow("away, long") << false << 0 << true;
        QTest::newRow("watched, long") << true << 0 << false;
        QTest::newRow("away, short") << false << 60000 << false;
    }
    void longHarvestEndNotifiedWhenTheWindowIsNotActive() {
        QFETCH(bool, windowActive);
        QFETCH(int, thresholdMs);
        QFETCH(bool, notified);
        LocalServer server;
        // The page names three files through embed tags. One of them answers 404, so the run must
        // end with 2 stored, 1 failed and none skipped.
        server.Serve("/site/page.html",
                     "<embed src=\"a.gif\"><embed src=\"gone.gif\"><embed src=\"b.gif\">",
                     "text/html");
        server.Serve("/site/a.gif", "GIF89a-a", "image/gif");
        server.Serve("/site/b.gif", "GIF89a-b", "image/gif");
        server.ServeStatus("/site/gone.gif", 404);

        QList<Notice> shown;
        form_->setNotifier(std::make_unique<FakeNotifier>(shown));
        form_->setNoticeThreshold(std::chrono::milliseconds(thresholdMs));
        QWidget elsewhere;
        // Which window is active is settled through real activation, so the window's own check
        // sees it. QTRY waits because activation goes through the platform.
        if (windowActive) {
            form_->activateWindow();
            QTRY_VERIFY(form_->isActiveWindow());
        } else {
            elsewhere.show();
            elsewhere.activateWindow();
            QTRY_VERIFY(elsewhere.isActiveWindow());
            QVERIFY(!form_->isActiveWindow());
        }

        // The spy is in place before the harvest starts, so the end signal cannot be missed.
        QSignalSpy ended(form_.get(), &Form1::HarvestEnded);
        form_->addressBox->setText(server.Url(QStringLiteral("/site/page.html")));
        // CGet_Click is called directly and starts the harvest as the button would.
        form_->CGet_Click();
        QVERIFY(ended.wait(kWaitMs));
        QCOMPARE(form_->lastHarvestCounts().stored, 2);
        QCOMPARE(form_->lastHarvestCounts().failed, 1);
        QCOMPARE(form_->lastHarvestCounts().skipped, 0);
        if (!notified) {
            QCOMPARE(shown.size(), 0);
            return;
        }
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].title, QStringLiteral("ZAMURO"));
        // The notice text is compared with what Text builds from the status line as it stands at
        // the end, so the format is checked in one place. The status itself must begin with the
        // failure count of 1.
        QCOMPARE(shown[0].text, HarvestEndNotice::Text(form_->statusLine->currentMessage(),
                                                       HarvestCounts{2, 1, 0}));
        QVERIFY(shown[0].text.startsWith(QStringLiteral("終了．1件")));
    }

private:
    // A session bus of the test's own: dbus-daemon on a socket in a scratch
    // folder, ended with the test.
    struct PrivateBus {
        // The scratch folder holds both the configuration file and the daemon's socket. Members
        // are destroyed after the destructor body, so the folder is removed only once the daemon
        // has ended.
        QTemporaryDir dir;
        QProcess daemon;
        // The address the daemon prints, later given to connectToBus. It stays empty unless Start
        // succeeds.
        QString address;
        QString error;

        bool Start() {
            // The configuration allows every send, every receive and ownership of any name, so the
            // fake can own the notification name and the client can call it. unix:dir makes the
            // daemon create its socket inside the scratch folder.
            const QString config = dir.filePath(QStringLiteral("bus.conf"));
            QFile file(config);
            if (!file.open(QIODevice::WriteOnly)) {
                error = QStringLiteral("cannot write the bus configuration");
                return false;
            }
            file.write(QStringLiteral("<busconfig><type>session</type>"
                                      "<listen>unix:dir=%1</listen><auth>EXTERNAL</auth>"
                                      "<policy context=\"default\"><allow send_destination=\"*\"/>"
                                      "<allow receive_sender=\"*\"/><allow own=\"*\"/></policy>"
                                      "</busconfig>\n")
                           .arg(dir.path())
                           .toUtf8());
            file.close();
            // --nofork keeps the daemon as the very process QProcess watches, so terminate reaches
            // it. --print-address makes it write the bus address as one line on standard output.
            daemon.start(QStringLiteral("dbus-daemon"),
                         {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                          QStringLiteral("--print-address")});
            if (!daemon.waitForStarted(5000)) {
                error = QStringLiteral("dbus-daemon did not start (tools/setup.sh installs it)");
                return false;
            }
            // Waits until a whole line is buffered, and gives up once no output arrives within
            // five seconds. Reading a partial line would give a truncated address.
            while (!daemon.canReadLine() && daemon.waitForReadyRead(5000)) {
            }
            address = QString::fromLocal8Bit(daemon.readLine()).trimmed();
            // If no address came, the daemon's standard error is added to the message to show why.
            if (address.isEmpty()) {
                error = QStringLiteral("dbus-daemon gave no address: ") +
                        QString::fromLocal8Bit(daemon.readAllStandardError());
                return false;
            }
            return true;
        }
        // The daemon is asked to stop first and killed if it has not exited within five seconds.
        // The last wait collects it, so no daemon outlives the test.
        ~PrivateBus() {
            daemon.terminate();
            if (!daemon.waitForFinished(5000)) {
                daemon.kill();
                daemon.waitForFinished();
            }
        }
    };

    // Made anew by init for each test and destroyed by cleanup.
    std::unique_ptr<QTemporaryDir> folder_;
    // The cleaned path of the scratch folder; tests compare the folder list's path against it.
    QString base_;
    std::unique_ptr<Form1> form_;
};

QTEST_MAIN(Form1DesktopTest)
#include "form1_desktop_test.moc"
