// The title window at start-up and the about window, on the offscreen platform.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

#include "form1.h"
#include "form2.h"
#include "form3.h"

using namespace std::chrono_literals;
using zamuro::ui::Form1;
using zamuro::ui::Form2;
using zamuro::ui::Form3;

namespace {

// Searches only top-level widgets, by object name, and returns the first match or nullptr.
QWidget* TopLevel(const QString& objectName) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == objectName) {
            return w;
        }
    }
    return nullptr;
}

// Runs `during` once the about window is open (Command2_Click returns only
// after it has closed), then reports whether it closed.
bool WithAboutOpen(Form1* form, const std::function<void(Form3*)>& during) {
    bool ran = false;
    // A zero-delay timer runs once the click below enters the about window's modal loop; if no
    // Form3 is found then, ran stays false and the callback does nothing.
    QTimer::singleShot(0, form, [&] {
        auto* about = qobject_cast<Form3*>(TopLevel(QStringLiteral("Form3")));
        if (about == nullptr) {
            return;
        }
        ran = true;
        during(about);
        // Make sure the modal loop ends even when the check itself failed.
        if (TopLevel(QStringLiteral("Form3")) != nullptr) {
            // Closing is queued on a second zero timer so that it happens after the callback has
            // returned.
            QTimer::singleShot(0, about, [about] { about->close(); });
        }
    });
    // The click returns only after the about window has closed, so ran is settled by the next
    // line.
    QTest::mouseClick(form->aboutButton, Qt::LeftButton);
    return ran;
}

}  // namespace

class StartupAboutTest : public QObject {
    Q_OBJECT

private slots:
    // With a one-second hold, show() must first put up a frameless title window alone, ignore
    // input during the hold, then show the main window and destroy the title window.
    void titleHoldsAloneThenMainWindowShows() {
        constexpr auto kHold = 1000ms;  // wide, so the check below surely runs inside it
        Form1 form;
        form.setTitleHold(kHold);

        bool titleVisible = false;
        bool mainVisible = true;
        QSize titleSize;
        QSize pictureSize;
        bool frameless = false;
        // This timer fires 100 ms in, while form.show() is still inside the hold, so it can see
        // the title window on screen.
        QTimer::singleShot(100, [&] {
            QWidget* title = TopLevel(QStringLiteral("Form2"));
            if (title == nullptr) {
                return;
            }
            titleVisible = title->isVisible();
            mainVisible = form.isVisible();
            titleSize = title->size();
            frameless = title->windowFlags().testFlag(Qt::FramelessWindowHint);
            // The size recorded is that of the label's pixmap, not of the label widget.
            if (auto* picture = title->findChild<QLabel*>(QStringLiteral("Picture1"))) {
                pictureSize = picture->pixmap().size();
            }
            // Input during the hold ends nothing and reaches no window.
            QTest::keyClick(title, Qt::Key_Escape);
            QTest::mouseClick(title, Qt::LeftButton);
            QTest::keyClicks(form.addressBox, QStringLiteral("typed"));
        });

        QElapsedTimer clock;
        clock.start();
        form.show();
        // The time spent in show() shows that the hold happens inside that call.
        const qint64 held = clock.elapsed();

        QVERIFY(titleVisible);
        QVERIFY(!mainVisible);
        // The window is 399 by 392 while the picture it shows is 400 by 393.
        QCOMPARE(titleSize, QSize(399, 392));
        QCOMPARE(pictureSize, QSize(400, 393));
        QVERIFY(frameless);
        QVERIFY2(held > kHold.count(), qPrintable(QString::number(held)));
        QVERIFY(form.isVisible());
        QVERIFY(form.addressBox->text().isEmpty());
        // Released: no title window object remains.
        QCOMPARE(TopLevel(QStringLiteral("Form2")), nullptr);
    }

    // After a hide and a second show, no title window may appear; the zero-delay timer looks for
    // one while processEvents runs.
    void titleShowsOnlyOnce() {
        Form1 form;
        form.setTitleHold(0ms);
        form.show();
        form.hide();
        bool titleAgain = false;
        QTimer::singleShot(0, [&] { titleAgain = TopLevel(QStringLiteral("Form2")) != nullptr; });
        form.show();
        QCoreApplication::processEvents();
        QVERIFY(!titleAgain);
    }

    // The hold given to the constructor is returned by hold(); with no argument it is 8000 ms.
    void titleWindowLayout() {
        Form2 title(0ms);
        QCOMPARE(title.hold(), 0ms);
        QCOMPARE(Form2(5s).hold(), 5s);
        QCOMPARE(Form2().hold(), 8000ms);
        QCOMPARE(title.Picture1->geometry(), QRect(0, 0, 401, 393));
        QCOMPARE(title.palette().color(QPalette::Window), QColor(0, 0, 0));
        // The label is the window's only direct child and its only widget at any depth.
        QCOMPARE(title.children().count(title.Picture1), 1);
        QCOMPARE(title.findChildren<QWidget*>().size(), 1);
    }

    void aboutOpensModalOverMainWindow() {
        Form1 form;
        form.setTitleHold(0ms);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        QString title;
        QWidget* owner = nullptr;
        QString modal;
        QString focus;
        QString text;
        const bool ran = WithAboutOpen(&form, [&](Form3* about) {
            title = about->windowTitle();
            owner = about->parentWidget();
            // The object name of the active modal widget is recorded to show that the about window
            // is the modal one.
            if (QWidget* w = QApplication::activeModalWidget()) {
                modal = w->objectName();
            }
            if (QWidget* w = about->focusWidget()) {
                focus = w->objectName();
            }
            text = about->Text1->toPlainText();
            // The window's own button closes it, so WithAboutOpen finds no Form3 left and queues
            // no close.
            QTest::mouseClick(about->Command1, Qt::LeftButton);
        });
        QVERIFY(ran);
        QCOMPARE(title, QStringLiteral("◆◆◆作品情報◆◆◆"));
        QCOMPARE(owner, &form);
        QCOMPARE(modal, QStringLiteral("Form3"));
        QCOMPARE(focus, QStringLiteral("Text1"));
        // The shipped text uses CR LF; the editor's text is compared with LF endings.
        QCOMPARE(text, Form3::AboutText().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        // Closed by its button, and gone.
        QCOMPARE(TopLevel(QStringLiteral("Form3")), nullptr);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }

    // Escape is sent to the editor and to the window and must close neither; Return must add
    // exactly one line to the text instead of closing.
    void aboutClosesByCloseBoxButNotByEscape() {
        Form1 form;
        form.setTitleHold(0ms);
        form.show();
        bool openAfterEscape = false;
        bool openAfterEnter = false;
        int linesAdded = 0;
        const bool ran = WithAboutOpen(&form, [&](Form3* about) {
            QTest::keyClick(about->Text1, Qt::Key_Escape);
            QTest::keyClick(about, Qt::Key_Escape);
            openAfterEscape = about->isVisible();
            const int before = about->Text1->blockCount();
            QTest::keyClick(about->Text1, Qt::Key_Return);
            linesAdded = about->Text1->blockCount() - before;
            openAfterEnter = about->isVisible();
            about->close();  // what the frame's close box does
        });
        QVERIFY(ran);
        QVERIFY(openAfterEscape);
        QVERIFY(openAfterEnter);
        QCOMPARE(linesAdded, 1);
        QCOMPARE(TopLevel(QStringLiteral("Form3")), nullptr);
    }

    // Typing into the text and then reopening must show the shipped text again, without the typed
    // word.
    void aboutTextIsFreshAtEveryOpening() {
        Form1 form;
        form.setTitleHold(0ms);
        form.show();
        QString edited;
        QVERIFY(WithAboutOpen(&form, [&](Form3* about) {
            QTest::keyClicks(about->Text1, QStringLiteral("scribble"));
            edited = about->Text1->toPlainText();
            QTest::mouseClick(about->Command1, Qt::LeftButton);
        }));
        QVERIFY(edited.contains(QStringLiteral("scribble")));
        QString reopened;
        QVERIFY(WithAboutOpen(&form, [&](Form3* about) {
            reopened = about->Text1->toPlainText();
            QTest::mouseClick(about->Command1, Qt::LeftButton);
        }));
        QVERIFY(!reopened.contains(QStringLiteral("scribble")));
        QCOMPARE(reopened,
                 Form3::AboutText().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    }

    void aboutLayoutStaysOnResize() {
        Form3 about;
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        // Initial size, background colour, icon and scroll-bar, wrap and button settings are fixed
        // values checked before any resize.
        QCOMPARE(about.size(), QSize(605, 434));
        QCOMPARE(about.palette().color(QPalette::Window), QColor(64, 64, 64));
        QVERIFY(!about.windowIcon().isNull());
        QCOMPARE(about.Text1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(about.Text1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(about.Text1->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QVERIFY(!about.Text1->isReadOnly());
        QCOMPARE(about.Command1->text(), QStringLiteral("閉じる"));
        QVERIFY(!about.Command1->isDefault());
        QVERIFY(!about.Command1->autoDefault());
        about.activateWindow();
        about.Text1->setFocus();
        // Tab moves focus from the editor to the button instead of being typed into the text.
        QTest::keyClick(about.Text1, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), about.Command1);
        // The editor and the button keep the same geometry whether the window grows or shrinks.
        for (const QSize size : {QSize(900, 700), QSize(300, 200)}) {
            about.resize(size);
            QCoreApplication::processEvents();
            QCOMPARE(about.Text1->geometry(), QRect(8, 8, 585, 385));
            QCOMPARE(about.Command1->geometry(), QRect(488, 400, 105, 25));
        }
    }

    void aboutTextAsShipped() {
        const QString text = Form3::AboutText();
        QVERIFY(text.endsWith(QStringLiteral("\r\n")));
        // chopped(2) drops the final CR LF before splitting, so the 106 lines include the empty
        // first line and no empty last one.
        const QStringList lines = text.chopped(2).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 106);
        QVERIFY(lines.first().isEmpty());
        for (const QString& line : lines) {
            // No line keeps a lone CR or LF, so every break in the text is a full CR LF pair.
            QVERIFY(!line.contains(u'\r') && !line.contains(u'\n'));
        }
        // What it says of the tool must hold: the harvest button and keyword frame
        // by their captions, and every extension the scanner takes.
        for (const char* word :
             {"ザムロ！", "ザムロリスト", ".JPG", ".JPEG", ".PNG", ".SWF", ".MID", ".RMI", ".JAR",
              ".CLASS", ".AVI", ".AU", ".WAV", ".TXT", ".GIF"}) {
            // A failed check prints the missing word.
            QVERIFY2(text.contains(QString::fromUtf8(word)), word);
        }
    }
};

// As in the other test file, QTEST_MAIN supplies main() and the .moc include serves the Q_OBJECT
// class in this .cpp.
QTEST_MAIN(StartupAboutTest)
#include "startup_about_test.moc"
