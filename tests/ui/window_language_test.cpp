// The windows in English and in Japanese, on the offscreen platform: in
// English no text a window shows or gives a screen reader is left in
// Japanese, and in both languages every control's text fits its size.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QXmlStreamReader>
#include <QtTest>
#include <functional>
#include <memory>

#include "controls.h"
#include "failure_texts.h"
#include "failures_dialog.h"
#include "form1.h"
#include "form3.h"
#include "harvest_job.h"
#include "option_table.h"
#include "picker_window.h"
#include "settings_dialog.h"
#include "start_arguments.h"
#include "state_messages.h"
#include "window_language.h"

using zamuro::WindowLanguage;
using zamuro::ui::InstallWindowLanguage;
using zamuro::ui::StartArguments;

// Registers WindowLanguage with the meta-type system so that textsFit_data can declare it as a
// column and textsFit can QFETCH it.
Q_DECLARE_METATYPE(WindowLanguage)

namespace {

// Kana, CJK ideographs, Japanese punctuation and full-width forms.
bool HasJapanese(const QString& text) {
    // Static, so the pattern is compiled once and shared by every call. The ranges are CJK symbols
    // and punctuation, hiragana and katakana (U+3000–30FF), the CJK unified ideographs
    // (U+4E00–9FFF) and the half- and full-width forms (U+FF00–FFEF). For example, "ページ" matches
    // through its katakana, while "Done." and "（" in ASCII form do not.
    static const QRegularExpression japanese(
        QStringLiteral("[\\x{3000}-\\x{30ff}\\x{4e00}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));
    return japanese.match(text).hasMatch();
}

// Builds the label that failure messages put before a text, as "objectName (ClassName) what". An
// unnamed widget gives an empty name before the parenthesis, so the class name is the only guide
// there.
QString Where(const QWidget* widget, const char* what) {
    return QStringLiteral("%1 (%2) %3")
        .arg(widget->objectName(), QLatin1StringView(widget->metaObject()->className()),
             QLatin1StringView(what));
}

// Every text `top` and its controls show or give a screen reader, with
// where it is: titles, captions, items, tips, placeholders, names and
// descriptions. `typed` is a box whose text the user typed.
QList<std::pair<QString, QString>> Texts(QWidget* top, const QWidget* typed = nullptr) {
    // Pairs of (where, text), in the order the widgets are walked.
    QList<std::pair<QString, QString>> texts;
    // Empty texts are dropped, so unset tips and names are never counted. This keeps the looked >=
    // 3 check in englishShowsNoJapanese meaningful.
    const auto add = [&texts](const QWidget* widget, const char* what, const QString& text) {
        if (!text.isEmpty()) {
            texts.append({Where(widget, what), text});
        }
    };
    // findChildren returns only descendants, so the window itself is prepended. Without it, the
    // window's own tool tip and accessible texts would go unchecked.
    QList<QWidget*> widgets = top->findChildren<QWidget*>();
    widgets.prepend(top);
    add(top, "title", top->windowTitle());
    // Every widget, hidden or not, gives its tip and accessible texts. Its type-specific text
    // comes only from the first cast below that succeeds.
    for (QWidget* w : widgets) {
        add(w, "tool tip", w->toolTip());
        add(w, "accessible name", w->accessibleName());
        add(w, "accessible description", w->accessibleDescription());
        // QCheckBox and QPushButton both land here as QAbstractButton. QDoubleSpinBox is not a
        // QSpinBox, which is why it gets a branch of its own further down.
        if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            add(w, "text", button->text());
        } else if (auto* label = qobject_cast<QLabel*>(w)) {
            add(w, "text", label->text());
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            add(w, "placeholder", edit->placeholderText());
            // The typed box holds the user's address, which contains Japanese in the main window.
            // Its placeholder is still checked.
            if (w != typed) {
                add(w, "text", edit->text());
            }
        } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
            add(w, "placeholder", plain->placeholderText());
            add(w, "text", plain->toPlainText());
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            for (int i = 0; i < combo->count(); ++i) {
                add(w, "item", combo->itemText(i));
            }
        } else if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
            for (int i = 0; i < tabs->count(); ++i) {
                add(w, "tab", tabs->tabText(i));
            }
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            add(w, "title", group->title());
        } else if (auto* spin = qobject_cast<QSpinBox*>(w)) {
            add(w, "suffix", spin->suffix());
        } else if (auto* seconds = qobject_cast<QDoubleSpinBox*>(w)) {
            add(w, "suffix", seconds->suffix());
        } else if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
            // For each column, the header and then every top-level row. Child items of the tree
            // are not walked.
            for (int c = 0; c < tree->columnCount(); ++c) {
                add(w, "header", tree->headerItem()->text(c));
                for (int r = 0; r < tree->topLevelItemCount(); ++r) {
                    add(w, "cell", tree->topLevelItem(r)->text(c));
                }
            }
        } else if (auto* bar = qobject_cast<QStatusBar*>(w)) {
            // Only the message showing at this moment is seen, not earlier ones.
            add(w, "message", bar->currentMessage());
        } else if (auto* progress = qobject_cast<QProgressBar*>(w)) {
            add(w, "format", progress->format());
        }
    }
    return texts;
}

// Returns the advance of the widest line. '&' is removed because it marks a mnemonic rather than
// being drawn. For example, "&Save\nCancel" measures "Save" and "Cancel" and keeps the larger.
int Widest(const QFontMetrics& metrics, const QString& text) {
    int widest = 0;
    for (const QString& line : text.split(u'\n')) {
        widest = qMax(widest, metrics.horizontalAdvance(QString(line).remove(u'&')));
    }
    return widest;
}

// Controls whose text is wider than the room they give it, at their font.
QStringList Overflowing(QWidget* top) {
    QStringList overflowing;
    const auto check = [&overflowing](const QWidget* w, const QString& text, int room) {
        const int width = Widest(w->fontMetrics(), text);
        // An empty text is never reported, even if its room is zero or negative.
        if (!text.isEmpty() && width > room) {
            overflowing << QStringLiteral("%1 \"%2\": %3 px in %4 px")
                               .arg(Where(w, "text"), text)
                               .arg(width)
                               .arg(room);
        }
    };
    // The window itself is not checked, only its descendants.
    QList<QWidget*> widgets = top->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        // Hidden widgets are skipped, such as those on settings tabs other than the current one.
        // This is why ShowEachWindow shows each tab in turn.
        if (!w->isVisible()) {
            continue;
        }
        if (auto* picture = qobject_cast<zamuro::ui::PictureButton*>(w)) {
            // The face inside its one-pixel border, pressed in by a pixel.
            check(w, picture->text(), w->width() - 4);
        } else if (auto* box = qobject_cast<QCheckBox*>(w)) {
            // The room is the style's contents rectangle beside the indicator. It is computed from
            // an option filled from the box's own geometry and state.
            QStyleOptionButton option;
            option.initFrom(box);
            option.text = box->text();
            check(w, box->text(),
                  w->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box).width());
        } else if (auto* button = qobject_cast<QPushButton*>(w)) {
            // As the style sizes a push button around its text.
            const QStyle* style = w->style();
            // For example, if the button is 80 px wide, with a margin of 6 and a frame of 1, the
            // text gets 80 − 6 − 2 = 72 px.
            check(w, button->text(),
                  w->width() - style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, w) -
                      2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, w));
        } else if (auto* label = qobject_cast<QLabel*>(w)) {
            // A word-wrapped label can flow onto more lines, and a label showing a pixmap draws no
            // text, so neither is measured. contentsRect leaves out the frame and margins.
            if (!label->wordWrap() && label->pixmap().isNull()) {
                check(w, label->text(), label->contentsRect().width());
            }
        } else if (auto* frame = qobject_cast<zamuro::ui::CaptionFrame*>(w)) {
            check(w, frame->title(), w->width());
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            QStyleOptionComboBox option;
            option.initFrom(combo);
            option.editable = combo->isEditable();
            // Every item is measured against the edit field, since that area is where the chosen
            // item is shown.
            const int room = w->style()
                                 ->subControlRect(QStyle::CC_ComboBox, &option,
                                                  QStyle::SC_ComboBoxEditField, combo)
                                 .width();
            for (int i = 0; i < combo->count(); ++i) {
                check(w, combo->itemText(i), room);
            }
        }
    }
    return overflowing;
}

// Each window the tests look at, made in the language installed, shown, and
// handed to `look` (the settings once for each tab).
using Look = std::function<void(QWidget* window, const QWidget* typed)>;

// Each window lives on the stack of its branch and is destroyed when look returns. A failing
// QVERIFY here returns from this helper, and the test is already marked failed.
void ShowEachWindow(const QString& window, QSettings& store, const Look& look) {
    if (window == u"main") {
        // The window is given the per-test store opened in init.
        zamuro::ui::Form1 form({}, nullptr, &store);
        form.setTitleHold(std::chrono::milliseconds(0));
        // A Japanese address, so that the English test shows the typed box is the only place
        // Japanese may appear.
        form.addressBox->setText(QStringLiteral("http://127.0.0.1/ページ"));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        look(&form, form.addressBox);
    } else if (window == u"settings") {
        // A default HarvestSettings is enough to build every tab.
        zamuro::ui::SettingsDialog dialog(zamuro::HarvestSettings{});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        for (int i = 0; i < dialog.tabs->count(); ++i) {
            dialog.tabs->setCurrentIndex(i);
            // Lets the tab switch take effect before look runs, so that Overflowing, which skips
            // hidden widgets, sees the new tab's controls.
            QCoreApplication::processEvents();
            look(&dialog, nullptr);
        }
    } else if (window == u"picker") {
        zamuro::ui::PickerWindow picker(QStringLiteral("http://127.0.0.1/"), &store);
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        look(&picker, nullptr);
    } else if (window == u"failures") {
        // Two failures with different reasons, so the dialog shows rows with two kinds of cause
        // text.
        zamuro::FileFailure missing;
        missing.reference = QStringLiteral("a.gif");
        missing.fetchAddress = QStringLiteral("http://127.0.0.1/a.gif");
        missing.reason = zamuro::RetrievalError::Reason::HttpStatus;
        missing.httpStatus = 404;
        missing.cause = QStringLiteral("HTTP 404");
        zamuro::FileFailure lost = missing;
        lost.reason = zamuro::RetrievalError::Reason::HostNotFound;
        lost.cause = QStringLiteral("Could not resolve host: nowhere.invalid");
        zamuro::ui::FailuresDialog dialog({missing, lost});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        look(&dialog, nullptr);
    } else if (window == u"about") {
        zamuro::ui::Form3 about;
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        look(&about, nullptr);
    } else {
        // Catches a data row whose name no branch above handles.
        QFAIL("no such window");
    }
}

// The row names must match the branches of ShowEachWindow.
void AddWindowRows() {
    QTest::addColumn<QString>("window");
    for (const char* window : {"main", "settings", "picker", "failures", "about"}) {
        QTest::newRow(window) << QString::fromLatin1(window);
    }
}

}  // namespace

class WindowLanguageTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function and each data row, giving each one a fresh QSettings on a
    // file in folder_.
    void init() {
        QVERIFY(folder_.isValid());
        store_ = std::make_unique<QSettings>(folder_.filePath(QStringLiteral("zamuro.conf")),
                                             QSettings::IniFormat);
    }
    void cleanup() {
        store_.reset();
        // Puts Japanese back after every test. japaneseIsTheDefault and the first comparisons of
        // libraryTextsFollowTheLanguage install no language themselves and rely on this.
        QVERIFY(InstallWindowLanguage(WindowLanguage::Japanese));
    }

    // In English nothing shown is Japanese, but the address typed.
    void englishShowsNoJapanese_data() { AddWindowRows(); }
    void englishShowsNoJapanese() {
        QFETCH(QString, window);
        // The language is installed before ShowEachWindow builds the window, so the window is made
        // in English.
        QVERIFY(InstallWindowLanguage(WindowLanguage::English));
        int looked = 0;
        ShowEachWindow(window, *store_, [&looked](QWidget* top, const QWidget* typed) {
            for (const auto& [where, text] : Texts(top, typed)) {
                ++looked;
                QVERIFY2(!HasJapanese(text), qPrintable(where + QStringLiteral(": ") + text));
            }
        });
        // Guards against a window that yields almost no texts, which would make the check pass
        // without testing anything.
        QVERIFY(looked >= 3);
    }

    // And in Japanese the same windows are Japanese: the texts above were
    // translated, not missed.
    void japaneseIsTheDefault_data() { AddWindowRows(); }
    void japaneseIsTheDefault() {
        QFETCH(QString, window);
        bool japanese = false;
        // No language is installed here, so this runs in the Japanese left by cleanup.
        ShowEachWindow(window, *store_, [&japanese](QWidget* top, const QWidget* typed) {
            for (const auto& each : Texts(top, typed)) {
                japanese = japanese || HasJapanese(each.second);
            }
        });
        // It is enough that one text per window is Japanese.
        QVERIFY(japanese);
    }

    void textsFit_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<WindowLanguage>("language");
        for (const char* window : {"main", "settings", "picker", "failures", "about"}) {
            // Row names come out as, for example, "main ja" and "main en".
            QTest::addRow("%s ja", window)
                << QString::fromLatin1(window) << WindowLanguage::Japanese;
            QTest::addRow("%s en", window)
                << QString::fromLatin1(window) << WindowLanguage::English;
        }
    }
    void textsFit() {
        QFETCH(QString, window);
        QFETCH(WindowLanguage, language);
        QVERIFY(InstallWindowLanguage(language));
        ShowEachWindow(window, *store_, [](QWidget* top, const QWidget*) {
            const QStringList overflowing = Overflowing(top);
            QVERIFY2(overflowing.isEmpty(), qPrintable(overflowing.join(u'\n')));
        });
    }

    // The library's texts take the window's language; with none installed
    // (zamuro-cli) they stay Japanese.
    void libraryTextsFollowTheLanguage() {
        using Reason = zamuro::RetrievalError::Reason;
        // No English is installed yet, so the library gives its Japanese texts.
        QCOMPARE(zamuro::FailureText(Reason::HttpStatus, 404, QStringLiteral("HTTP 404")),
                 QStringLiteral("サーバーにファイルがありません（HTTP 404）"));
        QCOMPARE(zamuro::StatusSomeFailed(2),
                 QStringLiteral("終了．2件のファイルを保存できませんでした．"));
        QVERIFY(InstallWindowLanguage(WindowLanguage::English));
        QCOMPARE(zamuro::FailureText(Reason::HttpStatus, 404, QStringLiteral("HTTP 404")),
                 QStringLiteral("File not on the server (HTTP 404)"));
        QCOMPARE(zamuro::FailureText(Reason::HostNotFound, 0, QStringLiteral("nowhere.invalid")),
                 QStringLiteral("Server not found (nowhere.invalid)"));
        QCOMPARE(zamuro::StatusSomeFailed(2), QStringLiteral("Done. 2 files could not be saved."));
        // Every cause of failure, those of the rendered reading and of
        // streams too.
        for (int reason = int(Reason::Other); reason <= int(Reason::BadPlaylist); ++reason) {
            const QString text = zamuro::FailureReasonText(Reason(reason), 500);
            QVERIFY2(!text.isEmpty() && !HasJapanese(text), qPrintable(text));
        }
        QCOMPARE(zamuro::StatusRendering(3),
                 QStringLiteral("Reading the page with its scripts (3 s)"));
        for (qint16 state = 1; state <= 12; ++state) {
            // value_or turns a state with no text into an empty string, which the next check
            // fails.
            const QString text = zamuro::StateText(state).value_or(QString());
            QVERIFY2(!text.isEmpty() && !HasJapanese(text), qPrintable(text));
        }
    }

    // Every window text of the option table has its English, walked from
    // the table: a row added there without one fails here.
    void everyOptionRowIsTranslated() {
        QVERIFY(InstallWindowLanguage(WindowLanguage::English));
        int rows = 0;
        for (const zamuro::Option& option : zamuro::Options()) {
            // Only texts with Japanese in them are looked up. An ASCII-only label has nothing to
            // translate and is not counted.
            for (const QString& text : {option.label, option.toolTip, option.placeholder}) {
                if (text.isEmpty() || !HasJapanese(text)) {
                    continue;
                }
                ++rows;
                // If no translation is found, translate returns the Japanese source unchanged, and
                // the check below then fails.
                const QString english =
                    QCoreApplication::translate("SettingsDialog", text.toUtf8().constData());
                QVERIFY2(!HasJapanese(english), qPrintable(option.objectName + u' ' + text));
            }
        }
        // Shows that the table was actually walked and was not empty or skipped.
        QVERIFY(rows > 20);
    }

    // Every message of the translation has an English text: those no window
    // above shows (warnings, closing states) are checked here.
    void everyMessageIsTranslated() {
        // ZAMURO_TRANSLATION_TS names the .ts file. It is defined outside this file, so the build
        // must supply it.
        QFile file(QStringLiteral(ZAMURO_TRANSLATION_TS));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QXmlStreamReader ts(&file);
        int messages = 0;
        QString source;
        while (!ts.atEnd()) {
            if (ts.readNext() != QXmlStreamReader::StartElement) {
                continue;
            }
            // In a .ts message the source comes before its translation. The saved source is what a
            // failing translation check reports.
            if (ts.name() == u"source") {
                source = ts.readElementText();
            } else if (ts.name() == u"translation") {
                ++messages;
                // In the .ts format, a type attribute marks a translation as unfinished, obsolete
                // or vanished, so any such marking fails here.
                QVERIFY2(!ts.attributes().hasAttribute(QStringLiteral("type")), qPrintable(source));
                const QString english = ts.readElementText();
                QVERIFY2(!english.isEmpty() && !HasJapanese(english), qPrintable(source));
            }
        }
        // Malformed XML would end the loop early. This check, together with the count below,
        // catches that.
        QVERIFY(!ts.hasError());
        QVERIFY(messages > 200);
    }

    void languageOnTheCommandLine_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("language");  // -1: none chosen
        QTest::addColumn<QString>("address");
        const int start = int(StartArguments::Action::Start);
        const int refuse = int(StartArguments::Action::Refuse);
        const int en = int(WindowLanguage::English);
        const int ja = int(WindowLanguage::Japanese);
        const QString page = QStringLiteral("http://127.0.0.1/");
        QTest::newRow("en") << QStringList{"--language", "en"} << start << en << QString();
        QTest::newRow("ja=") << QStringList{"--language=ja"} << start << ja << QString();
        QTest::newRow("with an address")
            << QStringList{page, "--language", "en"} << start << en << page;
        QTest::newRow("none") << QStringList{page} << start << -1 << page;
        QTest::newRow("unknown") << QStringList{"--language", "fr"} << refuse << -1 << QString();
        QTest::newRow("system is for the settings")
            << QStringList{"--language", "system"} << refuse << -1 << QString();
        QTest::newRow("missing") << QStringList{"--language"} << refuse << -1 << QString();
    }
    void languageOnTheCommandLine() {
        QFETCH(QStringList, arguments);
        QFETCH(int, action);
        QFETCH(int, language);
        QFETCH(QString, address);
        // Parse is given the whole argument list with the program name first, so each row gets one
        // prepended.
        arguments.prepend(QStringLiteral("zamuro"));
        const StartArguments parsed = StartArguments::Parse(arguments);
        QCOMPARE(int(parsed.action), action);
        // An unset optional language is compared as -1, matching the data rows.
        QCOMPARE(parsed.language ? int(*parsed.language) : -1, language);
        QCOMPARE(parsed.address, address);
    }

private:
    // The folder lasts as long as the test object. store_ is reopened on its file for each test
    // and reset in cleanup.
    QTemporaryDir folder_;
    std::unique_ptr<QSettings> store_;
};

// The .moc include below is needed because this Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(WindowLanguageTest)
#include "window_language_test.moc"
