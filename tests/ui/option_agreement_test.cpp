// The settings window, the command line and the settings file agree on
// every declared setting: walked from the option table, so that a setting
// added there is checked here without being listed.
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include "command_line.h"
#include "option_table.h"
#include "settings_dialog.h"
#include "settings_store.h"

using namespace zamuro;
using zamuro::cli::CommandLine;
using zamuro::ui::SettingsDialog;

namespace {

// A value of the option other than its default, as typed.
QString OtherValue(const Option& option, const QString& readableFile) {
    // Flags return nothing, as CommandLineSays flips them by name; Number takes the maximum unless
    // that is the default, so with range 1..16 and default 16 it gives "1"; Seconds turns a
    // maximum kept in milliseconds into seconds typed, 60000 giving "60"; PageSize gives e.g.
    // "64M" from a maximum of 64; Choice takes the last choice unless that is the default, then
    // the first; Text falls through to its rule.
    switch (option.kind) {
        case OptionKind::Flag:
            return {};
        case OptionKind::Number:
            return QString::number(std::get<qint64>(option.defaultValue) == option.maximum
                                       ? option.minimum
                                       : option.maximum);
        case OptionKind::Seconds:
            return QString::number(option.maximum / 1000);
        case OptionKind::PageSize:
            return QStringLiteral("%1M").arg(option.maximum);
        case OptionKind::Size:
            return QStringLiteral("3M");
        case OptionKind::Choice:
            return option.choices.last() == option.ToText(option.defaultValue)
                       ? option.choices.first()
                       : option.choices.last();
        case OptionKind::Types:
            return QStringLiteral("jpg,webp");
        case OptionKind::Lines:
            return QStringLiteral("X-Agreed: yes");
        case OptionKind::Text:
            break;
    }
    switch (option.rule) {
        case TextRule::FolderTemplate:
            return QStringLiteral("{host}/{date}");
        case TextRule::Pattern:
            return QStringLiteral("/photo/[0-9]+");
        case TextRule::ReadableFile:
            return readableFile;
        case TextRule::OutputFile:
            return QDir::temp().filePath(QStringLiteral("agreed.txt"));
        case TextRule::StreamQuality:
            return QStringLiteral("720");
        case TextRule::Browser:
            return QStringLiteral("chromium");
        // Every other text rule takes a plain one-line value.
        default:
            return QStringLiteral("Agreed/1.0");
    }
}

// Texts the option must refuse, wherever they are typed.
QStringList WrongValues(const Option& option) {
    // Numbers get one below the minimum, one above the maximum and a word; Seconds get -1 and one
    // second past the maximum, so 60000 ms gives "61"; an empty list adds no rows for that option.
    switch (option.kind) {
        case OptionKind::Number:
            return {QString::number(option.minimum - 1), QString::number(option.maximum + 1),
                    QStringLiteral("many")};
        case OptionKind::Seconds:
            return {QStringLiteral("-1"), QString::number(option.maximum / 1000 + 1),
                    QStringLiteral("soon")};
        case OptionKind::PageSize:
        case OptionKind::Size:
            return {QStringLiteral("fast"), QStringLiteral("1.5M"), QStringLiteral("3T")};
        case OptionKind::Choice:
            return {QStringLiteral("overwrite")};
        case OptionKind::Types:
            return {QStringLiteral("*.jpg"), QStringLiteral("jpg,,png")};
        default:
            break;
    }
    switch (option.rule) {
        case TextRule::OneLine:
            return {QStringLiteral("Agent/1\r\nX-Injected: 1")};
        case TextRule::HeaderLine:
            return {QStringLiteral("not a header"), QStringLiteral("X A: 1")};
        case TextRule::FolderTemplate:
            return {QStringLiteral("{host}/{title}"), QStringLiteral("/ /")};
        case TextRule::Pattern:
            return {QStringLiteral("/photo/([0-9]+")};
        case TextRule::ReadableFile:
            return {QStringLiteral("/nonexistent/cookies.txt")};
        // The window offers only the browsers it knows: nothing to type.
        case TextRule::Browser:
        default:
            return {};
    }
}

// What the command line makes of one option given as `text`.
QString CommandLineSays(const Option& option, const QString& text, HarvestSettings& settings) {
    // Parses under harvest when the option belongs to it, otherwise under scan.
    const CommandSet command = (option.commands & kHarvestCommand) ? kHarvestCommand : kScanCommand;
    // A flag is given by the name that flips its default, its opposite name when the default is
    // true; the URL at the end is the positional argument the parse needs.
    const QStringList args =
        option.kind == OptionKind::Flag
            ? QStringList{std::get<bool>(option.defaultValue) ? option.oppositeName()
                                                              : option.longName(),
                          QStringLiteral("http://a/")}
            : QStringList{option.longName(), text, QStringLiteral("http://a/")};
    const CommandLine line = CommandLine::Parse(args, command, QStringLiteral("harvest"));
    // Empty means the value was taken; otherwise the text is the parse error or what ApplyTo
    // reports.
    return line.error().isEmpty() ? line.ApplyTo(settings) : line.error();
}

// Types `text` into the row's control, as a user would.
void TypeInto(QWidget* control, const QString& text) {
    // Spin boxes are typed through their inner line edit key by key so the validator can drop
    // keys; select all and Backspace clear the old value and Tab commits.
    if (auto* box = qobject_cast<QAbstractSpinBox*>(control)) {
        auto* edit = box->findChild<QLineEdit*>();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Tab);
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        // Line and text edits take the text whole; their check is made when OK is clicked.
        edit->setText(text);
    } else if (auto* lines = qobject_cast<QPlainTextEdit*>(control)) {
        lines->setPlainText(text);
    } else if (auto* box = qobject_cast<QCheckBox*>(control)) {
        // A check box has no text to type, so it is toggled.
        box->setChecked(!box->isChecked());
    }
}

}  // namespace

class OptionAgreementTest : public QObject {
    Q_OBJECT

private slots:
    // The empty file made here stays for the whole run, as the value for options whose rule wants
    // a readable file.
    void initTestCase() {
        QVERIFY(scratch_.isValid());
        readable_ = scratch_.filePath(QStringLiteral("cookies.txt"));
        QFile file(readable_);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    // A row for each wrong value of each option that is both on the command line and in the
    // window, named by option and value.
    void theWindowRefusesWhatTheCommandLineRefuses_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        for (const Option& option : Options()) {
            if (option.onCommandLine() && !option.objectName.isEmpty()) {
                for (const QString& wrong : WrongValues(option)) {
                    QTest::addRow("%s %s", qPrintable(option.name), qPrintable(wrong))
                        << option.key << wrong;
                }
            }
        }
    }
    void theWindowRefusesWhatTheCommandLineRefuses() {
        QFETCH(QString, key);
        QFETCH(QString, text);
        const Option& option = *FindOptionByKey(key);
        HarvestSettings unused;
        // The window is only tested against values the command line refuses first.
        QVERIFY2(!CommandLineSays(option, text, unused).isEmpty(), "the command line took it");

        HarvestSettings following;
        following.follow = true;  // the rows of following links take input
        SettingsDialog dialog{following};
        dialog.show();
        // Key clicks and focus need the dialog to be the active window.
        QApplication::setActiveWindow(&dialog);
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QWidget* control = dialog.control<QWidget>(option.objectName);
        QVERIFY(control);
        // Shows the tab page holding the control so it can take focus and keys.
        dialog.tabs->setCurrentWidget(control->parentWidget());
        control->setFocus();
        TypeInto(control, text);
        // A number box refuses by not taking the keys; a text by a message.
        if (auto* box = qobject_cast<QSpinBox*>(control)) {
            // The spin box must not show the typed text, and its bounds must match the option's.
            QVERIFY2(box->cleanText() != text, qPrintable(box->cleanText()));
            QCOMPARE(qint64(box->minimum()), option.minimum);
            QCOMPARE(qint64(box->maximum()), option.maximum);
            return;
        }
        if (auto* box = qobject_cast<QDoubleSpinBox*>(control)) {
            QVERIFY2(box->cleanText() != text, qPrintable(box->cleanText()));
            // This box is in seconds, so its maximum times 1000 must equal the option's maximum in
            // milliseconds.
            QCOMPARE(qint64(box->maximum() * 1000), option.maximum);
            return;
        }
        // Text rows are refused at OK by the message box named settingsProblemBox, and the dialog
        // stays rejected.
        dialog.buttons->button(QDialogButtonBox::Ok)->click();
        QTRY_VERIFY(dialog.findChild<QMessageBox*>(QStringLiteral("settingsProblemBox")));
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    // A value other than the default, given on the command line, is shown by
    // the window, taken back by OK, and read again from the settings file.
    void aValueRoundTripsThroughTheWindowAndTheFile_data() {
        // Rows for each option kept in the settings file that can be set.
        QTest::addColumn<QString>("key");
        for (const Option& option : Options()) {
            if (option.inFile() && option.set) {
                QTest::addRow("%s", qPrintable(option.key)) << option.key;
            }
        }
    }
    void aValueRoundTripsThroughTheWindowAndTheFile() {
        QFETCH(QString, key);
        const Option& option = *FindOptionByKey(key);
        HarvestSettings given;
        // Options on the command line get their value by parsing; the rest are set directly, a
        // flag by flipping its default.
        if (option.onCommandLine()) {
            QCOMPARE(CommandLineSays(option, OtherValue(option, readable_), given), QString());
        } else {
            QString why;
            const auto value =
                option.kind == OptionKind::Flag
                    ? std::optional<OptionValue>(!std::get<bool>(option.defaultValue))
                    : option.FromText(OtherValue(option, readable_), why);
            QVERIFY2(value, qPrintable(why));
            option.set(given, *value);
        }
        // A value equal to the default would make the round trip prove nothing.
        QVERIFY2(option.get(given) != option.get(HarvestSettings()), "the value is the default");

        SettingsDialog dialog{given};
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // OK with nothing edited must accept and give back the same value.
        dialog.buttons->button(QDialogButtonBox::Ok)->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const HarvestSettings shown = dialog.settings();
        QVERIFY(option.get(shown) == option.get(given));

        const QString path = scratch_.filePath(QStringLiteral("zamuro.conf"));
        // Removed so that a file left by an earlier row cannot lend this row its value.
        QFile::remove(path);
        {
            // The QSettings is destroyed at the end of the block, writing the file before it is
            // read back.
            QSettings file(path, QSettings::IniFormat);
            SettingsStore(file).SaveHarvestSettings(shown);
        }
        QSettings file(path, QSettings::IniFormat);
        QVERIFY(option.get(SettingsStore(file).LoadHarvestSettings()) == option.get(given));
    }

    // The window offers a row for every setting whose declaration names one.
    void everyDeclaredRowIsShown() {
        // The dialog is not shown; only its controls are looked up.
        SettingsDialog dialog{HarvestSettings()};
        for (const Option& option : Options()) {
            if (!option.objectName.isEmpty()) {
                QWidget* control = dialog.control<QWidget>(option.objectName);
                QVERIFY2(control, qPrintable(option.objectName));
                // Each row's control must also carry an accessible name.
                QVERIFY(!control->accessibleName().isEmpty());
            }
        }
    }

private:
    // Lives as long as the test object, so the readable file stays for every row.
    QTemporaryDir scratch_;
    QString readable_;
};

// Builds the QApplication the dialogs need and runs every slot.
QTEST_MAIN(OptionAgreementTest)
#include "option_agreement_test.moc"
