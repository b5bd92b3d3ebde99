/*
 * Builds the settings dialog from the option table and checks it on OK. Each tab first gets one
 * row for each labelled Options() entry of that tab, made by kind in MakeRow and recorded in rows_
 * with its entry. Then a per-tab function adds hand-built rows (combo boxes, the header editor,
 * cookie and sign-in rows), inserted at positions counted among the table rows. accept runs Check
 * on a copy of settings_: CheckRow writes each table row through option.set, then CheckHandWritten
 * reads the hand-built controls. The first problem points at its control and is shown, and
 * settings_ changes only when everything passes. Number boxes are watched so input they could not
 * read is still reported after they put their value back.
 */
#include "settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <optional>

#include "browser_choice.h"
#include "file_types.h"
#include "settings_schema.h"
#include "settings_store.h"

namespace zamuro::ui {

namespace {

// The label of a row, and the control's name for screen readers.
template <typename Widget>
Widget* Named(Widget* widget, const QString& objectName, const QString& accessibleName) {
    // Returns the same pointer, so making, naming and storing a control fit in one expression.
    widget->setObjectName(objectName);
    widget->setAccessibleName(accessibleName);
    return widget;
}

QCheckBox* MakeCheckBox(const QString& name, const QString& text, bool checked, QWidget* parent) {
    auto* box = Named(new QCheckBox(text, parent), name, text);
    box->setChecked(checked);
    return box;
}

QLineEdit* MakeLineEdit(const QString& name, const QString& label, const QString& text,
                        qsizetype maxLength, QWidget* parent) {
    auto* edit = Named(new QLineEdit(text, parent), name, label);
    // The schema's qsizetype limit is narrowed to the int that QLineEdit takes.
    edit->setMaxLength(int(maxLength));
    return edit;
}

// A text of the option table (a label, a grey hint, a tool tip): written in
// Japanese there, shown in the window's language.
QString TableText(const QString& text) {
    // Empty texts skip the lookup and stay empty. The Japanese source text is passed as UTF-8
    // because that is the lookup key.
    return text.isEmpty()
               ? text
               : QCoreApplication::translate("SettingsDialog", text.toUtf8().constData());
}

// A row's label, without the colon the form shows after it.
QString Label(const QString& name) {
    // The full-width colon is part of the translatable text, so a translation can use its own
    // colon.
    return QCoreApplication::translate("SettingsDialog", "%1：", "a row's label").arg(name);
}

// A label without the note in brackets at its end, as messages name it.
QString ShortLabel(const QString& label) {
    // A label ending in a full-width bracket loses everything from the last opening one: a label
    // ending （秒） drops that note. If there is no opening bracket, left(-1) keeps the whole label.
    if (label.endsWith(u'）')) {
        return label.left(label.lastIndexOf(u'（'));
    }
    // Only " (" with a leading space counts, so a bracket inside a word does not cut the label:
    // "Timeout (seconds)" becomes "Timeout".
    if (label.endsWith(u')') && label.contains(QLatin1StringView(" ("))) {
        return label.left(label.lastIndexOf(QLatin1StringView(" (")));
    }
    return label;
}

// What the window says of a text its rule refuses.
QString RuleProblem(TextRule rule, const QString& label, const QString& text) {
    switch (rule) {
        case TextRule::OneLine:
            return QCoreApplication::translate("SettingsDialog",
                                               "「%1」は改行を含まない１行で入力してください．")
                .arg(label);
        // The refused text is compiled again only to quote its error string in the message.
        case TextRule::Pattern:
            return QCoreApplication::translate("SettingsDialog",
                                               "「%1」は正しい正規表現で入力してください（%2）．")
                .arg(label, QRegularExpression(text).errorString());
        case TextRule::FolderTemplate:
            return QCoreApplication::translate("SettingsDialog",
                                               "「%1」は {host}，{page}，{date} と文字を「/」で"
                                               "区切って入力してください（例：{host}/{page}）．")
                .arg(label);
        // Rules without a message of their own get this generic one.
        default:
            return QCoreApplication::translate("SettingsDialog", "「%1」を正しく入力してください．")
                .arg(label);
    }
}

}  // namespace

SecondsBox::SecondsBox(QWidget* parent) : QDoubleSpinBox(parent) {
    // Three decimals give millisecond resolution, the unit MakeRow stores and CheckRow writes
    // back.
    setDecimals(3);
}

QString SecondsBox::textFromValue(double value) const {
    // Shortest form shows 2.5 rather than 2.500 and 2 rather than 2.000, still capped at three
    // decimals. toString can insert the locale's group separator, which is removed unless the box
    // is set to show one.
    QString text = locale().toString(value, 'f', QLocale::FloatingPointShortest);
    if (!isGroupSeparatorShown()) {
        text.remove(locale().groupSeparator());
    }
    return text;
}

SettingsDialog::SettingsDialog(const HarvestSettings& settings, QWidget* parent)
    : QDialog(parent), settings_(settings) {
    setObjectName(QStringLiteral("settingsDialog"));
    setWindowTitle(QCoreApplication::translate("SettingsDialog", "設定"));

    tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("settingsTabs"));
    using namespace std::placeholders;
    // Each table tab is bound to the member that adds its hand-built rows once its table rows
    // exist. The display tab is built by hand only.
    tabs->addTab(MakeTab(SettingsTab::Fetch, QStringLiteral("fetchTab"),
                         std::bind(&SettingsDialog::AddFetchRows, this, _1, _2)),
                 QCoreApplication::translate("SettingsDialog", "取得"));
    tabs->addTab(MakeTab(SettingsTab::Connection, QStringLiteral("connectionTab"),
                         std::bind(&SettingsDialog::AddConnectionRows, this, _1, _2)),
                 QCoreApplication::translate("SettingsDialog", "接続"));
    tabs->addTab(MakeTab(SettingsTab::Reading, QStringLiteral("readingTab"),
                         std::bind(&SettingsDialog::AddReadingRows, this, _1, _2)),
                 QCoreApplication::translate("SettingsDialog", "読み取り"));
    tabs->addTab(MakeTab(SettingsTab::Storing, QStringLiteral("storingTab"),
                         std::bind(&SettingsDialog::AddStoringRows, this, _1, _2)),
                 QCoreApplication::translate("SettingsDialog", "保存"));
    tabs->addTab(MakeDisplayTab(), QCoreApplication::translate("SettingsDialog", "表示"));

    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttons"));
    // The OK text is set outright and left untranslated, unlike Cancel.
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)
        ->setText(QCoreApplication::translate("SettingsDialog", "キャンセル"));
    // accepted goes to the overridden accept, which keeps the dialog open while a check fails.
    connect(buttons, &QDialogButtonBox::accepted, this, &SettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SettingsDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(buttons);
}

QWidget* SettingsDialog::MakeTab(SettingsTab tab, const QString& objectName,
                                 const std::function<void(QWidget*, QFormLayout*)>& extra) {
    auto* page = new QWidget(this);
    page->setObjectName(objectName);
    auto* form = new QFormLayout(page);
    for (const Option& option : Options()) {
        // Entries of other tabs, and entries with no label, get no row here.
        if (option.tab != tab || option.label.isEmpty()) {
            continue;
        }
        QWidget* control = MakeRow(option, page);
        // rows_ pairs each control with its entry in tab order, and Check walks the rows in that
        // same order.
        rows_.emplace_back(&option, control);
        // A flag's text sits on its check box, so its form label is left empty.
        if (option.kind == OptionKind::Flag) {
            form->addRow(QString(), control);
        } else {
            form->addRow(Label(TableText(option.label)), control);
        }
    }
    // The extra rows come after the table rows, so their insertRow indices count among rows that
    // already exist.
    extra(page, form);
    return page;
}

QWidget* SettingsDialog::MakeRow(const Option& option, QWidget* page) {
    // The variant alternative read below must match the kind: bool for Flag, qint64 for the number
    // kinds.
    const OptionValue value = option.get(settings_);
    QWidget* control = nullptr;
    switch (option.kind) {
        case OptionKind::Flag: {
            auto* box = new QCheckBox(TableText(option.label), page);
            box->setChecked(std::get<bool>(value));
            control = box;
            break;
        }
        case OptionKind::Number:
        case OptionKind::PageSize: {
            auto* box = new QSpinBox(page);
            box->setRange(int(option.minimum), int(option.maximum));
            // Page sizes are stored in bytes and shown in MiB: 52428800 >> 20 = 50. Any remainder
            // under one MiB is dropped. Here minimum and maximum are already in MiB.
            const qint64 shown = option.kind == OptionKind::PageSize ? std::get<qint64>(value) >> 20
                                                                     : std::get<qint64>(value);
            // A stored value outside the box's range is clamped to it instead of being refused by
            // the box.
            box->setValue(int(std::clamp(shown, option.minimum, option.maximum)));
            box->setAccelerated(true);
            if (option.kind == OptionKind::PageSize) {
                box->setSuffix(QStringLiteral(" MiB"));
            } else if (option.valueName == u"SECS") {
                box->setSuffix(QCoreApplication::translate("SettingsDialog", " 秒"));
            }
            WatchNumberBox(box);
            control = box;
            break;
        }
        case OptionKind::Seconds: {
            auto* box = new SecondsBox(page);
            box->setRange(double(option.minimum) / 1000.0, double(option.maximum) / 1000.0);
            box->setSingleStep(0.5);
            box->setSuffix(QCoreApplication::translate("SettingsDialog", " 秒"));
            // Milliseconds are shown as seconds: 2500 becomes 2.5. The range is divided the same
            // way.
            box->setValue(double(std::get<qint64>(value)) / 1000.0);
            WatchNumberBox(box);
            control = box;
            break;
        }
        default: {
            // Text kinds show the entry's own text form of the value, with its length limit and
            // hint.
            auto* edit = new QLineEdit(option.ToText(value), page);
            edit->setMaxLength(int(option.maxLength));
            edit->setPlaceholderText(TableText(option.placeholder));
            control = edit;
            break;
        }
    }
    // The name comes from the table entry. The accessible name drops the bracketed note, as
    // messages do.
    control->setObjectName(option.objectName);
    control->setAccessibleName(ShortLabel(TableText(option.label)));
    control->setToolTip(TableText(option.toolTip));
    return control;
}

void SettingsDialog::AddFetchRows(QWidget* page, QFormLayout* form) {
    typesBox = new QComboBox(page);
    typesBox->setObjectName(QStringLiteral("typesBox"));
    typesBox->setAccessibleName(
        QCoreApplication::translate("SettingsDialog", "取得するファイルの種類"));
    typesBox->addItem(QCoreApplication::translate("SettingsDialog", "読み取り方に合わせる"),
                      int(TypeChoice::ModeDefault));
    typesBox->addItem(QCoreApplication::translate("SettingsDialog", "従来の１３種類"),
                      int(TypeChoice::Classic));
    typesBox->addItem(QCoreApplication::translate("SettingsDialog", "画像・動画・音声"),
                      int(TypeChoice::Media));
    typesBox->addItem(QCoreApplication::translate("SettingsDialog", "自分で指定する"),
                      int(TypeChoice::Custom));
    // Each item carries its enum value as int data, so findData selects the stored choice.
    typesBox->setCurrentIndex(typesBox->findData(int(settings_.types)));

    customTypesEdit = new QLineEdit(settings_.customTypes.join(QStringLiteral(", ")), page);
    customTypesEdit->setObjectName(QStringLiteral("customTypesEdit"));
    customTypesEdit->setAccessibleName(
        QCoreApplication::translate("SettingsDialog", "指定する拡張子"));
    customTypesEdit->setPlaceholderText(
        QCoreApplication::translate("SettingsDialog", "例：jpg, png, webp"));
    customTypesEdit->setToolTip(
        QCoreApplication::translate("SettingsDialog", "拡張子をカンマか空白で区切って入力します"));
    customTypesEdit->setEnabled(settings_.types == TypeChoice::Custom);
    // The extensions field is editable only while "Custom" is chosen, and follows the combo box
    // from here on.
    connect(typesBox, &QComboBox::currentIndexChanged, this, [this] {
        customTypesEdit->setEnabled(typesBox->currentData().toInt() == int(TypeChoice::Custom));
    });

    existingBox = new QComboBox(page);
    existingBox->setObjectName(QStringLiteral("existingBox"));
    existingBox->setAccessibleName(
        QCoreApplication::translate("SettingsDialog", "同じ名前のファイルがあるとき"));
    existingBox->addItem(QCoreApplication::translate("SettingsDialog", "置き換える"),
                         int(ExistingFiles::Replace));
    existingBox->addItem(QCoreApplication::translate("SettingsDialog", "取得しない"),
                         int(ExistingFiles::Skip));
    existingBox->addItem(
        QCoreApplication::translate("SettingsDialog", "両方残す（新しい方に番号を付ける）"),
        int(ExistingFiles::KeepBoth));
    existingBox->setCurrentIndex(existingBox->findData(int(settings_.existingFiles)));

    // Streams (HLS, DASH): the variant taken, the heights offered as a list.
    streamQualityBox = new QComboBox(page);
    streamQualityBox->setObjectName(QStringLiteral("streamQualityBox"));
    streamQualityBox->setAccessibleName(
        QCoreApplication::translate("SettingsDialog", "動画の画質"));
    // Item data are the values saved as streamQuality: "best", a height such as "720", or "worst".
    streamQualityBox->addItem(QCoreApplication::translate("SettingsDialog", "最高"),
                              QStringLiteral("best"));
    for (const int height : {1080, 720, 480, 360}) {
        streamQualityBox->addItem(
            QCoreApplication::translate("SettingsDialog", "%1 ライン以下で最高").arg(height),
            QString::number(height));
    }
    streamQualityBox->addItem(QCoreApplication::translate("SettingsDialog", "最低"),
                              QStringLiteral("worst"));
    // A stored value missing from the list, such as "540", gets an item of its own. It can then be
    // selected and is kept on OK rather than replaced.
    if (streamQualityBox->findData(settings_.streamQuality) < 0) {
        streamQualityBox->addItem(
            QCoreApplication::translate("SettingsDialog", "%1 ライン以下で最高")
                .arg(settings_.streamQuality),
            settings_.streamQuality);
    }
    streamQualityBox->setCurrentIndex(streamQualityBox->findData(settings_.streamQuality));
    // A live stream is recorded only for a time given.
    auto* liveTimeBox = control<QSpinBox>(QStringLiteral("liveTimeBox"));
    // The special text shows in place of the box's minimum value, so the minimum means no
    // recording.
    liveTimeBox->setSpecialValueText(QCoreApplication::translate("SettingsDialog", "録画しない"));

    // Rows 3, 4 and 5 land after the first three table rows of this tab, so reordering the table
    // moves them.
    form->insertRow(3, QCoreApplication::translate("SettingsDialog", "取得するファイルの種類："),
                    typesBox);
    form->insertRow(4, QCoreApplication::translate("SettingsDialog", "指定する拡張子："),
                    customTypesEdit);
    form->insertRow(5,
                    QCoreApplication::translate("SettingsDialog", "同じ名前のファイルがあるとき："),
                    existingBox);
    // Above the live recording's time, the stream's other row.
    int liveRow = -1;
    // The live row's index is read after the three insertions above, which have shifted it.
    form->getWidgetPosition(liveTimeBox, &liveRow, nullptr);
    form->insertRow(liveRow, QCoreApplication::translate("SettingsDialog", "動画の画質："),
                    streamQualityBox);
}

void SettingsDialog::AddConnectionRows(QWidget* page, QFormLayout* form) {
    const TransferSettings& transfer = settings_.transfer;
    headersEdit =
        Named(new QPlainTextEdit(transfer.headers.join(u'\n'), page), QStringLiteral("headersEdit"),
              QCoreApplication::translate("SettingsDialog", "追加のヘッダー"));
    headersEdit->setPlaceholderText(
        QCoreApplication::translate("SettingsDialog", "例：Accept-Language: ja"));
    headersEdit->setToolTip(QCoreApplication::translate(
        "SettingsDialog", "「名前: 値」を１行に１つ，ページとすべてのファイルの要求に付けます"));
    // Tab moves focus instead of typing a tab, and no wrapping keeps one header per line.
    headersEdit->setTabChangesFocus(true);
    headersEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Height fits three lines plus the frame and a 4-pixel margin above and below.
    headersEdit->setFixedHeight(headersEdit->fontMetrics().lineSpacing() * 3 +
                                2 * (headersEdit->frameWidth() + 4));

    cookiesFileEdit =
        MakeLineEdit(QStringLiteral("cookiesFileEdit"),
                     QCoreApplication::translate("SettingsDialog", "クッキーのファイル"),
                     transfer.cookiesFile, setting::kCookiesFile.maxLength, page);
    cookiesFileEdit->setPlaceholderText(
        QCoreApplication::translate("SettingsDialog", "空欄：使わない"));
    cookiesFileEdit->setToolTip(QCoreApplication::translate(
        "SettingsDialog",
        "ブラウザーの拡張機能などが書き出す cookies.txt（Netscape 形式）です．"
        "書き換えることはありません"));
    cookiesBrowseButton =
        Named(new QPushButton(QCoreApplication::translate("SettingsDialog", "参照…"), page),
              QStringLiteral("cookiesBrowseButton"),
              QCoreApplication::translate("SettingsDialog", "クッキーのファイルを選ぶ"));
    connect(cookiesBrowseButton, &QPushButton::clicked, this, &SettingsDialog::BrowseCookiesFile);
    auto* cookiesRow = new QHBoxLayout;
    cookiesRow->addWidget(cookiesFileEdit, 1);
    cookiesRow->addWidget(cookiesBrowseButton);

    limitRateEdit = MakeLineEdit(QStringLiteral("limitRateEdit"),
                                 QCoreApplication::translate("SettingsDialog", "転送速度の上限"),
                                 ByteSizeToText(transfer.limitRate), 32, page);
    limitRateEdit->setPlaceholderText(
        QCoreApplication::translate("SettingsDialog", "空欄：制限なし"));
    limitRateEdit->setToolTip(QCoreApplication::translate(
        "SettingsDialog", "１秒あたりのバイト数です．K，M，G を付けられます（例：500K，2M）"));

    // Headers and cookies go at rows 5 and 6. AddSignInRows then inserts at 7 and 8, just after
    // the cookies row, and the rate row is appended last.
    form->insertRow(5,
                    QCoreApplication::translate("SettingsDialog", "追加のヘッダー（１行に１つ）："),
                    headersEdit);
    form->insertRow(6, Label(QCoreApplication::translate("SettingsDialog", "クッキーのファイル")),
                    cookiesRow);
    AddSignInRows(page, form);
    form->addRow(QCoreApplication::translate("SettingsDialog", "転送速度の上限（１秒あたり）："),
                 limitRateEdit);
}

void SettingsDialog::AddReadingRows(QWidget* page, QFormLayout* form) {
    wholePageDefaultBox = MakeCheckBox(
        QStringLiteral("wholePageDefaultBox"),
        QCoreApplication::translate("SettingsDialog", "「ページ全体から取得」を最初から選ぶ"),
        settings_.mode == ReadingMode::WholePage, page);
    // Row 0 puts this box above every table row of the tab.
    form->insertRow(0, QString(), wholePageDefaultBox);
    // The limits of following links matter only when links are followed.
    auto* followBox = control<QCheckBox>(QStringLiteral("followBox"));
    const auto followChosen = [this](bool on) {
        // These names are the object names the table gives the follow-related controls.
        for (const char* name : {"followOtherSitesBox", "followPatternEdit", "maxPagesBox"}) {
            control<QWidget>(QLatin1StringView(name))->setEnabled(on);
        }
    };
    // The start state comes from the stored setting, which is also the follow box's initial value.
    followChosen(settings_.follow);
    connect(followBox, &QCheckBox::toggled, this, followChosen);
}

void SettingsDialog::AddStoringRows(QWidget* page, QFormLayout* form) {
    auto* explanation =
        new QLabel(QCoreApplication::translate(
                       "SettingsDialog",
                       "ダウンロード先の中に，ページごとのフォルダを作って保存します．\n"
                       "{host}：ページのサーバー名\n"
                       "{page}：ページの題名（ないときはアドレスの最後の部分）\n"
                       "{date}：取得した日（YYYY-MM-DD）\n"
                       "「/」：フォルダの区切り"),
                   page);
    explanation->setObjectName(QStringLiteral("folderTemplateHelp"));
    // Plain text shows the braces and slashes literally.
    explanation->setTextFormat(Qt::PlainText);
    form->addRow(QString(), explanation);
}

QWidget* SettingsDialog::MakeDisplayTab() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("displayTab"));
    languageBox = new QComboBox(page);
    languageBox->setObjectName(QStringLiteral("languageBox"));
    languageBox->setAccessibleName(QCoreApplication::translate("SettingsDialog", "言語"));
    languageBox->addItem(QCoreApplication::translate("SettingsDialog", "日本語"),
                         int(WindowLanguage::Japanese));
    // Each language is named in its own words.
    languageBox->addItem(QStringLiteral("English"), int(WindowLanguage::English));
    languageBox->addItem(QCoreApplication::translate("SettingsDialog", "システムに合わせる"),
                         int(WindowLanguage::System));
    // The language is not part of HarvestSettings. The box starts at the default, and the caller
    // sets and reads it through setLanguage and language().
    setLanguage(setting::kLanguage.defaultValue);
    auto* note = new QLabel(
        QCoreApplication::translate("SettingsDialog", "次にザムロを起動したときから変わります．"),
        page);
    note->setObjectName(QStringLiteral("languageNote"));

    auto* form = new QFormLayout(page);
    form->addRow(Label(QCoreApplication::translate("SettingsDialog", "言語")), languageBox);
    form->addRow(QString(), note);
    return page;
}

void SettingsDialog::setLanguage(WindowLanguage language) {
    languageBox->setCurrentIndex(languageBox->findData(int(language)));
}

WindowLanguage SettingsDialog::language() const {
    return WindowLanguage(languageBox->currentData().toInt());
}

void SettingsDialog::WatchNumberBox(QAbstractSpinBox* box) {
    // Keys and focus reach the box or its line edit, as Qt routes them.
    box->installEventFilter(this);
    if (auto* edit = box->findChild<QLineEdit*>()) {
        edit->installEventFilter(this);
        // Typing again is a new answer; the box putting its value back
        // is not typing.
        connect(edit, &QLineEdit::textEdited, this, [this, box] {
            if (box->hasAcceptableInput()) {
                unreadable_.remove(box);
            }
        });
    }
}

void SettingsDialog::AddSignInRows(QWidget* page, QFormLayout* form) {
    // The check box starts ticked only when the stored value parses as a browser choice.
    const std::optional<BrowserChoice> chosen =
        ParseBrowserChoice(settings_.transfer.cookiesFromBrowser);
    browserCookiesBox = MakeCheckBox(
        QStringLiteral("browserCookiesBox"),
        TableText(QString::fromUtf8(setting::kCookiesFromBrowserLabel)), chosen.has_value(), page);
    browserCookiesBox->setToolTip(QCoreApplication::translate(
        "SettingsDialog",
        "選んだブラウザーのクッキーを，取得するサーバーの分だけ送ります．"
        "ブラウザーのファイルは読むだけで，書き換えることはありません"));
    browserBox = new QComboBox(page);
    browserBox->setObjectName(QStringLiteral("browserBox"));
    browserBox->setAccessibleName(
        QCoreApplication::translate("SettingsDialog", "クッキーを使うブラウザー"));
    browserBox->addItem(QStringLiteral("Firefox"), QStringLiteral("firefox"));
    browserBox->addItem(QStringLiteral("Chromium"), QStringLiteral("chromium"));
    browserBox->addItem(QStringLiteral("Google Chrome"), QStringLiteral("chrome"));
    if (chosen) {
        // The browser enum is used as the item index, so the items must stay in the enum's order.
        browserBox->setCurrentIndex(int(chosen->browser));
        browserProfile_ = chosen->profile;
    }
    browserBox->setEnabled(browserCookiesBox->isChecked());
    // The browser can be picked only while browser cookies are on.
    connect(browserCookiesBox, &QCheckBox::toggled, browserBox, &QWidget::setEnabled);
    // A profile folder belongs to the browser it was given for.
    connect(browserBox, &QComboBox::currentIndexChanged, this, [this] { browserProfile_.clear(); });
    auto* browserRow = new QHBoxLayout;
    browserRow->addWidget(browserCookiesBox);
    browserRow->addWidget(browserBox, 1);
    // After the cookies file's row.
    form->insertRow(7, QString(), browserRow);

    clearLoginButton = Named(
        new QPushButton(QCoreApplication::translate("SettingsDialog", "ログイン情報を消去"), page),
        QStringLiteral("clearLoginButton"),
        QCoreApplication::translate("SettingsDialog", "ログインで得たクッキーを消去する"));
    clearLoginButton->setToolTip(QCoreApplication::translate(
        "SettingsDialog", "「ログイン…」で保存したクッキーをすべて消去します"));
    connect(clearLoginButton, &QPushButton::clicked, this, &SettingsDialog::ClearLogin);
    form->insertRow(8, QString(), clearLoginButton);
}

void SettingsDialog::ClearLogin() {
    // An absent jar holds no cookie; the next login makes it again.
    if (!cookieJar_.isEmpty() && QFileInfo::exists(cookieJar_) && !QFile::remove(cookieJar_)) {
        QMessageBox::warning(
            this, windowTitle(),
            QCoreApplication::translate("SettingsDialog", "ログイン情報を消去できません（%1）．")
                .arg(cookieJar_));
        return;
    }
    // Disabling the button shows the cookies are gone.
    clearLoginButton->setEnabled(false);
}

void SettingsDialog::BrowseCookiesFile() {
    const QString current = cookiesFileEdit->text();
    const QString chosen = QFileDialog::getOpenFileName(
        this, QCoreApplication::translate("SettingsDialog", "クッキーのファイルを選ぶ"),
        current.isEmpty() ? QString() : QFileInfo(current).absolutePath(),
        QCoreApplication::translate("SettingsDialog", "cookies.txt (*.txt);;すべてのファイル (*)"));
    // Cancelling returns an empty name and leaves the field as it was.
    if (!chosen.isEmpty()) {
        cookiesFileEdit->setText(chosen);
    }
}

void SettingsDialog::Point(QWidget* widget) {
    // Switches to the tab holding the widget, so the problem can be seen, then focuses it.
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->widget(i)->isAncestorOf(widget)) {
            tabs->setCurrentIndex(i);
        }
    }
    widget->setFocus();
}

QString SettingsDialog::CheckRow(const Option& option, QWidget* control, HarvestSettings& value) {
    const QString label = ShortLabel(TableText(option.label));
    if (auto* box = qobject_cast<QAbstractSpinBox*>(control)) {
        // A box flagged on leaving has already put a valid value back, so the flag is the only
        // record that the typed text was unreadable.
        if (unreadable_.contains(box) || !box->hasAcceptableInput()) {
            // Once told, the value the box put back stands as its proposal.
            unreadable_.remove(box);
            Point(box);
            box->selectAll();
            // Seconds entries keep their range in milliseconds, so 600000 is reported as 600.
            // Other boxes report the range as it is.
            const qint64 scale = option.kind == OptionKind::Seconds ? 1000 : 1;
            return QCoreApplication::translate("SettingsDialog",
                                               "「%1」は%2から%3までの数で入力してください．")
                .arg(label)
                .arg(option.minimum / scale)
                .arg(option.maximum / scale);
        }
    }
    if (auto* box = qobject_cast<QCheckBox*>(control)) {
        option.set(value, box->isChecked());
    } else if (auto* box = qobject_cast<QDoubleSpinBox*>(control)) {
        // Rounding gives whole milliseconds: 2.5 s becomes 2500, even when the double is a hair
        // off.
        option.set(value, qint64(std::llround(box->value() * 1000.0)));
    } else if (auto* box = qobject_cast<QSpinBox*>(control)) {
        // MiB back to bytes: 50 << 20 = 52428800.
        option.set(value, option.kind == OptionKind::PageSize ? qint64(box->value()) << 20
                                                              : qint64(box->value()));
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        const QString text =
            option.rule == TextRule::Pattern ? edit->text() : edit->text().trimmed();
        if (const QString why = CheckText(option.rule, text); !why.isEmpty()) {
            Point(edit);
            return RuleProblem(option.rule, label, text);
        }
        option.set(value, text);
    }
    return {};
}

QString SettingsDialog::CheckHandWritten(HarvestSettings& value) {
    // Values are written into the copy as they are read. On a later failure Check drops the copy,
    // so settings_ is untouched.
    value.streamQuality = streamQualityBox->currentData().toString();
    value.types = TypeChoice(typesBox->currentData().toInt());
    // Extensions are parsed only for "Custom". Otherwise the stored list is kept as it was.
    if (value.types == TypeChoice::Custom) {
        const std::optional<QStringList> types = ParseTypeList(customTypesEdit->text());
        if (!types) {
            Point(customTypesEdit);
            return QCoreApplication::translate(
                       "SettingsDialog",
                       "指定する拡張子を正しく入力してください．\n\n"
                       "拡張子をカンマか空白で区切って入力します（例：jpg, png, webp）．"
                       "使える文字は英数字と「_」「-」で，１つ%1文字まで，%2個までです．")
                .arg(setting::kCustomTypes.maxLength)
                .arg(setting::kCustomTypes.maxCount);
        }
        value.customTypes = *types;
    }
    value.existingFiles = ExistingFiles(existingBox->currentData().toInt());
    value.mode = wholePageDefaultBox->isChecked() ? ReadingMode::WholePage : ReadingMode::Keyword;

    QStringList headers;
    for (const QString& line : headersEdit->toPlainText().split(u'\n')) {
        const QString header = line.trimmed();
        // Blank lines are skipped before the check and before counting, so they never count toward
        // the limit.
        if (header.isEmpty()) {
            continue;
        }
        if (!CheckText(TextRule::HeaderLine, header).isEmpty()) {
            Point(headersEdit);
            return QCoreApplication::translate(
                       "SettingsDialog",
                       "「追加のヘッダー」の「%1」は「名前: 値」の形で入力してください．\n\n"
                       "名前に使えるのは英数字と「-」などの記号で，空白は使えません．")
                .arg(header);
        }
        headers.append(header);
    }
    if (headers.size() > setting::kHeaders.maxCount) {
        Point(headersEdit);
        return QCoreApplication::translate("SettingsDialog",
                                           "「追加のヘッダー」は%1行までで入力してください．")
            .arg(setting::kHeaders.maxCount);
    }
    value.transfer.headers = headers;
    const QString cookiesFile = cookiesFileEdit->text().trimmed();
    // The readability check runs only for a non-empty path. Empty means no cookie file.
    if (!cookiesFile.isEmpty() && !CheckText(TextRule::ReadableFile, cookiesFile).isEmpty()) {
        Point(cookiesFileEdit);
        return QCoreApplication::translate("SettingsDialog",
                                           "「クッキーのファイル」を読めません（%1）．")
            .arg(cookiesFile);
    }
    value.transfer.cookiesFile = cookiesFile;
    // Cleared first, so unticking the box removes the stored browser. Ticked gives "firefox", or
    // "firefox:work" when a profile was kept.
    value.transfer.cookiesFromBrowser.clear();
    if (browserCookiesBox->isChecked()) {
        value.transfer.cookiesFromBrowser =
            browserBox->currentData().toString() +
            (browserProfile_.isEmpty() ? QString() : u':' + browserProfile_);
    }
    const QString rateText = limitRateEdit->text().trimmed();
    // An empty field means 0, no limit. Text that will not parse gives no value and is refused.
    const std::optional<qint64> rate = rateText.isEmpty() ? 0 : ParseByteSize(rateText);
    if (!rate) {
        Point(limitRateEdit);
        return QCoreApplication::translate(
            "SettingsDialog",
            "「転送速度の上限」は１秒あたりのバイト数を 500K，2M のように入力してください"
            "（空欄：制限なし）．");
    }
    value.transfer.limitRate = *rate;
    return {};
}

QString SettingsDialog::Check() {
    HarvestSettings value = settings_;
    // The first problem stops the check. Table rows come first, in tab order, then the hand-built
    // rows.
    for (const auto& [option, control] : rows_) {
        if (const QString problem = CheckRow(*option, control, value); !problem.isEmpty()) {
            return problem;
        }
    }
    if (const QString problem = CheckHandWritten(value); !problem.isEmpty()) {
        return problem;
    }
    // settings_ is replaced only when every row passed.
    settings_ = value;
    return {};
}

bool SettingsDialog::eventFilter(QObject* watched, QEvent* event) {
    auto* box = qobject_cast<QAbstractSpinBox*>(watched);
    // Events on a box's inner line edit are treated as events of the box, its parent.
    if (box == nullptr && qobject_cast<QLineEdit*>(watched) != nullptr) {
        box = qobject_cast<QAbstractSpinBox*>(watched->parent());
    }
    if (box != nullptr) {
        // Switching tabs hides the box, which puts its value back too.
        const bool leaving = event->type() == QEvent::FocusOut || event->type() == QEvent::Hide ||
                             (event->type() == QEvent::KeyPress &&
                              (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return ||
                               static_cast<QKeyEvent*>(event)->key() == Qt::Key_Enter));
        if (leaving && !box->hasAcceptableInput()) {
            unreadable_.insert(box);
        }
    }
    // Events are always passed on, never consumed.
    return QDialog::eventFilter(watched, event);
}

void SettingsDialog::accept() {
    const QString problem = Check();
    if (!problem.isEmpty()) {
        auto* box =
            new QMessageBox(QMessageBox::Warning, windowTitle(), problem, QMessageBox::Ok, this);
        box->setObjectName(QStringLiteral("settingsProblemBox"));
        box->setTextFormat(Qt::PlainText);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        return;
    }
    QDialog::accept();
}

}  // namespace zamuro::ui
