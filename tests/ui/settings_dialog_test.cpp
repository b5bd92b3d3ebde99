// The settings window's own checks, and where the window stands between starts.
#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include "settings_dialog.h"
#include "window_geometry.h"

using zamuro::HarvestSettings;
using zamuro::ui::SettingsDialog;

namespace {

QLineEdit* EditOf(QSpinBox* box) {
    return box->findChild<QLineEdit*>();
}

}  // namespace

class SettingsDialogTest : public QObject {
    Q_OBJECT

private slots:
    void anEmptiedNumberIsNamedAndTheWindowStays_data() {
        QTest::addColumn<QString>("boxName");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("how");
        QTest::newRow("transfers, Enter")
            << "parallelBox" << QStringLiteral("同時に取得するファイル数") << "enter";
        QTest::newRow("retries, OK clicked")
            << "retriesBox" << QStringLiteral("再試行の回数") << "click";
        QTest::newRow("connect time-out, Tab then OK")
            << "connectTimeoutBox" << QStringLiteral("接続を待つ時間") << "tab";
        QTest::newRow("stall time-out, Enter")
            << "stallTimeoutBox" << QStringLiteral("受信が止まってから待つ時間") << "enter";
        QTest::newRow("page size, OK clicked")
            << "pageSizeBox" << QStringLiteral("ページの大きさの上限") << "click";
    }
    void anEmptiedNumberIsNamedAndTheWindowStays() {
        QFETCH(QString, boxName);
        QFETCH(QString, label);
        QFETCH(QString, how);
        SettingsDialog dialog{HarvestSettings()};
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        auto* box = dialog.findChild<QSpinBox*>(boxName);
        QVERIFY(box);
        box->setFocus();
        QTRY_VERIFY(box->hasFocus());
        EditOf(box)->selectAll();
        QTest::keyClick(EditOf(box), Qt::Key_Backspace);
        QVERIFY(!box->hasAcceptableInput());

        QPushButton* ok = dialog.buttons->button(QDialogButtonBox::Ok);
        if (how == u"enter") {
            QTest::keyClick(EditOf(box), Qt::Key_Return);
        } else if (how == u"tab") {
            QTest::keyClick(EditOf(box), Qt::Key_Tab);
            QVERIFY(!box->hasFocus());
            ok->click();
        } else {
            QTest::mouseClick(ok, Qt::LeftButton);
        }
        QMessageBox* message = nullptr;
        QTRY_VERIFY((message = dialog.findChild<QMessageBox*>("settingsProblemBox")));
        QVERIFY2(message->text().contains(QStringLiteral("「%1」").arg(label)),
                 qPrintable(message->text()));
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        message->accept();

        // Told once, the value the box shows again is taken.
        QTRY_VERIFY(!dialog.findChild<QMessageBox*>("settingsProblemBox"));
        ok->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void aNumberTypedAgainIsTaken() {
        SettingsDialog dialog{HarvestSettings()};
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        dialog.retriesBox->setFocus();
        QTRY_VERIFY(dialog.retriesBox->hasFocus());
        EditOf(dialog.retriesBox)->selectAll();
        QTest::keyClick(EditOf(dialog.retriesBox), Qt::Key_Backspace);
        QTest::keyClick(EditOf(dialog.retriesBox), Qt::Key_Tab);
        dialog.retriesBox->setFocus();
        QTRY_VERIFY(dialog.retriesBox->hasFocus());
        EditOf(dialog.retriesBox)->selectAll();
        QTest::keyClicks(EditOf(dialog.retriesBox), QStringLiteral("4"));
        QTest::keyClick(EditOf(dialog.retriesBox), Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.settings().retries, 4);
    }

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
            placed = window.geometry();
            QSettings settings(path, QSettings::IniFormat);
            zamuro::ui::SaveWindowGeometry(settings, window);
        }
        QSettings settings(path, QSettings::IniFormat);
        QWidget again;
        again.resize(120, 80);
        zamuro::ui::RestoreWindowGeometry(settings, again);
        QCOMPARE(again.geometry(), placed);
    }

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
        settings.setValue(QStringLiteral("window/geometry"), stored);
        QWidget window;
        window.setGeometry(10, 20, 120, 80);
        const QRect before = window.geometry();
        zamuro::ui::RestoreWindowGeometry(settings, window);
        QCOMPARE(window.geometry(), before);
    }
};

QTEST_MAIN(SettingsDialogTest)
#include "settings_dialog_test.moc"
