#include "settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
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
#include <cmath>
#include <optional>

#include "file_types.h"
#include "settings_schema.h"
#include "settings_store.h"

namespace zamuro::ui {

namespace {

// The label of a row, and the control's name for screen readers.
template <typename Widget>
Widget* Named(Widget* widget, const QString& objectName, const QString& accessibleName) {
    widget->setObjectName(objectName);
    widget->setAccessibleName(accessibleName);
    return widget;
}

QSpinBox* MakeSpinBox(const QString& name, const IntSetting& setting, int value, QWidget* parent) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(name);
    box->setRange(setting.minimum, setting.maximum);
    box->setValue(value);
    box->setAccelerated(true);
    return box;
}

QCheckBox* MakeCheckBox(const QString& name, const QString& text, bool checked, QWidget* parent) {
    auto* box = Named(new QCheckBox(text, parent), name, text);
    box->setChecked(checked);
    return box;
}

QLineEdit* MakeLineEdit(const QString& name, const QString& label, const QString& text,
                        qsizetype maxLength, QWidget* parent) {
    auto* edit = Named(new QLineEdit(text, parent), name, label);
    edit->setMaxLength(int(maxLength));
    return edit;
}

// A row's label, without the colon the form shows after it.
QString Label(const QString& name) {
    return name + QCoreApplication::translate("SettingsDialog", "：");
}

}  // namespace

SecondsBox::SecondsBox(QWidget* parent) : QDoubleSpinBox(parent) {
    setDecimals(3);
}

QString SecondsBox::textFromValue(double value) const {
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
    tabs->addTab(MakeFetchTab(settings), QCoreApplication::translate("SettingsDialog", "取得"));
    tabs->addTab(MakeConnectionTab(settings),
                 QCoreApplication::translate("SettingsDialog", "接続"));
    tabs->addTab(MakeReadingTab(settings),
                 QCoreApplication::translate("SettingsDialog", "読み取り"));
    tabs->addTab(MakeStoringTab(settings), QCoreApplication::translate("SettingsDialog", "保存"));
    tabs->addTab(MakeDisplayTab(), QCoreApplication::translate("SettingsDialog", "表示"));
    WatchNumberBoxes();

    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttons"));
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)
        ->setText(QCoreApplication::translate("SettingsDialog", "キャンセル"));
    connect(buttons, &QDialogButtonBox::accepted, this, &SettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SettingsDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(buttons);
}

QWidget* SettingsDialog::MakeFetchTab(const HarvestSettings& settings) {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("fetchTab"));

    parallelBox = MakeSpinBox(QStringLiteral("parallelBox"), setting::kParallelTransfers,
                              settings.parallelTransfers, page);
    parallelBox->setAccessibleName(
        QCoreApplication::translate("SettingsDialog", "同時に取得するファイル数"));
    parallelBox->setToolTip(QCoreApplication::translate(
        "SettingsDialog",
        "１つのサーバーへの，また全体での接続の数です（HTTP/1.1 では１接続に１ファイル）"));
    streamsBox = MakeSpinBox(QStringLiteral("streamsBox"), setting::kStreamsPerConnection,
                             settings.streamsPerConnection, page);
    streamsBox->setAccessibleName(
        QCoreApplication::translate("SettingsDialog", "１つの接続で同時に取得するファイル数"));
    streamsBox->setToolTip(QCoreApplication::translate(
        "SettingsDialog",
        "HTTP/2 のサーバーで１つの接続に同時に流すファイルの数です（サーバーの上限まで）"));
    retriesBox =
        MakeSpinBox(QStringLiteral("retriesBox"), setting::kRetries, settings.retries, page);
    retriesBox->setAccessibleName(QCoreApplication::translate("SettingsDialog", "再試行の回数"));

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
    typesBox->setCurrentIndex(typesBox->findData(int(settings.types)));

    customTypesEdit = new QLineEdit(settings.customTypes.join(QStringLiteral(", ")), page);
    customTypesEdit->setObjectName(QStringLiteral("customTypesEdit"));
    customTypesEdit->setAccessibleName(
        QCoreApplication::translate("SettingsDialog", "指定する拡張子"));
    customTypesEdit->setPlaceholderText(
        QCoreApplication::translate("SettingsDialog", "例：jpg, png, webp"));
    customTypesEdit->setToolTip(
        QCoreApplication::translate("SettingsDialog", "拡張子をカンマか空白で区切って入力します"));
    customTypesEdit->setEnabled(settings.types == TypeChoice::Custom);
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
    existingBox->setCurrentIndex(existingBox->findData(int(settings.existingFiles)));

    continueBox = MakeCheckBox(
        QStringLiteral("continueBox"),
        QCoreApplication::translate("SettingsDialog",
                                    "中断した大きなファイル（1 MiB 以上）は次回に続きから取得する"),
        settings.continuePartials, page);
    serverTimesBox =
        MakeCheckBox(QStringLiteral("serverTimesBox"),
                     QCoreApplication::translate("SettingsDialog",
                                                 "ファイルの更新日時をサーバーが示す日時にする"),
                     settings.serverTimes, page);
    contentDispositionBox = MakeCheckBox(
        QStringLiteral("contentDispositionBox"),
        QCoreApplication::translate(
            "SettingsDialog", "サーバーが示すファイル名で保存する（ページ全体から取得するとき）"),
        settings.contentDisposition, page);
    largestOnlyBox =
        MakeCheckBox(QStringLiteral("largestOnlyBox"),
                     QCoreApplication::translate(
                         "SettingsDialog", "同じ画像の大きさ違いは一番大きいものだけを取得する"),
                     settings.largestOnly, page);

    auto* form = new QFormLayout(page);
    form->addRow(QCoreApplication::translate("SettingsDialog", "同時に取得するファイル数："),
                 parallelBox);
    form->addRow(
        QCoreApplication::translate("SettingsDialog", "１つの接続で同時に取得する数（HTTP/2）："),
        streamsBox);
    form->addRow(QCoreApplication::translate("SettingsDialog", "失敗したときの再試行の回数："),
                 retriesBox);
    form->addRow(QCoreApplication::translate("SettingsDialog", "取得するファイルの種類："),
                 typesBox);
    form->addRow(QCoreApplication::translate("SettingsDialog", "指定する拡張子："),
                 customTypesEdit);
    form->addRow(QCoreApplication::translate("SettingsDialog", "同じ名前のファイルがあるとき："),
                 existingBox);
    form->addRow(QString(), continueBox);
    form->addRow(QString(), serverTimesBox);
    form->addRow(QString(), contentDispositionBox);
    form->addRow(QString(), largestOnlyBox);
    return page;
}

QWidget* SettingsDialog::MakeConnectionTab(const HarvestSettings& settings) {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("connectionTab"));
    const TransferSettings& transfer = settings.transfer;

    connectTimeoutBox =
        MakeSpinBox(QStringLiteral("connectTimeoutBox"), setting::kConnectTimeoutSeconds,
                    ToSeconds(transfer.connectTimeout, setting::kConnectTimeoutSeconds), page);
    connectTimeoutBox->setAccessibleName(
        QCoreApplication::translate("SettingsDialog", "接続を待つ時間"));
    stallTimeoutBox =
        MakeSpinBox(QStringLiteral("stallTimeoutBox"), setting::kStallTimeoutSeconds,
                    ToSeconds(transfer.stallTimeout, setting::kStallTimeoutSeconds), page);
    stallTimeoutBox->setAccessibleName(
        QCoreApplication::translate("SettingsDialog", "受信が止まってから待つ時間"));
    pageSizeBox = MakeSpinBox(QStringLiteral("pageSizeBox"), setting::kMaxPageMiB,
                              ToMiB(transfer.maxPageBytes, setting::kMaxPageMiB), page);
    pageSizeBox->setAccessibleName(
        QCoreApplication::translate("SettingsDialog", "ページの大きさの上限"));
    for (QSpinBox* box : {connectTimeoutBox, stallTimeoutBox}) {
        box->setSuffix(QCoreApplication::translate("SettingsDialog", " 秒"));
    }
    pageSizeBox->setSuffix(QStringLiteral(" MiB"));

    refererBox = MakeCheckBox(
        QStringLiteral("refererBox"),
        QCoreApplication::translate("SettingsDialog", "ページのアドレスをRefererとして送る"),
        settings.sendReferer, page);

    userAgentEdit = MakeLineEdit(QStringLiteral("userAgentEdit"), QStringLiteral("User-Agent"),
                                 transfer.userAgent, setting::kUserAgent.maxLength, page);
    userAgentEdit->setPlaceholderText(
        QCoreApplication::translate("SettingsDialog", "空欄：ZAMURO/バージョン"));

    headersEdit =
        Named(new QPlainTextEdit(transfer.headers.join(u'\n'), page), QStringLiteral("headersEdit"),
              QCoreApplication::translate("SettingsDialog", "追加のヘッダー"));
    headersEdit->setPlaceholderText(
        QCoreApplication::translate("SettingsDialog", "例：Accept-Language: ja"));
    headersEdit->setToolTip(QCoreApplication::translate(
        "SettingsDialog", "「名前: 値」を１行に１つ，ページとすべてのファイルの要求に付けます"));
    headersEdit->setTabChangesFocus(true);
    headersEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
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

    waitBox = Named(new SecondsBox(page), QStringLiteral("waitBox"),
                    QCoreApplication::translate("SettingsDialog", "同じサーバーへの要求の間隔"));
    waitBox->setRange(setting::kWaitMilliseconds.minimum / 1000.0,
                      setting::kWaitMilliseconds.maximum / 1000.0);
    waitBox->setSingleStep(0.5);
    waitBox->setSuffix(QCoreApplication::translate("SettingsDialog", " 秒"));
    waitBox->setValue(double(transfer.wait.count()) / 1000.0);
    randomWaitBox = MakeCheckBox(
        QStringLiteral("randomWaitBox"),
        QCoreApplication::translate("SettingsDialog", "間隔を 0.5 倍から 1.5 倍の間で変える"),
        transfer.randomWait, page);

    limitRateEdit = MakeLineEdit(QStringLiteral("limitRateEdit"),
                                 QCoreApplication::translate("SettingsDialog", "転送速度の上限"),
                                 ByteSizeToText(transfer.limitRate), 32, page);
    limitRateEdit->setPlaceholderText(
        QCoreApplication::translate("SettingsDialog", "空欄：制限なし"));
    limitRateEdit->setToolTip(QCoreApplication::translate(
        "SettingsDialog", "１秒あたりのバイト数です．K，M，G を付けられます（例：500K，2M）"));

    auto* form = new QFormLayout(page);
    form->addRow(QCoreApplication::translate("SettingsDialog", "接続を待つ時間："),
                 connectTimeoutBox);
    form->addRow(QCoreApplication::translate("SettingsDialog", "受信が止まってから待つ時間："),
                 stallTimeoutBox);
    form->addRow(QCoreApplication::translate("SettingsDialog", "ページの大きさの上限："),
                 pageSizeBox);
    form->addRow(QString(), refererBox);
    form->addRow(Label(QStringLiteral("User-Agent")), userAgentEdit);
    form->addRow(QCoreApplication::translate("SettingsDialog", "追加のヘッダー（１行に１つ）："),
                 headersEdit);
    form->addRow(Label(QCoreApplication::translate("SettingsDialog", "クッキーのファイル")),
                 cookiesRow);
    form->addRow(Label(QCoreApplication::translate("SettingsDialog", "同じサーバーへの要求の間隔")),
                 waitBox);
    form->addRow(QString(), randomWaitBox);
    form->addRow(QCoreApplication::translate("SettingsDialog", "転送速度の上限（１秒あたり）："),
                 limitRateEdit);
    return page;
}

QWidget* SettingsDialog::MakeReadingTab(const HarvestSettings& settings) {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("readingTab"));

    wholePageDefaultBox = MakeCheckBox(
        QStringLiteral("wholePageDefaultBox"),
        QCoreApplication::translate("SettingsDialog", "「ページ全体から取得」を最初から選ぶ"),
        settings.mode == ReadingMode::WholePage, page);

    followBox =
        MakeCheckBox(QStringLiteral("followBox"),
                     QCoreApplication::translate("SettingsDialog", "リンク先のページも読む"),
                     settings.follow, page);
    followBox->setToolTip(QCoreApplication::translate(
        "SettingsDialog", "ページがリンクしているページも読み，そこにあるファイルも取得します"));
    followOtherSitesBox =
        MakeCheckBox(QStringLiteral("followOtherSitesBox"),
                     QCoreApplication::translate("SettingsDialog", "ほかのサイトのページも読む"),
                     settings.followOtherSites, page);
    followPatternEdit =
        MakeLineEdit(QStringLiteral("followPatternEdit"),
                     QCoreApplication::translate("SettingsDialog", "読むページのアドレスの条件"),
                     settings.followPattern, setting::kFollowPattern.maxLength, page);
    followPatternEdit->setPlaceholderText(
        QCoreApplication::translate("SettingsDialog", "空欄：すべて（例：/photo/）"));
    followPatternEdit->setToolTip(QCoreApplication::translate(
        "SettingsDialog", "アドレスのどこかがこの正規表現に合うページだけを読みます"));
    maxPagesBox =
        MakeSpinBox(QStringLiteral("maxPagesBox"), setting::kMaxPages, settings.maxPages, page);
    maxPagesBox->setAccessibleName(
        QCoreApplication::translate("SettingsDialog", "読むページの数の上限"));
    const auto followChosen = [this](bool on) {
        for (QWidget* each :
             std::initializer_list<QWidget*>{followOtherSitesBox, followPatternEdit, maxPagesBox}) {
            each->setEnabled(on);
        }
    };
    followChosen(settings.follow);
    connect(followBox, &QCheckBox::toggled, this, followChosen);

    nextPagesBox =
        MakeSpinBox(QStringLiteral("nextPagesBox"), setting::kNextPages, settings.nextPages, page);
    nextPagesBox->setAccessibleName(
        QCoreApplication::translate("SettingsDialog", "次のページをたどる数"));
    nextPagesBox->setToolTip(QCoreApplication::translate(
        "SettingsDialog",
        "ページが rel=\"next\" で示す次のページを，この数だけたどって取得します（0：たどらない）"));
    ignoreRobotsBox = MakeCheckBox(
        QStringLiteral("ignoreRobotsBox"),
        QCoreApplication::translate("SettingsDialog", "たどったページでも robots.txt に従わない"),
        settings.ignoreRobots, page);

    auto* form = new QFormLayout(page);
    form->addRow(QString(), wholePageDefaultBox);
    form->addRow(QString(), followBox);
    form->addRow(QString(), followOtherSitesBox);
    form->addRow(
        QCoreApplication::translate("SettingsDialog", "読むページのアドレスの条件（正規表現）："),
        followPatternEdit);
    form->addRow(Label(QCoreApplication::translate("SettingsDialog", "読むページの数の上限")),
                 maxPagesBox);
    form->addRow(
        QCoreApplication::translate("SettingsDialog", "次のページ（rel=\"next\"）をたどる数："),
        nextPagesBox);
    form->addRow(QString(), ignoreRobotsBox);
    return page;
}

QWidget* SettingsDialog::MakeStoringTab(const HarvestSettings& settings) {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("storingTab"));

    archiveBox = MakeCheckBox(
        QStringLiteral("archiveBox"),
        QCoreApplication::translate("SettingsDialog", "取得済みのファイルを記録して次回は省く"),
        settings.useArchive, page);
    archiveBox->setToolTip(QCoreApplication::translate(
        "SettingsDialog",
        "取得したファイルのアドレスを記録し，次からはそのアドレスを取得しません"));

    folderTemplateEdit =
        MakeLineEdit(QStringLiteral("folderTemplateEdit"),
                     QCoreApplication::translate("SettingsDialog", "保存先のサブフォルダ"),
                     settings.folderTemplate, setting::kFolderTemplate.maxLength, page);
    folderTemplateEdit->setPlaceholderText(
        QCoreApplication::translate("SettingsDialog", "空欄：分けない（例：{host}/{page}）"));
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
    explanation->setTextFormat(Qt::PlainText);

    auto* form = new QFormLayout(page);
    form->addRow(QString(), archiveBox);
    form->addRow(Label(QCoreApplication::translate("SettingsDialog", "保存先のサブフォルダ")),
                 folderTemplateEdit);
    form->addRow(QString(), explanation);
    return page;
}

QWidget* SettingsDialog::MakeDisplayTab() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("displayTab"));
    languageBox = new QComboBox(page);
    languageBox->setObjectName(QStringLiteral("languageBox"));
    languageBox->setAccessibleName(QCoreApplication::translate("SettingsDialog", "言語"));
    languageBox->addItem(QCoreApplication::translate("SettingsDialog", "日本語"),
                         int(WindowLanguage::Japanese));
    languageBox->addItem(QStringLiteral("English"), int(WindowLanguage::English));
    languageBox->addItem(QCoreApplication::translate("SettingsDialog", "システムに合わせる"),
                         int(WindowLanguage::System));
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

void SettingsDialog::WatchNumberBoxes() {
    for (QAbstractSpinBox* box : std::initializer_list<QAbstractSpinBox*>{
             parallelBox, streamsBox, retriesBox, connectTimeoutBox, stallTimeoutBox, pageSizeBox,
             waitBox, maxPagesBox, nextPagesBox}) {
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
}

void SettingsDialog::BrowseCookiesFile() {
    const QString current = cookiesFileEdit->text();
    const QString chosen = QFileDialog::getOpenFileName(
        this, QCoreApplication::translate("SettingsDialog", "クッキーのファイルを選ぶ"),
        current.isEmpty() ? QString() : QFileInfo(current).absolutePath(),
        QCoreApplication::translate("SettingsDialog", "cookies.txt (*.txt);;すべてのファイル (*)"));
    if (!chosen.isEmpty()) {
        cookiesFileEdit->setText(chosen);
    }
}

void SettingsDialog::Point(QWidget* widget) {
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->widget(i)->isAncestorOf(widget)) {
            tabs->setCurrentIndex(i);
        }
    }
    widget->setFocus();
}

QString SettingsDialog::Check() {
    struct Bounded {
        QAbstractSpinBox* box;
        const char* label;
        const IntSetting& limits;
        int scale;  // the setting's units in one unit shown
    };
    const Bounded bounded[] = {
        {parallelBox, QT_TRANSLATE_NOOP("SettingsDialog", "同時に取得するファイル数"),
         setting::kParallelTransfers, 1},
        {streamsBox, QT_TRANSLATE_NOOP("SettingsDialog", "１つの接続で同時に取得する数"),
         setting::kStreamsPerConnection, 1},
        {retriesBox, QT_TRANSLATE_NOOP("SettingsDialog", "再試行の回数"), setting::kRetries, 1},
        {connectTimeoutBox, QT_TRANSLATE_NOOP("SettingsDialog", "接続を待つ時間"),
         setting::kConnectTimeoutSeconds, 1},
        {stallTimeoutBox, QT_TRANSLATE_NOOP("SettingsDialog", "受信が止まってから待つ時間"),
         setting::kStallTimeoutSeconds, 1},
        {pageSizeBox, QT_TRANSLATE_NOOP("SettingsDialog", "ページの大きさの上限"),
         setting::kMaxPageMiB, 1},
        {waitBox, QT_TRANSLATE_NOOP("SettingsDialog", "同じサーバーへの要求の間隔"),
         setting::kWaitMilliseconds, 1000},
        {maxPagesBox, QT_TRANSLATE_NOOP("SettingsDialog", "読むページの数の上限"),
         setting::kMaxPages, 1},
        {nextPagesBox, QT_TRANSLATE_NOOP("SettingsDialog", "次のページをたどる数"),
         setting::kNextPages, 1},
    };
    for (const Bounded& each : bounded) {
        if (unreadable_.contains(each.box) || !each.box->hasAcceptableInput()) {
            // Once told, the value the box put back stands as its proposal.
            unreadable_.remove(each.box);
            Point(each.box);
            each.box->selectAll();
            return QCoreApplication::translate("SettingsDialog",
                                               "「%1」は%2から%3までの数で入力してください．")
                .arg(QCoreApplication::translate("SettingsDialog", each.label))
                .arg(each.limits.minimum / each.scale)
                .arg(each.limits.maximum / each.scale);
        }
    }

    HarvestSettings value = settings_;
    value.types = TypeChoice(typesBox->currentData().toInt());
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

    const QString userAgent = userAgentEdit->text().trimmed();
    if (!IsOneLine(userAgent)) {
        Point(userAgentEdit);
        return QCoreApplication::translate(
            "SettingsDialog", "「User-Agent」は改行を含まない１行で入力してください．");
    }
    QStringList headers;
    for (const QString& line : headersEdit->toPlainText().split(u'\n')) {
        const QString header = line.trimmed();
        if (header.isEmpty()) {
            continue;
        }
        if (!IsHeaderLine(header)) {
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
    const QString cookiesFile = cookiesFileEdit->text().trimmed();
    if (!cookiesFile.isEmpty()) {
        const QFileInfo file(cookiesFile);
        if (!file.isFile() || !file.isReadable()) {
            Point(cookiesFileEdit);
            return QCoreApplication::translate("SettingsDialog",
                                               "「クッキーのファイル」を読めません（%1）．")
                .arg(cookiesFile);
        }
    }
    const QString rateText = limitRateEdit->text().trimmed();
    std::optional<qint64> rate = 0;
    if (!rateText.isEmpty()) {
        rate = ParseByteSize(rateText);
    }
    if (!rate) {
        Point(limitRateEdit);
        return QCoreApplication::translate(
            "SettingsDialog",
            "「転送速度の上限」は１秒あたりのバイト数を 500K，2M のように入力してください"
            "（空欄：制限なし）．");
    }
    const QString pattern = followPatternEdit->text();
    if (!IsPattern(pattern)) {
        Point(followPatternEdit);
        return QCoreApplication::translate(
                   "SettingsDialog",
                   "「読むページのアドレスの条件」は正しい正規表現で入力してください"
                   "（%1）．")
            .arg(QRegularExpression(pattern).errorString());
    }
    const QString folderTemplate = folderTemplateEdit->text().trimmed();
    if (!IsFolderTemplate(folderTemplate)) {
        Point(folderTemplateEdit);
        return QCoreApplication::translate(
            "SettingsDialog",
            "「保存先のサブフォルダ」は {host}，{page}，{date} と文字を「/」で"
            "区切って入力してください（例：{host}/{page}）．");
    }

    value.parallelTransfers = parallelBox->value();
    value.streamsPerConnection = streamsBox->value();
    value.retries = retriesBox->value();
    value.existingFiles = ExistingFiles(existingBox->currentData().toInt());
    value.continuePartials = continueBox->isChecked();
    value.serverTimes = serverTimesBox->isChecked();
    value.contentDisposition = contentDispositionBox->isChecked();
    value.largestOnly = largestOnlyBox->isChecked();

    value.sendReferer = refererBox->isChecked();
    value.transfer.connectTimeout = std::chrono::seconds(connectTimeoutBox->value());
    value.transfer.stallTimeout = std::chrono::seconds(stallTimeoutBox->value());
    value.transfer.maxPageBytes = qint64(pageSizeBox->value()) << 20;
    value.transfer.userAgent = userAgent;
    value.transfer.headers = headers;
    value.transfer.cookiesFile = cookiesFile;
    value.transfer.wait = std::chrono::milliseconds(std::llround(waitBox->value() * 1000.0));
    value.transfer.randomWait = randomWaitBox->isChecked();
    value.transfer.limitRate = *rate;

    value.mode = wholePageDefaultBox->isChecked() ? ReadingMode::WholePage : ReadingMode::Keyword;
    value.follow = followBox->isChecked();
    value.followOtherSites = followOtherSitesBox->isChecked();
    value.followPattern = pattern;
    value.maxPages = maxPagesBox->value();
    value.nextPages = nextPagesBox->value();
    value.ignoreRobots = ignoreRobotsBox->isChecked();

    value.useArchive = archiveBox->isChecked();
    value.folderTemplate = folderTemplate;
    settings_ = value;
    return {};
}

bool SettingsDialog::eventFilter(QObject* watched, QEvent* event) {
    auto* box = qobject_cast<QAbstractSpinBox*>(watched);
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
