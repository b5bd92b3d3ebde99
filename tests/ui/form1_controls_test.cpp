// The main window's controls and its small handlers, on the offscreen platform.
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "byte_size.h"
#include "form1.h"
#include "form1_view.h"
#include "settings_dialog.h"

using zamuro::ui::ControlPlace;
using zamuro::ui::DirList;
using zamuro::ui::Form1;
using zamuro::ui::Form1Places;
using zamuro::ui::PictureButton;

namespace {

// Converts a design-sheet measure in twips to pixels at fifteen twips per pixel, truncating any
// remainder. For example, Px(9720) is 648, the window width checked in window(). Px(5805) +
// Px(375) is 387 + 25 = 412, the window height, so the status line sits flush at the bottom.
constexpr int Px(int twips) {
    return twips / 15;
}

// Exact RGB values that colours() compares with grabbed pixels and palette entries, so any change
// to the form's colours has to be repeated here.
const QColor kBlack(0, 0, 0);
const QColor kOrange(255, 128, 0);
const QColor kApricot(255, 224, 192);

// Scans the list linearly and returns the first item whose EntryPath equals path as a plain
// string, or nullptr when none does. Callers therefore pass paths in the same cleaned form the
// list stores.
QListWidgetItem* DirEntry(DirList* dir, const QString& path) {
    for (int i = 0; i < dir->count(); ++i) {
        if (DirList::EntryPath(dir->item(i)) == path) {
            return dir->item(i);
        }
    }
    return nullptr;
}

// What a user's double-click delivers: a click, then the double-click and
// its release (QTest::mouseDClick alone sends only the double-click event).
void DoubleClick(QWidget* widget, QPoint pos = {}) {
    // A null point, including an explicit (0, 0), means the widget's centre.
    if (pos.isNull()) {
        pos = widget->rect().center();
    }
    // The click comes first so the widget sees a press and release before the double-click, the
    // same sequence a user's hands produce.
    QTest::mouseClick(widget, Qt::LeftButton, {}, pos);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, pos);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, pos);
}

// Opening write-only creates an empty file, or empties an existing one. A failed QVERIFY records
// the failure but returns only from this helper, so the calling test goes on.
void Touch(const QString& path) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

}  // namespace

// Every slot, and every data row of a data-driven slot, runs against a fresh Form1 made in init
// and destroyed in cleanup. No state carries over between rows.
class Form1ControlsTest : public QObject {
    Q_OBJECT

private slots:
    // The title hold is set before show(). Waiting for exposure makes geometry, grabs and focus
    // checks meaningful on the offscreen platform.
    void init() {
        form_ = std::make_unique<Form1>();
        form_->setTitleHold(std::chrono::milliseconds(0));
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    }
    // Deleting the form also deletes any dialog or message box parented to it during the test.
    void cleanup() { form_.reset(); }

    // Each row's name is both its tag and the object name looked up. kind is checked with
    // inherits(), so a subclass of the named class also passes.
    void placement_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        auto row = [](const char* name, const char* kind, const QString& text) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(kind) << text;
        };
        row("TURL", "QLineEdit", "");
        row("Drive", "QComboBox", "");
        row("File", "QListWidget", "");
        row("Dir", "QListWidget", "");
        row("CGet", "QPushButton", "ザムロ！");
        row("CAbort", "QPushButton", "中止");
        row("CClose", "QPushButton", "終了");
        row("Frame1", "QGroupBox", "ザムロリスト");
        row("Command2", "QPushButton", "作品情報");
        row("Text1", "QLineEdit", "EMBED");
        row("Text2", "QPlainTextEdit", "");
        row("Command1", "QPushButton", "ザムロＵＲＬのソース解析ボタン");
        row("Image1", "QLabel", "");
        row("Label2", "QLabel", "ザムロＵＲＬ");
        row("Label4", "QLabel", "ファイルの格納指定");
        row("Label1", "QLabel", "EMBED");
        row("Label3", "QLabel", "BGSOUND");
        row("Label5", "QLabel", "SRC");
        row("Label6", "QLabel", "VALUE");
        row("Label7", "QLabel", "APPLET");
    }
    // The branches are tried in order, and the first matching kind supplies the visible text.
    // Widgets that match none, such as the list widgets and the combo box, leave shown empty,
    // which is why their rows expect "".
    void placement() {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QString, text);
        auto* widget = form_->findChild<QWidget*>(name);
        QVERIFY(widget);
        // On failure, the message names the class actually found.
        QVERIFY2(widget->inherits(kind.toLatin1()), qPrintable(widget->metaObject()->className()));
        QString shown;
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            shown = button->text();
        } else if (auto* line = qobject_cast<QLineEdit*>(widget)) {
            shown = line->text();
        } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
            shown = plain->toPlainText();
        } else if (auto* box = qobject_cast<QGroupBox*>(widget)) {
            shown = box->title();
        } else if (auto* label = qobject_cast<QLabel*>(widget)) {
            shown = label->text();
        }
        QCOMPARE(shown, text);
    }

    // Every control of the design sheet's table stands where the table says,
    // inside its parent, overlapping none of its siblings, and the tab
    // order follows the table.
    void layoutTable() {
        // The client's minimum size is the room that free-standing controls must fit in, so they
        // stay on the window at its smallest.
        const QWidget* client = form_->centralWidget();
        QList<const ControlPlace*> byTab;
        for (const ControlPlace& place : Form1Places()) {
            auto* widget = form_->findChild<QWidget*>(QString(place.name));
            QVERIFY2(widget, place.name.data());
            // Frame controls must be children of Frame1; all others must be children of the widget
            // named client.
            QCOMPARE(widget->parentWidget()->objectName(),
                     place.inFrame ? QStringLiteral("Frame1") : QStringLiteral("client"));
            const QRect& r = place.twips;
            // The table's twips become pixels here, so a place at 1200 twips across lands at x 80.
            QCOMPARE(widget->pos(), QPoint(Px(r.x()), Px(r.y())));
            // Auto-sized places must take their size hint and take no focus. Every other place
            // takes the table's width and height, converted the same way.
            if (place.autoSized()) {
                QCOMPARE(widget->size(), widget->sizeHint());
                QCOMPARE(widget->focusPolicy(), Qt::NoFocus);
            } else {
                QCOMPARE(widget->size(), QSize(Px(r.width()), Px(r.height())));
            }
            // Inside the frame, or inside the smallest the window goes.
            const QRect room = place.inFrame ? QRect(QPoint(), widget->parentWidget()->size())
                                             : QRect(QPoint(), client->minimumSize());
            QVERIFY2(room.contains(widget->geometry()), place.name.data());
            // A tab value of 0 keeps a place out of the tab order; positive values are gathered
            // for the order check.
            if (place.tab > 0) {
                byTab.append(&place);
            }
        }
        // Checks every pair of direct children in both containers. QRect's right edge is left +
        // width − 1, so two widgets that merely touch do not count as overlapping.
        for (QWidget* parent : {form_->centralWidget(), form_->findChild<QWidget*>("Frame1")}) {
            const QList<QWidget*> siblings =
                parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
            for (qsizetype i = 0; i < siblings.size(); ++i) {
                for (qsizetype j = i + 1; j < siblings.size(); ++j) {
                    QVERIFY2(
                        !siblings[i]->geometry().intersects(siblings[j]->geometry()),
                        qPrintable(siblings[i]->objectName() + u' ' + siblings[j]->objectName()));
                }
            }
        }
        // After sorting, the tab numbers must run 1, 2, 3 … with no gap or repeat, or the QCOMPARE
        // below fails.
        std::sort(byTab.begin(), byTab.end(),
                  [](const ControlPlace* a, const ControlPlace* b) { return a->tab < b->tab; });
        QStringList tableOrder;
        for (qsizetype i = 0; i < byTab.size(); ++i) {
            QCOMPARE(byTab[i]->tab, int(i + 1));  // each place once, none skipped
            tableOrder << QString(byTab[i]->name);
        }
        QStringList chain;
        // The focus chain is circular. The walk starts at the first tabbed control and stops when
        // it comes back to that name, keeping only widgets that Tab can actually reach. The form
        // itself is left out.
        QWidget* widget = form_->findChild<QWidget*>(tableOrder.value(0));
        QVERIFY(widget);
        do {
            if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisibleTo(form_.get()) &&
                widget->isEnabled() && widget != form_.get()) {
                chain << widget->objectName();
            }
            widget = widget->nextInFocusChain();
        } while (widget->objectName() != tableOrder.value(0));
        // The whole reachable chain must equal the table's order, so a tab-focusable control
        // missing from the table also fails.
        QCOMPARE(chain, tableOrder);
    }

    // The preset labels stand in one row, left to right, without overlapping.
    void presetLabelsInOneRow() {
        // The five keyword presets, in the order they should appear left to right.
        const QList<QLabel*> row = {form_->embedPreset, form_->bgsoundPreset, form_->srcPreset,
                                    form_->valuePreset, form_->appletPreset};
        for (qsizetype i = 1; i < row.size(); ++i) {
            QCOMPARE(row[i]->y(), row[0]->y());
            // Because right() is inclusive, this requires each label to start at or after the
            // pixel after the previous one ends. Touching is allowed, overlapping is not.
            QVERIFY2(row[i - 1]->geometry().right() < row[i]->x(),
                     qPrintable(row[i]->objectName()));
        }
        // The last label must also end inside the frame's width.
        QVERIFY(row.last()->geometry().right() < form_->listFrame->width());
    }

    // The window is checked at its design size, 648 by 412, and centred on the available screen.
    // One pixel of slack covers halving an odd difference.
    void window() {
        QCOMPARE(form_->windowTitle(), QStringLiteral("ZAMURO  Ver2.01"));
        QVERIFY(!form_->windowIcon().isNull());
        QCOMPARE(form_->size(), QSize(648, 412));
        const QRect screen = form_->screen()->availableGeometry();
        QVERIFY(qAbs(form_->geometry().center().x() - screen.center().x()) <= 1);
        QVERIFY(qAbs(form_->geometry().center().y() - screen.center().y()) <= 1);
        QCOMPARE(form_->iconPicture->pixmap().size(), QSize(32, 32));
        QCOMPARE(form_->addressBox->text(), QString());
        // int's maximum means no length limit; QLineEdit's own default is 32767.
        QCOMPARE(form_->addressBox->maxLength(), std::numeric_limits<int>::max());
        QCOMPARE(form_->keywordBox->maxLength(), std::numeric_limits<int>::max());
        // Any of three reports of focus is accepted, since on the offscreen platform the window
        // may not be active.
        QVERIFY(form_->addressBox->hasFocus() || QApplication::focusWidget() == form_->addressBox ||
                form_->focusWidget() == form_->addressBox);
        // The progress bar is hidden while no harvest runs.
        QVERIFY(!form_->progressBar->isVisible());
    }

    // The status line is the main window's own status bar, spanning the full width at y 387 with
    // height 25.
    void statusBar() {
        QCOMPARE(form_->statusBar(), form_->statusLine);
        QCOMPARE(form_->statusLine->geometry(), QRect(0, Px(5805), Px(9720), Px(375)));
        const QString text = form_->statusLine->currentMessage();
        // The initial message is 102 characters long; only its tail is spelled out here.
        QCOMPARE(text.size(), 102);
        QVERIFY(text.endsWith(
            QStringLiteral("◆.JPG.PNG.SWF.MID.RMI.JPEG.JAR.CLASS.AU.TEXT.AVI.WAV.GIFに対応")));
        const QFont font = form_->statusLine->font();
        QCOMPARE(font.families().value(0), QStringLiteral("ＭＳ Ｐ明朝"));
        // The expected font is given as a family and point size with no styling. The QFontInfo
        // check below then depends on a Mincho face being installed where the test runs.
        QCOMPARE(font.pointSizeF(), 8.25);
        QCOMPARE(font.weight(), QFont::Normal);
        QVERIFY(!font.bold() && !font.italic() && !font.underline() && !font.strikeOut());
        // Without the Windows face, an installed Mincho face is what shows.
        const QString shown = QFontInfo(font).family();
        QVERIFY2(shown.contains(QStringLiteral("Mincho")) || shown.contains(QStringLiteral("明朝")),
                 qPrintable(shown));
    }

    // The grab is in form coordinates, so at() maps each widget-local point into the form before
    // reading the pixel.
    void colours() {
        const QImage image = form_->grab().toImage();
        auto at = [&](QWidget* widget, QPoint local) {
            return image.pixelColor(widget->mapTo(form_.get(), local));
        };
        QCOMPARE(at(form_->centralWidget(), {4, 4}), kBlack);
        // The point at (10, 70) inside the frame falls in the gap between the preset labels and
        // the image, where the frame's black shows.
        QCOMPARE(at(form_->listFrame, {10, 70}), kBlack);  // between the labels and the image
        QCOMPARE(at(form_->embedPreset, {1, 1}), kApricot);
        QCOMPARE(form_->addressCaption->palette().color(QPalette::WindowText), kOrange);
        QCOMPARE(form_->folderCaption->palette().color(QPalette::WindowText), kOrange);
        QCOMPARE(form_->listFrame->captionColor(), kOrange);
        // The about button alone is white.
        QCOMPARE(form_->aboutButton->backgroundColor(), QColor(255, 255, 255));
        // The caption colour stays in the frame: the keyword box keeps its own.
        QCOMPARE(form_->keywordBox->palette().color(QPalette::Text),
                 QApplication::palette(form_->keywordBox).color(QPalette::Text));
    }

    // Every descendant is checked, including internal children such as viewports and scroll bars.
    // Any widget not named here must have no tool tip at all.
    void toolTipsAndPointer() {
        const QString preset = QStringLiteral("ダブルクリック");
        for (QWidget* widget : form_->findChildren<QWidget*>()) {
            const QString name = widget->objectName();
            QString expected;
            if (name == u"Text1") {
                expected = QStringLiteral("ここが空欄だと何も取得できません");
            } else if (name == u"Label1" || name == u"Label3" || name == u"Label5" ||
                       name == u"Label6" || name == u"Label7") {
                expected = preset;
            } else if (name == u"SB") {
                // The whole status text, which the line itself may cut.
                expected = form_->statusLine->currentMessage();
            } else if (name == u"WholePage" || name == u"Render" || name == u"CSettings" ||
                       name == u"CPick" || name == u"CLogin") {
                // Controls added to the design say what they do (checked
                // word for word in the settings tests).
                QVERIFY(!widget->toolTip().isEmpty());
                // These controls only need some tool tip, so the exact comparison below is skipped
                // for them.
                continue;
            }
            QCOMPARE(widget->toolTip(), expected);
        }
        // The harvest button carries its own 32 by 32 bitmap cursor.
        QCOMPARE(form_->harvestButton->cursor().shape(), Qt::BitmapCursor);
        QCOMPARE(form_->harvestButton->cursor().pixmap().size(), QSize(32, 32));
        // The abort button sets no cursor of its own, so it shows its parent's.
        QVERIFY(!form_->abortButton->testAttribute(Qt::WA_SetCursor));
        // The address box either sets no cursor of its own or uses the I-beam.
        QVERIFY(!form_->addressBox->testAttribute(Qt::WA_SetCursor) ||
                form_->addressBox->cursor().shape() == Qt::IBeamCursor);
        // No push button is default or auto-default, so only a focused button answers Enter (see
        // enterPressesAFocusedButton).
        for (auto* button : form_->findChildren<QPushButton*>()) {
            QVERIFY2(!button->isDefault() && !button->autoDefault(),
                     qPrintable(button->objectName()));
        }
    }

    // The walk goes once round the focus chain from the address box, with the same reachability
    // filter used in layoutTable.
    void tabOrder() {
        // The design's order, with the whole-page switch and the rendered
        // reading after the keyword they replace and the settings button
        // before its neighbour Command2.
        const QStringList expected = {"TURL",      "Drive",  "File",      "Dir",
                                      "CGet",      "CAbort", "CClose",    "Text1",
                                      "WholePage", "Render", "Text2",     "Command1",
                                      "CLogin",    "CPick",  "CSettings", "Command2"};
        QStringList order;
        QWidget* widget = form_->addressBox;
        do {
            if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisibleTo(form_.get()) &&
                widget->isEnabled() && widget != form_.get()) {
                order << widget->objectName();
            }
            widget = widget->nextInFocusChain();
        } while (widget != form_->addressBox);
        QCOMPARE(order, expected);
        // Tab in the source view moves focus instead of inserting a tab character, which keeps
        // Text2 in the chain above.
        QVERIFY(form_->sourceView->tabChangesFocus());
    }

    // Geometries of every descendant of the client are recorded before the resize.
    void controlsStayWhenResized() {
        QHash<QWidget*, QRect> before;
        for (QWidget* widget : form_->centralWidget()->findChildren<QWidget*>()) {
            before.insert(widget, widget->geometry());
        }
        // QTRY_COMPARE waits until the resize has been applied. At 900 by 600 the status line must
        // stretch to 900 wide at y 575 (600 − 25), while every control keeps its exact geometry.
        form_->resize(900, 600);
        QTRY_COMPARE(form_->statusLine->geometry(), QRect(0, 575, 900, 25));
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            QCOMPARE(it.key()->geometry(), it.value());
        }
    }

    // The controls added to the design's row of buttons fit there at the
    // default font: no control overlaps another, and every caption fits.
    void nothingOverlaps() {
        // Only the client's direct children are compared, pair by pair; frame contents are covered
        // in layoutTable.
        const QList<QWidget*> controls =
            form_->centralWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        for (qsizetype i = 0; i < controls.size(); ++i) {
            for (qsizetype j = i + 1; j < controls.size(); ++j) {
                QVERIFY2(!controls[i]->geometry().intersects(controls[j]->geometry()),
                         qPrintable(controls[i]->objectName() + u' ' + controls[j]->objectName()));
            }
        }
        for (auto* button : form_->findChildren<QPushButton*>()) {
            // Each caption's advance must be strictly narrower than its button at the default
            // font.
            QVERIFY2(button->fontMetrics().horizontalAdvance(button->text()) < button->width(),
                     qPrintable(button->objectName()));
        }
        // A check box must be at least as wide as it asks to be.
        for (auto* box : form_->findChildren<QCheckBox*>()) {
            QVERIFY2(box->sizeHint().width() <= box->width(), qPrintable(box->objectName()));
        }
        // The pick and login buttons sit on the settings button's row.
        QCOMPARE(form_->pickButton->text(), QStringLiteral("選んで取得…"));
        QCOMPARE(form_->pickButton->y(), form_->settingsButton->y());
        QCOMPARE(form_->loginButton->y(), form_->settingsButton->y());
    }

    // What a screen reader says for each control.
    void accessibleNames_data() {
        // The tags are object names and the spoken names are UTF-8 literals, so this file has to
        // be compiled as UTF-8.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("spoken");
        const char* const rows[][2] = {
            {"TURL", "ザムロＵＲＬ"},
            {"Text1", "キーワード"},
            {"Text2", "ページのソース"},
            {"Drive", "ドライブ"},
            {"Dir", "フォルダ一覧"},
            {"File", "ファイル一覧"},
            {"Image1", "ザムロのアイコン"},
            {"Progress", "進み具合"},
            {"SB", "状態"},
            {"Frame1", "ザムロリスト"},
            {"CGet", "ザムロ！"},
            {"CAbort", "中止"},
            {"CClose", "終了"},
            {"Command1", "ザムロＵＲＬのソース解析ボタン"},
            {"Command2", "作品情報"},
            {"CSettings", "設定"},
            {"CPick", "選んで取得…"},
            {"CLogin", "ログイン…"},
            {"WholePage", "ページ全体から取得（キーワードを使わない）"},
            {"Render", "スクリプトを実行してから読む"},
        };
        for (const auto& row : rows) {
            QTest::newRow(row[0]) << QString::fromUtf8(row[0]) << QString::fromUtf8(row[1]);
        }
    }
    void accessibleNames() {
        QFETCH(QString, name);
        QFETCH(QString, spoken);
        auto* widget = form_->findChild<QWidget*>(name);
        QVERIFY(widget);
        // A widget with no accessible interface fails here before its name is read.
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(face);
#ifdef Q_OS_UNIX
        // Here Qt gives a combo box's value as its name, and what labels it
        // as a relation.
        if (qobject_cast<QComboBox*>(widget)) {
            QCOMPARE(widget->accessibleName(), spoken);
            return;
        }
#endif
        QCOMPARE(face->text(QAccessible::Name), spoken);
    }

    // No control is left nameless or speaks with its frame's caption.
    void everyControlHasANameOfItsOwn() {
        // Only tab-reachable, visible widgets are checked. Each must have a non-empty name, and
        // the set catches two controls that speak the same name.
        QSet<QString> names;
        for (QWidget* widget : form_->findChildren<QWidget*>()) {
            if (!(widget->focusPolicy() & Qt::TabFocus) || !widget->isVisibleTo(form_.get())) {
                continue;
            }
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
            QVERIFY(face);
            const QString spoken = face->text(QAccessible::Name);
            QVERIFY2(!spoken.isEmpty(), qPrintable(widget->objectName()));
            QVERIFY2(!names.contains(spoken), qPrintable(spoken));
            names.insert(spoken);
        }
        // At least thirteen distinct names must be found, so the filter cannot quietly skip most
        // of the form.
        QVERIFY(names.size() >= 13);
    }

    void captionsNameTheirControls() {
        // Buddies tie the captions to their controls for mnemonics and accessibility.
        QCOMPARE(form_->addressCaption->buddy(), form_->addressBox);
        QCOMPARE(form_->folderCaption->buddy(), form_->driveList);
        // The caption is what a screen reader gives as the drive list's label.
        QAccessibleInterface* drive = QAccessible::queryAccessibleInterface(form_->driveList);
        QVERIFY(drive);
        bool labelled = false;
        // relations() gives interface and relation pairs; the drive list passes if any Label
        // relation points at the folder caption.
        for (const auto& [other, relation] : drive->relations(QAccessible::Label)) {
            labelled = labelled || other->object() == form_->folderCaption;
        }
        QVERIFY(labelled);
    }

    // The line keeps its width and cuts the initial text; the whole text is
    // its tool tip and what a screen reader reads, and follows the line.
    void statusLineSaysItAll() {
        // The expected text is read from a Qt resource, which must be built into the test.
        QFile file(QStringLiteral(":/text/initial_status.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString initial = QString::fromUtf8(file.readAll());
        QCOMPARE(form_->statusLine->currentMessage(), initial);
        // The width stays at Px(9720), which is 648 pixels, however long the message is.
        QCOMPARE(form_->statusLine->width(), Px(9720));
        QCOMPARE(form_->statusLine->toolTip(), initial);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(form_->statusLine);
        QVERIFY(face);
        QCOMPARE(face->text(QAccessible::Description), initial);

        // After a new message, both the tool tip and the accessible description reported by the
        // same interface follow it.
        form_->SetStatusText(QStringLiteral("終了．"));
        QCOMPARE(form_->statusLine->toolTip(), QStringLiteral("終了．"));
        QCOMPARE(face->text(QAccessible::Description), QStringLiteral("終了．"));
    }

    // However small the window is made, every button stays on it.
    void smallestWindowKeepsEveryButton() {
        // The window cannot go this small, so QTRY waits until its width has grown past the
        // request. Its minimum must still not exceed the design size.
        form_->resize(20, 25);
        QTRY_VERIFY(form_->width() > 20);
        QVERIFY(form_->width() <= 648 && form_->height() <= 412);
        // Buttons and the frame, mapped into form coordinates, must lie wholly above the status
        // line.
        const QRect above(0, 0, form_->width(), form_->statusLine->geometry().top());
        for (auto* button : form_->findChildren<QAbstractButton*>()) {
            const QRect placed(button->mapTo(form_.get(), QPoint(0, 0)), button->size());
            QVERIFY2(above.contains(placed), qPrintable(button->objectName()));
        }
        QVERIFY(above.contains(
            QRect(form_->listFrame->mapTo(form_.get(), QPoint(0, 0)), form_->listFrame->size())));
    }

    // Keys and modifiers are stored as int and cast back in the test. Return, keypad Enter and
    // Space click the button once; Ctrl+Return and a letter do not click it.
    void enterPressesAFocusedButton_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("clicks");
        QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier) << 1;
        QTest::newRow("Enter on the keypad") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 1;
        QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier) << 1;
        QTest::newRow("Ctrl+Return") << int(Qt::Key_Return) << int(Qt::ControlModifier) << 0;
        QTest::newRow("a letter") << int(Qt::Key_A) << int(Qt::NoModifier) << 0;
    }
    void enterPressesAFocusedButton() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, clicks);
        // Key events need the window to be active, and the button needs focus, before the key is
        // sent.
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        form_->settingsButton->setFocus();
        QVERIFY(form_->settingsButton->hasFocus());
        QSignalSpy clicked(form_->settingsButton, &QAbstractButton::clicked);
        QTest::keyClick(form_->settingsButton, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(clicked.count(), clicks);
        // The dialog is found after keyClick returns, so it is open exactly when the button was
        // clicked. reject() dismisses it before cleanup deletes the form.
        auto* dialog = form_->findChild<zamuro::ui::SettingsDialog*>();
        QCOMPARE(dialog != nullptr, clicks == 1);
        if (dialog) {
            dialog->reject();
        }
    }

    // Sizes use binary units with one decimal. Below 1024 the bytes are shown whole. 4000 bytes is
    // 3.906 KiB, shown as 3.9 KiB. 1048575 bytes is 1023.999 KiB, which rounds to 1024.0 and is
    // therefore shown as 1.0 MiB.
    void sizeText_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing") << qint64(0) << "0 B";
        QTest::newRow("below a KiB") << qint64(1023) << "1023 B";
        QTest::newRow("one KiB") << qint64(1024) << "1.0 KiB";
        QTest::newRow("a fraction") << qint64(4000) << "3.9 KiB";
        QTest::newRow("rounds up to the next unit") << qint64(1048575) << "1.0 MiB";
        QTest::newRow("GiB") << (qint64(5) << 30) << "5.0 GiB";
    }
    void sizeText() {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(zamuro::SizeText(bytes), text);
    }

    // Each row pairs a preset label's object name with the keyword its double-click should
    // produce.
    void presetLabels_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("caption");
        QTest::newRow("EMBED") << "Label1"
                               << "EMBED";
        QTest::newRow("BGSOUND") << "Label3"
                                 << "BGSOUND";
        QTest::newRow("SRC") << "Label5"
                             << "SRC";
        QTest::newRow("VALUE") << "Label6"
                               << "VALUE";
        QTest::newRow("APPLET") << "Label7"
                                << "APPLET";
    }
    // A single click leaves the keyword alone. A double-click replaces it with the caption, and
    // repeating the double-click changes nothing further. Neither starts a harvest.
    void presetLabels() {
        QFETCH(QString, label);
        QFETCH(QString, caption);
        auto* preset = form_->findChild<QLabel*>(label);
        QVERIFY(preset);
        form_->keywordBox->setText(QStringLiteral("MYTAG"));

        QTest::mouseClick(preset, Qt::LeftButton);
        QCOMPARE(form_->keywordBox->text(), QStringLiteral("MYTAG"));

        DoubleClick(preset);
        QCOMPARE(form_->keywordBox->text(), caption);
        DoubleClick(preset);
        QCOMPARE(form_->keywordBox->text(), caption);
        QVERIFY(!form_->IsHarvestRunning());
    }

    // Only codes 0, 1, 11 and 12 change the line. 0 empties it, and the others set fixed texts.
    // The rest, including both ends of qint16's range, leave the previous text.
    void stateTextsOnTheStatusLine_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("expected");
        const QString kept = QStringLiteral("前の文");
        QTest::newRow("0 empties") << 0 << QString();
        QTest::newRow("1") << 1 << QStringLiteral("ホストのIPアドレスを調べています．");
        QTest::newRow("11") << 11 << QStringLiteral("通信中にエラーが発生しました．");
        QTest::newRow("12") << 12
                            << QStringLiteral("要求処理が完了し，すべてのデータが受信されました．");
        QTest::newRow("13 keeps") << 13 << kept;
        QTest::newRow("-1 keeps") << -1 << kept;
        QTest::newRow("32767 keeps") << 32767 << kept;
        QTest::newRow("-32768 keeps") << -32768 << kept;
    }
    void stateTextsOnTheStatusLine() {
        QFETCH(int, code);
        QFETCH(QString, expected);
        form_->SetStatusText(QStringLiteral("前の文"));
        // The code goes through qint16, so the rows at 32767 and −32768 test the limits of that
        // type.
        form_->Inet_StateChanged(static_cast<qint16>(code));
        QCOMPARE(form_->statusLine->currentMessage(), expected);
        // No state code opens a message box.
        QVERIFY(form_->findChildren<QMessageBox*>().isEmpty());
    }

    // With nothing running, abort leaves the status text and window unchanged and keeps the
    // harvest button enabled.
    void abortWhenIdleDoesNothing() {
        const QString status = form_->statusLine->currentMessage();
        QTest::mouseClick(form_->abortButton, Qt::LeftButton);
        QCOMPARE(form_->statusLine->currentMessage(), status);
        QVERIFY(form_->isVisible());
        QVERIFY(form_->harvestButton->isEnabled());
    }

    // When idle, the close button hides the window at once with no question asked.
    void closeWhenIdleEndsAtOnce() {
        QTest::mouseClick(form_->quitButton, Qt::LeftButton);
        QVERIFY(!form_->isVisible());
    }

    // The temporary path is cleaned because DirList paths are compared as exact strings. The
    // hidden folder checks that only visible subfolders are listed.
    void dirChangesMoveFileAndDownloadFolder() {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString base = QDir::cleanPath(root.path());
        QVERIFY(QDir(base).mkpath(QStringLiteral("alpha")));
        QVERIFY(QDir(base).mkpath(QStringLiteral("beta")));
        QVERIFY(QDir(base).mkpath(QStringLiteral(".hidden")));
        Touch(base + QStringLiteral("/top.txt"));
        Touch(base + QStringLiteral("/alpha/one.gif"));
        Touch(base + QStringLiteral("/beta/two.mid"));

        DirList* dir = form_->folderList;
        QVERIFY(dir->setPath(base));
        QCOMPARE(form_->fileList->path(), base);
        // The file list shows files only, so the two subfolders do not appear.
        QCOMPARE(form_->fileList->FileNames(), QStringList{"top.txt"});  // files only
        QCOMPARE(form_->DownloadFolder(), base);

        // The open folder is the current entry; below it come its visible subfolders.
        const int open = dir->row(DirEntry(dir, base));
        QCOMPARE(dir->currentRow(), open);
        // Exactly two entries follow the open folder; the hidden one is left out.
        QCOMPARE(dir->count() - open - 1, 2);
        QCOMPARE(DirList::EntryPath(dir->item(open + 1)), base + QStringLiteral("/alpha"));
        QCOMPARE(DirList::EntryPath(dir->item(open + 2)), base + QStringLiteral("/beta"));
        // The list begins at the filesystem root, so the open folder's ancestors come first.
        QCOMPARE(DirList::EntryPath(dir->item(0)), QDir::rootPath());

        // Highlighting a folder does not open it.
        QListWidgetItem* beta = DirEntry(dir, base + QStringLiteral("/beta"));
        // A single click only moves the current item; the download folder and files stay as they
        // were.
        QTest::mouseClick(dir->viewport(), Qt::LeftButton, {}, dir->visualItemRect(beta).center());
        QCOMPARE(dir->currentItem(), beta);
        QCOMPARE(form_->DownloadFolder(), base);
        QCOMPARE(form_->fileList->FileNames(), QStringList{"top.txt"});

        // Double-clicking opens it.
        QListWidgetItem* alpha = DirEntry(dir, base + QStringLiteral("/alpha"));
        DoubleClick(dir->viewport(), dir->visualItemRect(alpha).center());
        QCOMPARE(dir->path(), base + QStringLiteral("/alpha"));
        QCOMPARE(form_->DownloadFolder(), base + QStringLiteral("/alpha"));
        QCOMPARE(form_->fileList->path(), base + QStringLiteral("/alpha"));
        QCOMPARE(form_->fileList->FileNames(), QStringList{"one.gif"});

        // Back up through an ancestor entry.
        QListWidgetItem* up = DirEntry(dir, base);
        QVERIFY(up);
        DoubleClick(dir->viewport(), dir->visualItemRect(up).center());
        QCOMPARE(form_->DownloadFolder(), base);
        QCOMPARE(form_->fileList->FileNames(), QStringList{"top.txt"});

        // A file stored meanwhile appears on refresh.
        Touch(base + QStringLiteral("/new.wav"));
        // The file list does not notice new files by itself until refreshed. The names come back
        // sorted, so new.wav comes before top.txt.
        form_->RefreshFileList();
        QCOMPARE(form_->fileList->FileNames(), (QStringList{"new.wav", "top.txt"}));
    }

    // The drive list starts on the drive that holds the folder list's path.
    void driveChange() {
        QTemporaryDir root;
        QVERIFY(form_->folderList->setPath(root.path()));
        const QString before = form_->folderList->path();
        QCOMPARE(form_->driveList->Drive(), form_->driveList->DriveOf(before));

        // A drive that cannot be read: a message, and Dir and File stay.
        const QString missing = QStringLiteral("/nonexistent-zamuro-drive");
        // The added entry's data is the path itself, which is what the form tries to open.
        form_->driveList->addItem(missing, missing);
        form_->driveList->setCurrentIndex(form_->driveList->count() - 1);
        // The box is found once setCurrentIndex returns, so it is shown without blocking the test.
        QMessageBox* box = form_->findChild<QMessageBox*>(QStringLiteral("driveFailureBox"));
        QVERIFY(box);
        QVERIFY(box->text().contains(missing));
        box->close();
        // The unreadable drive stays selected in the combo box, while both lists and the download
        // folder keep their earlier path.
        QCOMPARE(form_->driveList->Drive(), missing);
        QCOMPARE(form_->folderList->path(), before);
        QCOMPARE(form_->fileList->path(), before);
        QCOMPARE(form_->DownloadFolder(), before);

        // A readable drive: both lists move to it.
        const int rootIndex = form_->driveList->findData(QDir::rootPath());
        QVERIFY(rootIndex >= 0);
        form_->driveList->setCurrentIndex(rootIndex);
        QCOMPARE(form_->folderList->path(), QDir::rootPath());
        QCOMPARE(form_->fileList->path(), QDir::rootPath());
        QCOMPARE(form_->DownloadFolder(), QDir::rootPath());
    }

private:
    // Created in init, destroyed in cleanup.
    std::unique_ptr<Form1> form_;
};

// QTEST_MAIN supplies the application object and runs every private slot; the moc include is
// needed because this Q_OBJECT class lives in a .cpp file.
QTEST_MAIN(Form1ControlsTest)
#include "form1_controls_test.moc"
