// The window program ended by the system (SIGTERM, SIGHUP) during a harvest:
// the window closes as its close button would, the harvest is cancelled, no
// temporary file is left and the files stored before stay. Driven in this
// process through the same TerminationSignals the program's main installs.
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <memory>

#include "form1.h"
#include "harvest_job.h"
#include "local_server.h"
#include "termination_signals.h"

#include <unistd.h>

using zamuro::HarvestOutcome;
using zamuro::testing::LocalServer;
using zamuro::ui::Form1;
using zamuro::ui::TerminationSignals;

class TerminationSignalsTest : public QObject {
    Q_OBJECT

private slots:
    void closesTheWindowAndLeavesNoTemporaryFile_data() {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGHUP") << SIGHUP;
    }
    void closesTheWindowAndLeavesNoTemporaryFile() {
        QFETCH(int, signalNumber);
        LocalServer server;
        server.Serve("/slow/page.html", "<embed src=\"done.gif\"><embed src=\"stuck.mid\">",
                     "text/html");
        server.Serve("/slow/done.gif", QByteArray(100, 'd'), "image/gif");
        server.Stall("/slow/stuck.mid", QByteArray(4000, 's'), 1000000);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        Form1 form;
        form.setTitleHold(std::chrono::milliseconds(0));
        QVERIFY(form.folderList->setPath(folder.path()));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        TerminationSignals terminationSignals(form);
        QVERIFY(terminationSignals.isActive());
        QSignalSpy received(&terminationSignals, &TerminationSignals::Received);
        QSignalSpy ended(&form, &Form1::HarvestEnded);

        form.addressBox->setText(server.Url(QStringLiteral("/slow/page.html")));
        form.CGet_Click();
        // The first file is stored and the stalled one is under way.
        QTRY_VERIFY_WITH_TIMEOUT(
            server.Hits("/slow/stuck.mid") == 1 && QFile::exists(folder.filePath("done.gif")),
            20000);
        QVERIFY(form.IsHarvestRunning());
        ::kill(::getpid(), signalNumber);

        QTRY_VERIFY_WITH_TIMEOUT(!form.isVisible(), 20000);
        QCOMPARE(received.count(), 1);
        QCOMPARE(received.at(0).at(0).toInt(), signalNumber);
        QCOMPARE(ended.count(), 1);
        QCOMPARE(ended.at(0).at(0).toInt(), int(HarvestOutcome::Cancelled));
        QCOMPARE(
            QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"done.gif"});
        server.Release();
    }

    // Other windows close too, so none keeps the program open.
    void closesTheOtherWindowsFirst() {
        Form1 form;
        form.setTitleHold(std::chrono::milliseconds(0));
        form.show();
        QWidget other;
        other.show();
        TerminationSignals terminationSignals(form);
        ::kill(::getpid(), SIGTERM);
        QTRY_VERIFY_WITH_TIMEOUT(!form.isVisible(), 20000);
        QVERIFY(!other.isVisible());
    }

    // One instance at a time owns the handlers; the earlier ones are back
    // when it is gone.
    void handlersLastAsLongAsTheInstance() {
        QWidget window;
        struct sigaction before = {};
        sigaction(SIGHUP, nullptr, &before);
        {
            TerminationSignals first(window);
            QVERIFY(first.isActive());
            TerminationSignals second(window);
            QVERIFY(!second.isActive());
        }
        struct sigaction current = {};
        sigaction(SIGHUP, nullptr, &current);
        QVERIFY(current.sa_handler == before.sa_handler);
    }
};

QTEST_MAIN(TerminationSignalsTest)
#include "termination_signals_test.moc"
