// The settings window's own checks, and where the window stands between starts.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <tuple>

#include "kept_settings.h"
#include "settings_dialog.h"
#include "settings_store.h"
#include "window_geometry.h"

using zamuro::HarvestSettings;
using zamuro::testing::Kept;
using zamuro::ui::SettingsDialog;

namespace {

QLineEdit* EditOf(QAbstractSpinBox* box) {
    return box->findChild<QLineEdit*>();
}

void TypeInto(QAbstractSpinBox* box, const QString& text) {
    EditOf(box)->selectAll();
    QTest::keyClicks(EditOf(box), text);
}

// Returns the index of the first tab page that contains the widget at any depth, or -1 when the
// widget sits on no page; callers pass the result straight to setCurrentIndex and to the modulo
// that picks a neighbouring page.
int TabOf(const SettingsDialog& dialog, const QWidget* widget) {
    for (int i = 0; i < dialog.tabs->count(); ++i) {
        if (dialog.tabs->widget(i)->isAncestorOf(widget)) {
            return i;
        }
    }
    return -1;
}

// Single-line and multi-line edits take text through different setters, so the cast picks the
// matching one; a widget of any other type is left as it was, without notice.
void SetText(QWidget* edit, const QString& text) {
    if (auto* line = qobject_cast<QLineEdit*>(edit)) {
        line->setText(text);
    } else if (auto* lines = qobject_cast<QPlainTextEdit*>(edit)) {
        lines->setPlainText(text);
    }
}

}  // namespace

// Each private slot runs as one test; a slot with a _data twin runs once per row that the twin
// adds, and QFETCH reads that row's columns by name.
class SettingsDialogTest : public QObject {
    Q_OBJECT

private slots:
    // Each row names a spin box by object name, the label the problem message must quote, and how
    // OK is reached: Return inside the box, Tab away and then OK, or a mouse click on OK while
    // another tab is shown.
    void anEmptiedNumberIsNamedAndTheWindowStays_data() {
        QTest::addColumn<QString>("boxName");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("how");
        QTest::newRow("transfers, Enter")
            << "parallelBox" << QStringLiteral("同時に取得するファイル数") << "enter";
        QTest::newRow("retries, OK clicked")
            << "retriesBox" << QStringLiteral("失敗したときの再試行の回数") << "click";
        QTest::newRow("connect time-out, Tab then OK")
            << "connectTimeoutBox" << QStringLiteral("接続を待つ時間") << "tab";
        QTest::newRow("stall time-out, Enter")
            << "stallTimeoutBox" << QStringLiteral("受信が止まってから待つ時間") << "enter";
        QTest::newRow("page size, OK clicked")
            << "pageSizeBox" << QStringLiteral("ページの大きさの上限") << "click";
        QTest::newRow("streams, OK clicked")
            << "streamsBox" << QStringLiteral("１つの接続で同時に取得する数") << "click";
        QTest::newRow("wait, Enter")
            << "waitBox" << QStringLiteral("同じサーバーへの要求の間隔") << "enter";
        QTest::newRow("pages followed, Tab then OK")
            << "maxPagesBox" << QStringLiteral("読むページの数の上限") << "tab";
        QTest::newRow("next pages, OK clicked")
            << "nextPagesBox" << QStringLiteral("次のページをたどる数") << "click";
    }
    // An emptied number box must stop the window from closing, name the box's label in the
    // message, bring the box's tab forward and leave the result Rejected; after the message is
    // accepted, a second OK must be taken.
    void anEmptiedNumberIsNamedAndTheWindowStays() {
        QFETCH(QString, boxName);
        QFETCH(QString, label);
        QFETCH(QString, how);
        HarvestSettings following;
        following.follow = true;  // the boxes of following links take input
        SettingsDialog dialog{following};
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        // Key clicks go to the focus widget of the active window, so the test waits until the
        // dialog is active before it moves focus.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        auto* box = dialog.findChild<QAbstractSpinBox*>(boxName);
        QVERIFY(box);
        // The box's own page is shown first, because a widget on a hidden tab page cannot take
        // focus and the focus check below would time out.
        const int tab = TabOf(dialog, box);
        dialog.tabs->setCurrentIndex(tab);
        box->setFocus();
        QTRY_VERIFY(box->hasFocus());
        // Select-all then Backspace leaves the inner edit empty; the check on hasAcceptableInput
        // confirms that the box really holds an invalid value before OK is tried.
        EditOf(box)->selectAll();
        QTest::keyClick(EditOf(box), Qt::Key_Backspace);
        QVERIFY(!box->hasAcceptableInput());

        QPushButton* ok = dialog.buttons->button(QDialogButtonBox::Ok);
        if (how == u"enter") {
            // Return is sent to the inner edit, so accepting goes through the key path instead of
            // a button click.
            QTest::keyClick(EditOf(box), Qt::Key_Return);
        } else if (how == u"tab") {
            // Moving focus out first shows that the problem is still found when OK is pressed,
            // after the box has lost focus.
            QTest::keyClick(EditOf(box), Qt::Key_Tab);
            QVERIFY(!box->hasFocus());
            ok->click();
        } else {
            // Looking at another tab meanwhile: the message brings the box's back.
            dialog.tabs->setCurrentIndex((tab + 1) % dialog.tabs->count());
            // A real mouse press and release on OK, rather than click(), in the row where another
            // page is on show.
            QTest::mouseClick(ok, Qt::LeftButton);
        }
        QMessageBox* message = nullptr;
        // The message may appear through the event loop, so QTRY_VERIFY polls until a message box
        // with this object name is a child of the dialog; the double parentheses let the
        // assignment serve as the condition.
        QTRY_VERIFY((message = dialog.findChild<QMessageBox*>("settingsProblemBox")));
        QVERIFY2(message->text().contains(QStringLiteral("「%1」").arg(label)),
                 qPrintable(message->text()));
        // The box's tab must be current again, whichever page was on show when OK was pressed.
        QCOMPARE(dialog.tabs->currentIndex(), tab);
        QVERIFY(dialog.isVisible());
        // Rejected here means only that the dialog has not been accepted yet, since it is still
        // visible.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        message->accept();

        // Told once, the value the box shows again is taken.
        QTRY_VERIFY(!dialog.findChild<QMessageBox*>("settingsProblemBox"));
        ok->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    // Empties retriesBox, tabs away, comes back and types 4, then presses Return; the result must
    // be Accepted with retries equal to 4, so an earlier empty entry does not stick once a valid
    // number is typed.
    void aNumberTypedAgainIsTaken() {
        SettingsDialog dialog{HarvestSettings()};
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // Each step looks the box up again by object name through control<QSpinBox>, so no pointer
        // is held across the key events.
        dialog.control<QSpinBox>(QStringLiteral("retriesBox"))->setFocus();
        QTRY_VERIFY(dialog.control<QSpinBox>(QStringLiteral("retriesBox"))->hasFocus());
        EditOf(dialog.control<QSpinBox>(QStringLiteral("retriesBox")))->selectAll();
        QTest::keyClick(EditOf(dialog.control<QSpinBox>(QStringLiteral("retriesBox"))),
                        Qt::Key_Backspace);
        // Tab takes focus away while the box is still empty, which is the state that the re-entry
        // below has to overwrite.
        QTest::keyClick(EditOf(dialog.control<QSpinBox>(QStringLiteral("retriesBox"))),
                        Qt::Key_Tab);
        dialog.control<QSpinBox>(QStringLiteral("retriesBox"))->setFocus();
        QTRY_VERIFY(dialog.control<QSpinBox>(QStringLiteral("retriesBox"))->hasFocus());
        // Select-all makes the 4 replace whatever the box shows after losing focus, instead of
        // being added to it.
        EditOf(dialog.control<QSpinBox>(QStringLiteral("retriesBox")))->selectAll();
        QTest::keyClicks(EditOf(dialog.control<QSpinBox>(QStringLiteral("retriesBox"))),
                         QStringLiteral("4"));
        QTest::keyClick(EditOf(dialog.control<QSpinBox>(QStringLiteral("retriesBox"))),
                        Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.settings().retries, 4);
    }

    // A wrong text names its field, brings its tab forward and keeps the
    // window open; once put right, OK takes it.
    void aWrongTextIsNamed_data() {
        // Columns: the object name of the edit, the wrong text to put in it, the label that must
        // appear in corner brackets, and one more piece of text the message must contain.
        QTest::addColumn<QString>("editName");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("alsoSaid");
        // Four rows target the same header edit, so they share one label string.
        const QString headers = QStringLiteral("追加のヘッダー");
        // The group is opened but never closed, so the pattern cannot compile.
        QTest::newRow("pattern that does not compile")
            << "followPatternEdit" << QStringLiteral("/photo/([0-9]+")
            << QStringLiteral("読むページのアドレスの条件") << QStringLiteral("正規表現");
        // The first line is well formed; only the second lacks a colon, and the message must quote
        // that line.
        QTest::newRow("header without a colon")
            << "headersEdit" << QStringLiteral("X-A: 1\nnot a header") << headers
            << QStringLiteral("「not a header」");
        QTest::newRow("header with a blank in its name")
            << "headersEdit" << QStringLiteral("X A: 1") << headers << QStringLiteral("「X A: 1」");
        QTest::newRow("header without a name")
            << "headersEdit" << QStringLiteral(": value") << headers << QStringLiteral("名前: 値");
        // Fifty-one copies of a valid header line; the expected message quotes the number 50.
        QTest::newRow("too many headers")
            << "headersEdit" << QStringLiteral("X-A: 1\n").repeated(51) << headers
            << QStringLiteral("50行");
        // A CR LF pair inside the user agent would split it into a second header line.
        QTest::newRow("user agent of two lines")
            << "userAgentEdit" << QStringLiteral("Agent/1\r\nX-Injected: 1")
            << QStringLiteral("User-Agent") << QStringLiteral("改行");
        QTest::newRow("rate in words")
            << "limitRateEdit" << QStringLiteral("fast") << QStringLiteral("転送速度の上限")
            << QStringLiteral("500K");
        // A rate of 0 is refused; the message is expected to mention the empty-field wording shown
        // in alsoSaid.
        QTest::newRow("rate of nothing")
            << "limitRateEdit" << QStringLiteral("0") << QStringLiteral("転送速度の上限")
            << QStringLiteral("空欄");
        // A fractional rate with a suffix is refused; the message is expected to suggest the whole
        // value 2M.
        QTest::newRow("rate with a fraction")
            << "limitRateEdit" << QStringLiteral("1.5M") << QStringLiteral("転送速度の上限")
            << QStringLiteral("2M");
        // {host} is accepted but {title} is not, and the message must list {page} among the names
        // it does take.
        QTest::newRow("template with an unknown field")
            << "folderTemplateEdit" << QStringLiteral("{host}/{title}")
            << QStringLiteral("保存先のサブフォルダ") << QStringLiteral("{page}");
        // Only slashes and a blank remain, with no field, and the message must mention {host}.
        QTest::newRow("template of separators only")
            << "folderTemplateEdit" << QStringLiteral("/ /")
            << QStringLiteral("保存先のサブフォルダ") << QStringLiteral("{host}");
        QTest::newRow("cookies file that is not there")
            << "cookiesFileEdit" << QStringLiteral("/nonexistent/cookies.txt")
            << QStringLiteral("クッキーのファイル") << QStringLiteral("/nonexistent/cookies.txt");
        // The system temporary folder exists but is a directory, so it must be refused as a
        // cookies file.
        QTest::newRow("cookies file that is a folder")
            << "cookiesFileEdit" << QDir::tempPath() << QStringLiteral("クッキーのファイル")
            << QDir::tempPath();
    }
    // Puts a wrong text in one field, shows another page, presses OK and expects the message to
    // name the label, include alsoSaid and end in a full-width stop; then clearing the field lets
    // OK be taken.
    void aWrongTextIsNamed() {
        QFETCH(QString, editName);
        QFETCH(QString, text);
        QFETCH(QString, label);
        QFETCH(QString, alsoSaid);
        HarvestSettings following;
        // Following is switched on so that the follow pattern edit takes input like the other
        // fields.
        following.follow = true;
        SettingsDialog dialog{following};
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QWidget* edit = dialog.findChild<QWidget*>(editName);
        QVERIFY(edit);
        // The field must carry an accessible name, which everyControlHasANameAndAnAccessibleName
        // also checks for all controls.
        QVERIFY(!edit->accessibleName().isEmpty());
        SetText(edit, text);
        const int tab = TabOf(dialog, edit);
        // The next page, wrapping to page 0 after the last, is shown so that the message has to
        // bring the field's own page back.
        dialog.tabs->setCurrentIndex((tab + 1) % dialog.tabs->count());

        dialog.buttons->button(QDialogButtonBox::Ok)->click();
        QMessageBox* message = nullptr;
        QTRY_VERIFY((message = dialog.findChild<QMessageBox*>("settingsProblemBox")));
        QVERIFY2(message->text().contains(QStringLiteral("「%1」").arg(label)),
                 qPrintable(message->text()));
        QVERIFY2(message->text().contains(alsoSaid), qPrintable(message->text()));
        // The message must end with a full-width full stop, not an ASCII one.
        QVERIFY2(message->text().endsWith(QStringLiteral("．")), qPrintable(message->text()));
        QCOMPARE(dialog.tabs->currentIndex(), tab);
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        message->accept();
        QTRY_VERIFY(!dialog.findChild<QMessageBox*>("settingsProblemBox"));

        // An empty field passes the check for every row here, so after clearing it the same OK
        // must be Accepted.
        SetText(edit, QString());
        dialog.buttons->button(QDialogButtonBox::Ok)->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    // What the window takes is kept in the settings file and shown again
    // by the next window, control by control.
    void everyControlGoesToTheFileAndComesBack() {
        // The temporary folder and everything in it are removed when scratch goes out of scope at
        // the end of the test.
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        const QString cookies = scratch.filePath(QStringLiteral("cookies.txt"));
        {
            QFile file(cookies);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("# Netscape HTTP Cookie File\n");
        }
        HarvestSettings chosen;
        {
            SettingsDialog dialog{HarvestSettings()};
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            dialog.control<QSpinBox>(QStringLiteral("streamsBox"))->setValue(7);
            dialog.control<QCheckBox>(QStringLiteral("continueBox"))->setChecked(false);
            dialog.control<QCheckBox>(QStringLiteral("serverTimesBox"))->setChecked(false);
            dialog.control<QCheckBox>(QStringLiteral("contentDispositionBox"))->setChecked(false);
            dialog.control<QCheckBox>(QStringLiteral("largestOnlyBox"))->setChecked(true);
            QVERIFY(!dialog.control<QCheckBox>(QStringLiteral("renderNoSandboxBox"))
                         ->isChecked());  // never on unless chosen
            dialog.control<QCheckBox>(QStringLiteral("renderNoSandboxBox"))->setChecked(true);
            // Each group of controls is set after its page is made current, as a user would reach
            // them.
            dialog.tabs->setCurrentIndex(1);
            dialog.control<QLineEdit>(QStringLiteral("userAgentEdit"))
                ->setText(QStringLiteral("Agent/2 (ザムロ)"));
            dialog.headersEdit->setPlainText(QStringLiteral("X-A: 1\n\n  X-B: two  \n"));
            dialog.cookiesFileEdit->setText(cookies);
            // The browser choice stays disabled until browserCookiesBox is checked.
            QVERIFY(!dialog.browserBox->isEnabled());
            dialog.browserCookiesBox->setChecked(true);
            // The browser is chosen by its item data, the value later read back through
            // currentData().
            dialog.browserBox->setCurrentIndex(
                dialog.browserBox->findData(QStringLiteral("chrome")));
            // 1.25 seconds is typed as text and must come back as 1250 milliseconds.
            TypeInto(dialog.control<zamuro::ui::SecondsBox>(QStringLiteral("waitBox")),
                     QStringLiteral("1.25"));
            dialog.control<QCheckBox>(QStringLiteral("randomWaitBox"))->setChecked(true);
            dialog.limitRateEdit->setText(QStringLiteral("500k"));
            dialog.tabs->setCurrentIndex(2);
            QVERIFY(!dialog.control<QSpinBox>(QStringLiteral("maxPagesBox"))->isEnabled());
            dialog.control<QCheckBox>(QStringLiteral("followBox"))->setChecked(true);
            QVERIFY(dialog.control<QSpinBox>(QStringLiteral("maxPagesBox"))->isEnabled());
            dialog.control<QCheckBox>(QStringLiteral("followOtherSitesBox"))->setChecked(true);
            dialog.control<QLineEdit>(QStringLiteral("followPatternEdit"))
                ->setText(QStringLiteral("/photo/\\d+"));
            dialog.control<QSpinBox>(QStringLiteral("maxPagesBox"))->setValue(9);
            dialog.control<QSpinBox>(QStringLiteral("nextPagesBox"))->setValue(4);
            dialog.control<QCheckBox>(QStringLiteral("ignoreRobotsBox"))->setChecked(true);
            dialog.tabs->setCurrentIndex(3);
            dialog.control<QCheckBox>(QStringLiteral("archiveBox"))->setChecked(true);
            dialog.control<QLineEdit>(QStringLiteral("folderTemplateEdit"))
                ->setText(QStringLiteral(" {host}/{page} "));
            dialog.buttons->button(QDialogButtonBox::Ok)->click();
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            chosen = dialog.settings();
        }
        QCOMPARE(chosen.streamsPerConnection, 7);
        QVERIFY(!chosen.continuePartials);
        QVERIFY(!chosen.serverTimes);
        QVERIFY(!chosen.contentDisposition);
        QVERIFY(chosen.largestOnly);
        QVERIFY(chosen.renderNoSandbox);
        QCOMPARE(chosen.transfer.userAgent, QStringLiteral("Agent/2 (ザムロ)"));
        QCOMPARE(chosen.transfer.headers,
                 (QStringList{QStringLiteral("X-A: 1"), QStringLiteral("X-B: two")}));
        QCOMPARE(chosen.transfer.cookiesFile, cookies);
        QCOMPARE(chosen.transfer.cookiesFromBrowser, QStringLiteral("chrome"));
        QCOMPARE(chosen.transfer.wait, std::chrono::milliseconds(1250));
        QVERIFY(chosen.transfer.randomWait);
        QCOMPARE(chosen.transfer.limitRate, qint64(500) << 10);
        QVERIFY(chosen.follow);
        QVERIFY(chosen.followOtherSites);
        QCOMPARE(chosen.followPattern, QStringLiteral("/photo/\\d+"));
        QCOMPARE(chosen.maxPages, 9);
        QCOMPARE(chosen.nextPages, 4);
        QVERIFY(chosen.ignoreRobots);
        QVERIFY(chosen.useArchive);
        QCOMPARE(chosen.folderTemplate, QStringLiteral("{host}/{page}"));

        // The inner scope destroys this QSettings before a second one reads the same path, so the
        // saved values are written to the file by then.
        const QString path = scratch.filePath(QStringLiteral("zamuro.conf"));
        {
            QSettings file(path, QSettings::IniFormat);
            zamuro::SettingsStore(file).SaveHarvestSettings(chosen);
        }
        QSettings file(path, QSettings::IniFormat);
        // The second window is filled from loaded settings without being shown; the checks below
        // read its controls directly.
        SettingsDialog again{zamuro::SettingsStore(file).LoadHarvestSettings()};
        QCOMPARE(again.control<QSpinBox>(QStringLiteral("streamsBox"))->value(), 7);
        QVERIFY(!again.control<QCheckBox>(QStringLiteral("continueBox"))->isChecked());
        QVERIFY(!again.control<QCheckBox>(QStringLiteral("serverTimesBox"))->isChecked());
        QVERIFY(!again.control<QCheckBox>(QStringLiteral("contentDispositionBox"))->isChecked());
        QVERIFY(again.control<QCheckBox>(QStringLiteral("largestOnlyBox"))->isChecked());
        QVERIFY(again.control<QCheckBox>(QStringLiteral("renderNoSandboxBox"))->isChecked());
        QCOMPARE(again.control<QLineEdit>(QStringLiteral("userAgentEdit"))->text(),
                 QStringLiteral("Agent/2 (ザムロ)"));
        // The two stored headers come back one per line, with no blank line and no padding.
        QCOMPARE(again.headersEdit->toPlainText(), QStringLiteral("X-A: 1\nX-B: two"));
        QCOMPARE(again.cookiesFileEdit->text(), cookies);
        QVERIFY(again.browserCookiesBox->isChecked());
        QCOMPARE(again.browserBox->currentData().toString(), QStringLiteral("chrome"));
        QCOMPARE(again.control<zamuro::ui::SecondsBox>(QStringLiteral("waitBox"))->cleanText(),
                 QStringLiteral("1.25"));
        QVERIFY(again.control<QCheckBox>(QStringLiteral("randomWaitBox"))->isChecked());
        QCOMPARE(again.limitRateEdit->text(), QStringLiteral("500K"));
        QVERIFY(again.control<QCheckBox>(QStringLiteral("followBox"))->isChecked());
        QVERIFY(again.control<QSpinBox>(QStringLiteral("maxPagesBox"))->isEnabled());
        QVERIFY(again.control<QCheckBox>(QStringLiteral("followOtherSitesBox"))->isChecked());
        QCOMPARE(again.control<QLineEdit>(QStringLiteral("followPatternEdit"))->text(),
                 QStringLiteral("/photo/\\d+"));
        QCOMPARE(again.control<QSpinBox>(QStringLiteral("maxPagesBox"))->value(), 9);
        QCOMPARE(again.control<QSpinBox>(QStringLiteral("nextPagesBox"))->value(), 4);
        QVERIFY(again.control<QCheckBox>(QStringLiteral("ignoreRobotsBox"))->isChecked());
        QVERIFY(again.control<QCheckBox>(QStringLiteral("archiveBox"))->isChecked());
        QCOMPARE(again.control<QLineEdit>(QStringLiteral("folderTemplateEdit"))->text(),
                 QStringLiteral("{host}/{page}"));
        // Shown, then accepted unchanged, the reloaded window must give settings equal to the
        // first window's under Kept's comparison.
        again.show();
        again.buttons->button(QDialogButtonBox::Ok)->click();
        QCOMPARE(again.result(), int(QDialog::Accepted));
        QVERIFY(Kept(again.settings()) == Kept(chosen));
    }

    // 「ログイン情報を消去」 empties the login window's jar; a profile the
    // settings file names stays with its browser.
    void clearingTheLoginEmptiesTheJar() {
        QTemporaryDir scratch;
        // The jar file is a separate file from the cookies file that the settings name.
        const QString jar = scratch.filePath(QStringLiteral("cookies.txt"));
        QFile file(jar);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A single tab-separated cookie line, so the jar is not empty before clearing.
        file.write("127.0.0.1\tFALSE\t/\tFALSE\t0\tsession\tsecret\n");
        file.close();
        HarvestSettings stored;
        // A browser value with a profile path after the colon, which must survive the clearing.
        stored.transfer.cookiesFromBrowser = QStringLiteral("firefox:/home/u/.mozilla/p");
        SettingsDialog dialog{stored};
        // The dialog is told which file is the login window's jar; the clear button below works on
        // that file.
        dialog.setCookieJar(jar);
        dialog.show();
        // The browser choice is enabled because the stored settings already name a browser.
        QVERIFY(dialog.browserBox->isEnabled());
        dialog.clearLoginButton->click();
        // Clearing removes the jar file outright instead of only emptying it.
        QVERIFY(!QFile::exists(jar));
        dialog.buttons->button(QDialogButtonBox::Ok)->click();
        QCOMPARE(dialog.settings().transfer.cookiesFromBrowser,
                 QStringLiteral("firefox:/home/u/.mozilla/p"));
    }

    // Every control can be told apart by a screen reader.
    void everyControlHasANameAndAnAccessibleName() {
        // findChildren searches at all depths, so the dialog need not be shown for every control
        // to be found.
        SettingsDialog dialog{HarvestSettings()};
        const QList<QWidget*> controls = dialog.findChildren<QWidget*>();
        int seen = 0;
        for (QWidget* each : controls) {
            // Line edits that belong to a spin box or a combo box are their internal editors, so
            // only free-standing line edits count as controls.
            const bool control =
                qobject_cast<QAbstractButton*>(each) || qobject_cast<QAbstractSpinBox*>(each) ||
                qobject_cast<QComboBox*>(each) || qobject_cast<QPlainTextEdit*>(each) ||
                (qobject_cast<QLineEdit*>(each) &&
                 !qobject_cast<QAbstractSpinBox*>(each->parentWidget()) &&
                 !qobject_cast<QComboBox*>(each->parentWidget()));
            // The dialog's own buttons, the tab bar's buttons and widgets whose names start with
            // qt_ are skipped.
            if (!control || each->parentWidget() == dialog.buttons ||
                qobject_cast<QTabBar*>(each->parentWidget()) ||
                each->objectName().startsWith(u"qt_")) {
                continue;
            }
            ++seen;
            // With the object name empty, the class name is the only way to tell which widget
            // failed.
            QVERIFY2(!each->objectName().isEmpty(), qPrintable(each->metaObject()->className()));
            QVERIFY2(!each->accessibleName().isEmpty(), qPrintable(each->objectName()));
        }
        // At least 30 controls must have been checked, so the loop cannot pass by finding nothing.
        QVERIFY(seen >= 30);
    }

    // Saves a shown window's geometry to an INI file and restores it into a new window of another
    // size; the restored geometry must equal what was recorded.
    void theWindowStandsWhereItWasLeft() {
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        const QString path = scratch.filePath(QStringLiteral("zamuro.conf"));
        QRect placed;
        {
            QWidget window;
            window.setGeometry(40, 50, 300, 200);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            // The geometry is read after showing, so the recorded rectangle is the one the
            // platform actually gave the window.
            placed = window.geometry();
            QSettings settings(path, QSettings::IniFormat);
            zamuro::ui::SaveWindowGeometry(settings, window);
        }
        QSettings settings(path, QSettings::IniFormat);
        QWidget again;
        // A different size beforehand makes the comparison show that the restore really moved and
        // resized the window.
        again.resize(120, 80);
        zamuro::ui::RestoreWindowGeometry(settings, again);
        QCOMPARE(again.geometry(), placed);
    }

    // Three values that are not a usable saved geometry: a string, an empty byte array and four
    // arbitrary bytes.
    void aDamagedStoredPlaceIsIgnored_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("text") << QVariant(QStringLiteral("not bytes"));
        QTest::newRow("empty bytes") << QVariant(QByteArray());
        QTest::newRow("foreign bytes") << QVariant(QByteArray("\x01\x02\x00\xff", 4));
    }
    void aDamagedStoredPlaceIsIgnored() {
        QFETCH(QVariant, stored);
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        QSettings settings(scratch.filePath(QStringLiteral("zamuro.conf")), QSettings::IniFormat);
        // The value is written straight under the key that the restore is expected to read.
        settings.setValue(QStringLiteral("window/geometry"), stored);
        QWidget window;
        window.setGeometry(10, 20, 120, 80);
        const QRect before = window.geometry();
        zamuro::ui::RestoreWindowGeometry(settings, window);
        // A damaged value must leave the window exactly where it was set before the restore.
        QCOMPARE(window.geometry(), before);
    }
};

// QTEST_MAIN supplies main() with a QApplication; the .moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(SettingsDialogTest)
#include "settings_dialog_test.moc"
