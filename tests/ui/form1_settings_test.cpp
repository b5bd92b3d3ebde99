// The settings window, the choices the main window keeps between starts, the
// address completer and the whole-page switch, on the offscreen platform.
// Every window here keeps its settings in a scratch file.
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStyle>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "form1.h"
#include "local_server.h"
#include "settings_dialog.h"
#include "settings_store.h"

using zamuro::ExistingFiles;
using zamuro::HarvestSettings;
using zamuro::ReadingMode;
using zamuro::SettingsStore;
using zamuro::TypeChoice;
using zamuro::ui::Form1;
using zamuro::ui::SettingsDialog;

namespace {

// As in the desktop tests, the ceiling in milliseconds for a harvest to end before RunHarvest
// fails.
constexpr int kWaitMs = 20000;

// An address whose fetch fails at once: nothing listens on port 1.
const QString kRefusedAddress = QStringLiteral("http://127.0.0.1:1/page.html");

// A page that is read and names no file, so a run at it ends at once.
const QString kPagePath = QStringLiteral("/page.html");

// Compares, field by field, the values the settings window and the store carry. useArchive is not
// among them, so it is checked on its own where it matters.
bool SameSettings(const HarvestSettings& a, const HarvestSettings& b) {
    return a.mode == b.mode && a.types == b.types && a.customTypes == b.customTypes &&
           a.parallelTransfers == b.parallelTransfers && a.retries == b.retries &&
           a.existingFiles == b.existingFiles && a.sendReferer == b.sendReferer &&
           a.transfer.connectTimeout == b.transfer.connectTimeout &&
           a.transfer.stallTimeout == b.transfer.stallTimeout &&
           a.transfer.maxPageBytes == b.transfer.maxPageBytes;
}

// Values chosen to differ from the defaults that dialogRangesAreTheAllowedOnes checks (6
// transfers, 2 retries, referer on, 32 MiB pages, custom types off). A round trip that drops or
// resets a field then shows up. maxPageBytes is 8 << 20, that is 8 MiB, which the page size box
// shows as 8.
HarvestSettings Unusual() {
    HarvestSettings value;
    value.mode = ReadingMode::WholePage;
    value.types = TypeChoice::Custom;
    value.customTypes = {QStringLiteral("WEBP"), QStringLiteral("MP4")};
    value.parallelTransfers = 3;
    value.retries = 7;
    value.existingFiles = ExistingFiles::Skip;
    value.sendReferer = false;
    value.transfer.connectTimeout = std::chrono::seconds(12);
    value.transfer.stallTimeout = std::chrono::seconds(34);
    value.transfer.maxPageBytes = qint64(8) << 20;
    return value;
}

// Selects by item data, not by the shown label, so the test does not depend on the window's
// language. A missing value fails through QVERIFY, which returns from this helper only.
void SelectData(QComboBox* box, int data) {
    const int index = box->findData(data);
    QVERIFY(index >= 0);
    box->setCurrentIndex(index);
}

// The spin box's inner line edit, used to type into the box or clear it as a user would.
QLineEdit* EditOf(QSpinBox* box) {
    return box->findChild<QLineEdit*>();
}

// Selects the whole current text first, so the keys replace the value instead of adding to it.
void TypeInto(QSpinBox* box, const QString& text) {
    EditOf(box)->selectAll();
    QTest::keyClicks(EditOf(box), text);
}

}  // namespace

class Form1SettingsTest : public QObject {
    Q_OBJECT

private slots:
    // Each test gets its own scratch settings file in INI form and a local server. The server
    // holds one page that names no file and one path that answers 404.
    void init() {
        scratch_ = std::make_unique<QTemporaryDir>();
        QVERIFY(scratch_->isValid());
        settingsPath_ = scratch_->filePath(QStringLiteral("zamuro.conf"));
        settings_ = std::make_unique<QSettings>(settingsPath_, QSettings::IniFormat);
        server_ = std::make_unique<zamuro::testing::LocalServer>();
        server_->Serve("/page.html", "<p>no files here</p>", "text/html");
        server_->ServeStatus("/missing.html", 404);
    }
    // The window is given a raw pointer to settings_, so it is destroyed before the QSettings, and
    // the QSettings before the scratch folder that holds its file.
    void cleanup() {
        form_.reset();
        server_.reset();
        settings_.reset();
        scratch_.reset();
    }

    // ------------------------------------------------------ settings window

    void dialogShowsAndReturnsEveryValue() {
        // The constructor receives Unusual(), and each control must show its field. The custom
        // types are joined as "WEBP, MP4", the timeouts appear in seconds and the page limit in
        // MiB.
        SettingsDialog dialog(Unusual());
        QCOMPARE(dialog.control<QSpinBox>(QStringLiteral("parallelBox"))->value(), 3);
        QCOMPARE(dialog.control<QSpinBox>(QStringLiteral("retriesBox"))->value(), 7);
        QCOMPARE(dialog.typesBox->currentData().toInt(), int(TypeChoice::Custom));
        QCOMPARE(dialog.customTypesEdit->text(), QStringLiteral("WEBP, MP4"));
        QVERIFY(dialog.customTypesEdit->isEnabled());
        QVERIFY(dialog.wholePageDefaultBox->isChecked());
        QCOMPARE(dialog.existingBox->currentData().toInt(), int(ExistingFiles::Skip));
        QVERIFY(!dialog.control<QCheckBox>(QStringLiteral("refererBox"))->isChecked());
        QCOMPARE(dialog.control<QSpinBox>(QStringLiteral("connectTimeoutBox"))->value(), 12);
        QCOMPARE(dialog.control<QSpinBox>(QStringLiteral("stallTimeoutBox"))->value(), 34);
        QCOMPARE(dialog.control<QSpinBox>(QStringLiteral("pageSizeBox"))->value(), 8);
        dialog.show();
        // Pressing OK without any change must give back exactly the values that went in.
        dialog.buttons->button(QDialogButtonBox::Ok)->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(SameSettings(dialog.settings(), Unusual()));
    }

    void dialogRangesAreTheAllowedOnes() {
        // Braces make this line declare an object rather than a function.
        SettingsDialog dialog{HarvestSettings()};
        QCOMPARE(dialog.control<QSpinBox>(QStringLiteral("parallelBox"))->minimum(), 1);
        QCOMPARE(dialog.control<QSpinBox>(QStringLiteral("parallelBox"))->maximum(), 32);
        QCOMPARE(dialog.control<QSpinBox>(QStringLiteral("parallelBox"))->value(), 6);
        QCOMPARE(dialog.control<QSpinBox>(QStringLiteral("retriesBox"))->minimum(), 0);
        QCOMPARE(dialog.control<QSpinBox>(QStringLiteral("retriesBox"))->maximum(), 10);
        QCOMPARE(dialog.control<QSpinBox>(QStringLiteral("retriesBox"))->value(), 2);
        QVERIFY(!dialog.customTypesEdit->isEnabled());
        QVERIFY(dialog.control<QCheckBox>(QStringLiteral("refererBox"))->isChecked());
        QCOMPARE(dialog.control<QSpinBox>(QStringLiteral("pageSizeBox"))->value(), 32);
        // Typing past the top is not taken.
        dialog.show();
        // 99 is typed over the whole text. Whatever the box does with the keys, its value must not
        // end above its maximum of 32.
        TypeInto(dialog.control<QSpinBox>(QStringLiteral("parallelBox")), QStringLiteral("99"));
        QVERIFY(dialog.control<QSpinBox>(QStringLiteral("parallelBox"))->value() <= 32);
    }

    void roundTripThroughTheWindow() {
        StartForm();
        QVERIFY(SameSettings(form_->harvestSettings(), HarvestSettings()));
        // Opened here with Ctrl+comma and later with the button, so both ways of opening are
        // covered.
        SettingsDialog* dialog = OpenSettingsByKey();
        QVERIFY(dialog);
        dialog->control<QSpinBox>(QStringLiteral("parallelBox"))->setValue(12);
        dialog->control<QSpinBox>(QStringLiteral("retriesBox"))->setValue(0);
        SelectData(dialog->typesBox, int(TypeChoice::Custom));
        QVERIFY(dialog->customTypesEdit->isEnabled());
        // The typed list must come back normalised: the leading dot dropped, upper case, and a
        // blank taken as a separator. ".jpg webp" gives JPG and WEBP.
        dialog->customTypesEdit->setText(QStringLiteral(".jpg webp"));
        SelectData(dialog->existingBox, int(ExistingFiles::KeepBoth));
        dialog->control<QCheckBox>(QStringLiteral("refererBox"))->setChecked(false);
        // Typed instead of set, so the value passes through the edit. 5 seconds becomes 5000 ms
        // below.
        TypeInto(dialog->control<QSpinBox>(QStringLiteral("connectTimeoutBox")),
                 QStringLiteral("5"));
        dialog->control<QSpinBox>(QStringLiteral("stallTimeoutBox"))->setValue(90);
        dialog->control<QSpinBox>(QStringLiteral("pageSizeBox"))->setValue(2);
        dialog->buttons->button(QDialogButtonBox::Ok)->click();
        // After OK the dialog must be deleted, so no SettingsDialog child remains under the
        // window.
        QTRY_VERIFY(!form_->findChild<SettingsDialog*>());

        const HarvestSettings now = form_->harvestSettings();
        QCOMPARE(now.parallelTransfers, 12);
        QCOMPARE(now.retries, 0);
        QCOMPARE(now.types, TypeChoice::Custom);
        QCOMPARE(now.customTypes, (QStringList{QStringLiteral("JPG"), QStringLiteral("WEBP")}));
        QCOMPARE(now.existingFiles, ExistingFiles::KeepBoth);
        QVERIFY(!now.sendReferer);
        // The spin boxes count seconds and MiB: 5 gives 5000 ms, 90 gives 90000 ms, and 2 gives 2
        // << 20 bytes.
        QCOMPARE(now.transfer.connectTimeout, std::chrono::milliseconds(5000));
        QCOMPARE(now.transfer.stallTimeout, std::chrono::milliseconds(90000));
        QCOMPARE(now.transfer.maxPageBytes, qint64(2) << 20);
        // Kept at once, not only when the window closes.
        QSettings reread(settingsPath_, QSettings::IniFormat);
        // A second QSettings on the same file reads what is on disk. This shows the window saved
        // on OK, while it is still open.
        QVERIFY(SameSettings(SettingsStore(reread).LoadHarvestSettings(), now));

        // Opened again, the window shows what was chosen.
        dialog = OpenSettingsByButton();
        QVERIFY(dialog);
        QCOMPARE(dialog->control<QSpinBox>(QStringLiteral("parallelBox"))->value(), 12);
        QCOMPARE(dialog->existingBox->currentData().toInt(), int(ExistingFiles::KeepBoth));
        dialog->reject();
    }

    // The windows' language: kept in the settings file when OK is pressed,
    // shown again next time; Japanese until chosen.
    void languageIsKeptBesideTheHarvestSettings() {
        StartForm();
        SettingsDialog* dialog = OpenSettingsByButton();
        QVERIFY(dialog);
        // Japanese is the language shown while the settings file names none.
        QCOMPARE(dialog->language(), zamuro::WindowLanguage::Japanese);
        SelectData(dialog->languageBox, int(zamuro::WindowLanguage::English));
        dialog->buttons->button(QDialogButtonBox::Ok)->click();
        QTRY_VERIFY(!form_->findChild<SettingsDialog*>());
        QSettings reread(settingsPath_, QSettings::IniFormat);
        // The choice is stored as the short code "en" under window/language.
        QCOMPARE(reread.value(QStringLiteral("window/language")).toString(), QStringLiteral("en"));

        dialog = OpenSettingsByButton();
        QVERIFY(dialog);
        QCOMPARE(dialog->language(), zamuro::WindowLanguage::English);
        // System is chosen and then cancelled, so English must stay stored.
        SelectData(dialog->languageBox, int(zamuro::WindowLanguage::System));
        dialog->reject();
        QTRY_VERIFY(!form_->findChild<SettingsDialog*>());
        // Read through the test's own QSettings, with the store reading the language key.
        QCOMPARE(SettingsStore(*settings_).Read(zamuro::setting::kLanguage),
                 zamuro::WindowLanguage::English);
    }

    void cancelChangesNothing_data() {
        // How the dialog is dismissed: 0 is the Cancel button, 1 is the Escape key, 2 is the
        // window's own close.
        QTest::addColumn<int>("how");
        QTest::newRow("Cancel button") << 0;
        QTest::newRow("Escape") << 1;
        QTest::newRow("close box") << 2;
    }
    void cancelChangesNothing() {
        QFETCH(int, how);
        StartForm();
        const HarvestSettings before = form_->harvestSettings();
        SettingsDialog* dialog = OpenSettingsByButton();
        QVERIFY(dialog);
        dialog->control<QSpinBox>(QStringLiteral("parallelBox"))->setValue(30);
        SelectData(dialog->existingBox, int(ExistingFiles::Skip));
        // Every change made in the dialog, the whole-page default included, must be dropped.
        dialog->wholePageDefaultBox->setChecked(true);
        if (how == 0) {
            dialog->buttons->button(QDialogButtonBox::Cancel)->click();
        } else if (how == 1) {
            QTest::keyClick(dialog, Qt::Key_Escape);
        } else {
            dialog->close();
        }
        QTRY_VERIFY(!form_->findChild<SettingsDialog*>());
        QVERIFY(SameSettings(form_->harvestSettings(), before));
        QVERIFY(!form_->wholePageMode());
        QSettings reread(settingsPath_, QSettings::IniFormat);
        // Cancelling writes no harvest key at all, not even unchanged values, and the file was
        // empty before.
        QVERIFY(!reread.contains(QStringLiteral("harvest/parallelTransfers")));
    }

    void wrongValuesKeepTheWindowOpenWithAMessage_data() {
        // Each row gives the custom type text, the text for the transfers box, where a null string
        // means leave the box alone, and the words the message must contain.
        QTest::addColumn<QString>("customTypes");
        QTest::addColumn<QString>("parallelText");
        QTest::addColumn<QString>("mentioned");
        QTest::newRow("a path in the type list")
            << QStringLiteral("jpg, ../x") << QString() << QStringLiteral("拡張子");
        QTest::newRow("an empty type list") << QString() << QString() << QStringLiteral("拡張子");
        QTest::newRow("no number of transfers")
            << QStringLiteral("jpg") << QStringLiteral("") << QStringLiteral("1から32");
    }
    void wrongValuesKeepTheWindowOpenWithAMessage() {
        QFETCH(QString, customTypes);
        QFETCH(QString, parallelText);
        QFETCH(QString, mentioned);
        StartForm();
        const HarvestSettings before = form_->harvestSettings();
        SettingsDialog* dialog = OpenSettingsByButton();
        QVERIFY(dialog);
        SelectData(dialog->typesBox, int(TypeChoice::Custom));
        dialog->customTypesEdit->setText(customTypes);
        // The test uses isNull rather than isEmpty. The third row gives an empty but non-null
        // string, which means clear the box; the first two give a null QString and leave the box
        // as it is.
        if (!parallelText.isNull()) {
            // Clearing the inner edit leaves the spin box holding text it cannot accept, which
            // setValue could never produce.
            EditOf(dialog->control<QSpinBox>(QStringLiteral("parallelBox")))->clear();
            QVERIFY(
                !dialog->control<QSpinBox>(QStringLiteral("parallelBox"))->hasAcceptableInput());
        }
        dialog->buttons->button(QDialogButtonBox::Ok)->click();
        QMessageBox* box = nullptr;
        // The problem box is a child of the dialog, not of the main window, and is found by its
        // object name.
        QTRY_VERIFY((box = dialog->findChild<QMessageBox*>(QStringLiteral("settingsProblemBox"))));
        QVERIFY2(box->text().contains(mentioned), qPrintable(box->text()));
        // The message ends with a full-width full stop, like the window's other messages.
        QVERIFY(box->text().endsWith(QStringLiteral("．")));
        // The dialog stays open and the window keeps its old settings until the values are
        // corrected.
        QVERIFY(dialog->isVisible());
        QVERIFY(SameSettings(form_->harvestSettings(), before));
        box->accept();
        dialog->reject();
    }

    void settingsButtonMovesNothing() {
        StartForm();
        QWidget* client = form_->centralWidget();
        QCOMPARE(form_->settingsButton->parentWidget(), client);
        QCOMPARE(form_->settingsButton->text(), QStringLiteral("設定"));
        QVERIFY(!form_->settingsButton->toolTip().isEmpty());
        // Every visible direct child of the central widget is checked for overlap with the
        // settings button. The name of any child that overlaps goes into the failure message.
        for (QWidget* other : client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (other != form_->settingsButton && other->isVisible()) {
                QVERIFY2(!other->geometry().intersects(form_->settingsButton->geometry()),
                         qPrintable(other->objectName()));
            }
        }
        // In Command2's row, to its left.
        QCOMPARE(form_->settingsButton->y(), form_->aboutButton->y());
        // The button sits on the about button's row and lies wholly to its left.
        QVERIFY(form_->settingsButton->geometry().right() < form_->aboutButton->x());
    }

    // ------------------------------------------------------ archive

    // With the archive on, an address an earlier window harvest stored is
    // not fetched again, even into another folder; without it, it is.
    void theArchiveLeavesOutWhatAnEarlierHarvestStored_data() {
        // hitsOfA counts the server's requests for a.gif over both runs. 1 means the second run
        // left it out; 2 means it was fetched again.
        QTest::addColumn<bool>("archive");
        QTest::addColumn<int>("hitsOfA");
        QTest::newRow("archive on") << true << 1;
        QTest::newRow("archive off") << false << 2;
    }
    void theArchiveLeavesOutWhatAnEarlierHarvestStored() {
        QFETCH(bool, archive);
        QFETCH(int, hitsOfA);
        server_->Serve("/one.html", "<embed src=\"a.gif\">", "text/html");
        server_->Serve("/two.html", "<embed src=\"a.gif\"> <embed src=\"b.gif\">", "text/html");
        server_->Serve("/a.gif", "GIF89a first", "image/gif");
        server_->Serve("/b.gif", "GIF89a second", "image/gif");
        // Two different download folders, so a skip cannot come from the file already being in the
        // folder.
        QTemporaryDir first;
        QTemporaryDir second;
        QVERIFY(first.isValid() && second.isValid());
        // Not there yet: the window makes it.
        const QString data = scratch_->filePath(QStringLiteral("data/zamuro"));

        StartForm();
        // The folder that holds the archive file. It does not exist yet, so the window has to make
        // it.
        form_->setDataFolder(data);
        HarvestSettings settings = form_->harvestSettings();
        // useArchive is set on a copy of the settings, and the copy is handed back to the window.
        settings.useArchive = archive;
        form_->setHarvestSettings(settings);
        QVERIFY(form_->folderList->setPath(first.path()));
        form_->addressBox->setText(server_->Url(QStringLiteral("/one.html")));
        RunHarvest();
        QCOMPARE(form_->lastHarvestCounts().stored, 1);

        // A later start of the window, as the user would come back.
        QVERIFY(form_->close());
        // The window is closed and destroyed, then built again over the same settings file, as a
        // later start would be.
        form_.reset();
        StartForm();
        form_->setDataFolder(data);
        // The archive choice must come back from the settings file.
        QCOMPARE(form_->harvestSettings().useArchive, archive);
        QVERIFY(form_->folderList->setPath(second.path()));
        form_->addressBox->setText(server_->Url(QStringLiteral("/two.html")));
        RunHarvest();

        // b.gif is new, so it is fetched once in either case. a.gif is fetched only in the first
        // run while the archive is on.
        QCOMPARE(server_->Hits("/a.gif"), hitsOfA);
        QCOMPARE(server_->Hits("/b.gif"), 1);
        QCOMPARE(QFileInfo::exists(second.filePath(QStringLiteral("a.gif"))), !archive);
        QVERIFY(QFileInfo::exists(second.filePath(QStringLiteral("b.gif"))));
        // ArchiveFileIn gives the path of the archive file under the data folder. It lists one
        // stored address per line, in the order they were stored.
        QFile file(zamuro::ArchiveFileIn(data));
        if (archive) {
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts),
                     (QStringList{server_->Url(QStringLiteral("/a.gif")),
                                  server_->Url(QStringLiteral("/b.gif"))}));
        } else {
            QVERIFY(!file.exists());
        }
    }

    // ------------------------------------------------------ remembered choices

    void firstStartIsTodaysStart() {
        // A window built without any store shows the built-in start. The window with the empty
        // settings file must match it.
        Form1 plain;  // no store at all: the program as it always started
        StartForm();
        // Starting must write nothing into the settings file.
        QVERIFY(settings_->allKeys().isEmpty());
        QCOMPARE(form_->addressBox->text(), QString());
        QCOMPARE(form_->keywordBox->text(), QStringLiteral("EMBED"));
        QVERIFY(form_->keywordBox->isEnabled());
        QVERIFY(!form_->wholePageMode());
        QCOMPARE(form_->folderList->path(), plain.folderList->path());
        QCOMPARE(QDir(form_->folderList->path()), QDir::current());
        QCOMPARE(form_->fileList->path(), form_->folderList->path());
        QCOMPARE(form_->size(), plain.size());
        // On a first start the window is centred in the available area of its screen.
        QCOMPARE(form_->geometry(),
                 QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, form_->size(),
                                     form_->screen()->availableGeometry()));
        QVERIFY(SameSettings(form_->harvestSettings(), HarvestSettings()));
        QVERIFY(form_->recentAddresses().isEmpty());
        QVERIFY(form_->addressBox->hasFocus());
    }

    void secondStartRestores() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        StartForm();
        // Settings are set in code here, not through the dialog, and must be stored by the window.
        form_->setHarvestSettings(Unusual());
        const QString page = server_->Url(kPagePath);
        form_->addressBox->setText(page);
        RunHarvest();
        // Text typed but never harvested is not restored; only read addresses enter the history.
        form_->addressBox->setText(QStringLiteral("typed but never started"));
        form_->keywordBox->setText(QStringLiteral("VALUE"));
        // Unusual makes whole page the default, yet the switch is left unchecked here. After the
        // restart the switch must follow what was left, not the default.
        form_->wholePageBox->setChecked(false);
        QVERIFY(form_->folderList->setPath(folder.path()));
        // The window is moved by an odd offset, so the restored position cannot match a default
        // placement by chance.
        form_->move(form_->pos() + QPoint(17, 9));
        const QRect placed = form_->geometry();
        QVERIFY(form_->close());
        form_.reset();

        StartForm();
        QCOMPARE(form_->addressBox->text(), QString());
        QCOMPARE(form_->recentAddresses(), QStringList{page});
        QCOMPARE(form_->keywordBox->text(), QStringLiteral("VALUE"));
        // The switch as it was left, not the default mode of the settings.
        QVERIFY(!form_->wholePageMode());
        QCOMPARE(form_->folderList->path(), QDir::cleanPath(folder.path()));
        QCOMPARE(form_->fileList->path(), form_->folderList->path());
        QCOMPARE(form_->geometry(), placed);
        QVERIFY(SameSettings(form_->harvestSettings(), Unusual()));
    }

    // Only an address whose page was read is offered again.
    void addressKeptOnceItsPageIsRead_data() {
        // An empty path selects kRefusedAddress, where nothing listens.
        QTest::addColumn<QString>("path");  // on the test's server; empty: refused
        QTest::addColumn<bool>("kept");
        QTest::newRow("page read") << kPagePath << true;
        QTest::newRow("page not found") << QStringLiteral("/missing.html") << false;
        QTest::newRow("connection refused") << QString() << false;
    }
    void addressKeptOnceItsPageIsRead() {
        QFETCH(QString, path);
        QFETCH(bool, kept);
        const QString address = path.isEmpty() ? kRefusedAddress : server_->Url(path);
        StartForm();
        form_->addressBox->setText(address);
        RunHarvest();
        const QStringList expected = kept ? QStringList{address} : QStringList{};
        QCOMPARE(form_->recentAddresses(), expected);
        // Without closing the window: the history is already in the file.
        QSettings reread(settingsPath_, QSettings::IniFormat);
        // Read through a separate QSettings, so the address must already be on disk while the
        // window is still open.
        QCOMPARE(SettingsStore(reread).LoadWindowChoices().addresses, expected);
    }

    void aStoredFolderThatIsGoneFallsBack() {
        QString gone;
        {
            // Leaving the block ends the QTemporaryDir, which deletes the folder. What remains is
            // a path that existed and now does not.
            QTemporaryDir folder;
            gone = folder.path();
        }
        // The choices are written straight under the keys the window reads: a folder that is gone
        // and a keyword.
        settings_->setValue(QStringLiteral("window/downloadFolder"), gone);
        settings_->setValue(QStringLiteral("window/keyword"), QStringLiteral("SRC"));
        settings_->sync();
        StartForm();
        // The folder falls back to the current directory, while the keyword is still restored.
        QCOMPARE(QDir(form_->folderList->path()), QDir::current());
        QCOMPARE(form_->keywordBox->text(), QStringLiteral("SRC"));
    }

    void closingWithoutAStoreKeepsNothing() {
        // The windows of the other tests: no file is read or written.
        auto plain = std::make_unique<Form1>();
        // No store is passed to this window's constructor.
        plain->setTitleHold(std::chrono::milliseconds(0));
        plain->show();
        plain->keywordBox->setText(QStringLiteral("SRC"));
        QVERIFY(plain->close());
        // Closing a window that has no store must write nothing into the test's settings file.
        QVERIFY(settings_->allKeys().isEmpty());
    }

    // ------------------------------------------------------ completer

    void completerOffersTheLastAddressesNewestFirst() {
        QStringList stored;
        // Twenty addresses, site0 to site19, stored newest first, so site19 is the oldest.
        for (int i = 0; i < 20; ++i) {
            stored << QStringLiteral("http://site%1.example/page.html").arg(i);
        }
        settings_->setValue(QStringLiteral("window/addresses"), stored);
        settings_->sync();
        StartForm();
        QCompleter* completer = form_->addressBox->completer();
        QVERIFY(completer);
        QCOMPARE(completer, form_->addressCompleter);

        form_->addressBox->setFocus();
        QTest::keyClicks(form_->addressBox, QStringLiteral("site1"));
        QTRY_VERIFY(completer->popup()->isVisible());
        QStringList offered;
        for (int row = 0; row < completer->completionModel()->rowCount(); ++row) {
            offered << completer->completionModel()->index(row, 0).data().toString();
        }
        QStringList expected = {QStringLiteral("http://site1.example/page.html")};
        for (int i = 10; i < 20; ++i) {
            expected << QStringLiteral("http://site%1.example/page.html").arg(i);
        }
        QCOMPARE(offered, expected);
        completer->popup()->hide();

        // A harvest puts its address first and pushes the oldest out.
        const QString page = server_->Url(kPagePath);
        form_->addressBox->setText(page);
        RunHarvest();
        // Still twenty: the new address went first and site19, the oldest, dropped out.
        QCOMPARE(form_->recentAddresses().size(), 20);
        QCOMPARE(form_->recentAddresses().first(), page);
        QVERIFY(!form_->recentAddresses().contains(stored.last()));
        form_->addressBox->clear();
        QTest::keyClicks(form_->addressBox, QStringLiteral("127.0.0.1"));
        QTRY_COMPARE(completer->completionCount(), 1);
        QCOMPARE(completer->currentCompletion(), page);
    }

    // ------------------------------------------------------ whole-page switch

    void wholePageSwitchGreysTheKeyword() {
        StartForm();
        QCheckBox* box = form_->wholePageBox;
        // The switch sits inside listFrame, takes focus by Tab, and its tooltip must mention the
        // keyword box.
        QCOMPARE(box->parentWidget(), form_->listFrame);
        QVERIFY(box->focusPolicy() & Qt::TabFocus);
        QVERIFY(box->toolTip().contains(QStringLiteral("キーワード")));
        for (QWidget* other :
             form_->listFrame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (other != box && other->isVisible()) {
                QVERIFY2(!other->geometry().intersects(box->geometry()),
                         qPrintable(other->objectName()));
            }
        }
        // The switch must fit within the frame's height, as well as not overlap any visible
        // sibling.
        QVERIFY(box->geometry().bottom() < form_->listFrame->height());

        box->setFocus();
        // Space toggles the focused check box. Whole page greys out the keyword box but keeps its
        // text.
        QTest::keyClick(box, Qt::Key_Space);
        QVERIFY(form_->wholePageMode());
        QVERIFY(!form_->keywordBox->isEnabled());
        QCOMPARE(form_->keywordBox->text(), QStringLiteral("EMBED"));
        QTest::keyClick(box, Qt::Key_Space);
        QVERIFY(!form_->wholePageMode());
        QVERIFY(form_->keywordBox->isEnabled());
    }

    void wholePageSwitchStartsFromTheDefaultMode() {
        {
            // The store sits in its own block, so it has finished with the file before the window
            // reads it.
            SettingsStore store(*settings_);
            store.SaveHarvestSettings(Unusual());  // whole page by default
            store.Sync();
        }
        StartForm();
        QVERIFY(form_->wholePageMode());
        QVERIFY(!form_->keywordBox->isEnabled());

        // Choosing the keyword as default in the settings moves the switch.
        HarvestSettings keyword = form_->harvestSettings();
        keyword.mode = ReadingMode::Keyword;
        // Changing the default mode in the settings moves the switch to match.
        form_->setHarvestSettings(keyword);
        QVERIFY(!form_->wholePageMode());
        QVERIFY(form_->keywordBox->isEnabled());
        // Other changes leave the switch as the user set it.
        form_->wholePageBox->setChecked(true);
        // With the mode unchanged, a settings change that touches only retries must leave the
        // switch where the user put it.
        keyword.retries = 1;
        form_->setHarvestSettings(keyword);
        QVERIFY(form_->wholePageMode());
    }

private:
    void StartForm() {
        // The window receives default transfer settings, no parent and the test's QSettings as its
        // store. Because it holds a raw pointer, cleanup destroys the window first.
        form_ = std::make_unique<Form1>(zamuro::TransferSettings{}, nullptr, settings_.get());
        form_->setTitleHold(std::chrono::milliseconds(0));
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    }
    SettingsDialog* OpenSettingsByKey() {
        form_->activateWindow();
        // The shortcut goes to the activated window. The dialog is then awaited the same way as
        // after a button click.
        QTest::keySequence(form_.get(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
        return WaitForDialog();
    }
    SettingsDialog* OpenSettingsByButton() {
        form_->settingsButton->click();
        return WaitForDialog();
    }
    SettingsDialog* WaitForDialog() {
        SettingsDialog* dialog = nullptr;
        // Polls up to 100 times at 20 ms intervals, about two seconds, for the dialog child. It
        // returns null if the dialog never appears or is never exposed, and callers check that
        // with QVERIFY.
        for (int i = 0; i < 100 && !(dialog = form_->findChild<SettingsDialog*>()); ++i) {
            QTest::qWait(20);
        }
        if (dialog && !QTest::qWaitForWindowExposed(dialog)) {
            return nullptr;
        }
        return dialog;
    }
    void RunHarvest() {
        QSignalSpy ended(form_.get(), &Form1::HarvestEnded);
        // The harvest is started through the button. A failed wait fails through QVERIFY, which
        // returns from this helper only.
        form_->harvestButton->click();
        QVERIFY(ended.wait(kWaitMs));
        // The page failure message, not under test here.
        for (auto* box : form_->findChildren<QMessageBox*>()) {
            box->close();
        }
    }

    // Destroyed explicitly in cleanup, after the window that fetched from it.
    std::unique_ptr<zamuro::testing::LocalServer> server_;
    std::unique_ptr<QTemporaryDir> scratch_;
    QString settingsPath_;
    std::unique_ptr<QSettings> settings_;
    std::unique_ptr<Form1> form_;
};

QTEST_MAIN(Form1SettingsTest)
#include "form1_settings_test.moc"
