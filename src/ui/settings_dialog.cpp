#include "settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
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
#include <cmath>
#include <optional>

#include "browser_profiles.h"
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
    return name + QStringLiteral("：");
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
    setWindowTitle(QStringLiteral("設定"));

    tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("settingsTabs"));
    tabs->addTab(MakeFetchTab(settings), QStringLiteral("取得"));
    tabs->addTab(MakeConnectionTab(settings), QStringLiteral("接続"));
    tabs->addTab(MakeReadingTab(settings), QStringLiteral("読み取り"));
    tabs->addTab(MakeStoringTab(settings), QStringLiteral("保存"));
    WatchNumberBoxes();

    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttons"));
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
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
    parallelBox->setAccessibleName(QStringLiteral("同時に取得するファイル数"));
    parallelBox->setToolTip(QStringLiteral(
        "１つのサーバーへの，また全体での接続の数です（HTTP/1.1 では１接続に１ファイル）"));
    streamsBox = MakeSpinBox(QStringLiteral("streamsBox"), setting::kStreamsPerConnection,
                             settings.streamsPerConnection, page);
    streamsBox->setAccessibleName(QStringLiteral("１つの接続で同時に取得するファイル数"));
    streamsBox->setToolTip(QStringLiteral(
        "HTTP/2 のサーバーで１つの接続に同時に流すファイルの数です（サーバーの上限まで）"));
    retriesBox =
        MakeSpinBox(QStringLiteral("retriesBox"), setting::kRetries, settings.retries, page);
    retriesBox->setAccessibleName(QStringLiteral("再試行の回数"));

    typesBox = new QComboBox(page);
    typesBox->setObjectName(QStringLiteral("typesBox"));
    typesBox->setAccessibleName(QStringLiteral("取得するファイルの種類"));
    typesBox->addItem(QStringLiteral("読み取り方に合わせる"), int(TypeChoice::ModeDefault));
    typesBox->addItem(QStringLiteral("従来の１３種類"), int(TypeChoice::Classic));
    typesBox->addItem(QStringLiteral("画像・動画・音声"), int(TypeChoice::Media));
    typesBox->addItem(QStringLiteral("自分で指定する"), int(TypeChoice::Custom));
    typesBox->setCurrentIndex(typesBox->findData(int(settings.types)));

    customTypesEdit = new QLineEdit(settings.customTypes.join(QStringLiteral(", ")), page);
    customTypesEdit->setObjectName(QStringLiteral("customTypesEdit"));
    customTypesEdit->setAccessibleName(QStringLiteral("指定する拡張子"));
    customTypesEdit->setPlaceholderText(QStringLiteral("例：jpg, png, webp"));
    customTypesEdit->setToolTip(QStringLiteral("拡張子をカンマか空白で区切って入力します"));
    customTypesEdit->setEnabled(settings.types == TypeChoice::Custom);
    connect(typesBox, &QComboBox::currentIndexChanged, this, [this] {
        customTypesEdit->setEnabled(typesBox->currentData().toInt() == int(TypeChoice::Custom));
    });

    existingBox = new QComboBox(page);
    existingBox->setObjectName(QStringLiteral("existingBox"));
    existingBox->setAccessibleName(QStringLiteral("同じ名前のファイルがあるとき"));
    existingBox->addItem(QStringLiteral("置き換える"), int(ExistingFiles::Replace));
    existingBox->addItem(QStringLiteral("取得しない"), int(ExistingFiles::Skip));
    existingBox->addItem(QStringLiteral("両方残す（新しい方に番号を付ける）"),
                         int(ExistingFiles::KeepBoth));
    existingBox->setCurrentIndex(existingBox->findData(int(settings.existingFiles)));

    continueBox =
        MakeCheckBox(QStringLiteral("continueBox"),
                     QStringLiteral("中断した大きなファイル（1 MiB 以上）は次回に続きから取得する"),
                     settings.continuePartials, page);
    serverTimesBox = MakeCheckBox(QStringLiteral("serverTimesBox"),
                                  QStringLiteral("ファイルの更新日時をサーバーが示す日時にする"),
                                  settings.serverTimes, page);
    contentDispositionBox = MakeCheckBox(
        QStringLiteral("contentDispositionBox"),
        QStringLiteral("サーバーが示すファイル名で保存する（ページ全体から取得するとき）"),
        settings.contentDisposition, page);
    largestOnlyBox =
        MakeCheckBox(QStringLiteral("largestOnlyBox"),
                     QStringLiteral("同じ画像の大きさ違いは一番大きいものだけを取得する"),
                     settings.largestOnly, page);

    auto* form = new QFormLayout(page);
    form->addRow(QStringLiteral("同時に取得するファイル数："), parallelBox);
    form->addRow(QStringLiteral("１つの接続で同時に取得する数（HTTP/2）："), streamsBox);
    form->addRow(QStringLiteral("失敗したときの再試行の回数："), retriesBox);
    form->addRow(QStringLiteral("取得するファイルの種類："), typesBox);
    form->addRow(QStringLiteral("指定する拡張子："), customTypesEdit);
    form->addRow(QStringLiteral("同じ名前のファイルがあるとき："), existingBox);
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
    connectTimeoutBox->setAccessibleName(QStringLiteral("接続を待つ時間"));
    stallTimeoutBox =
        MakeSpinBox(QStringLiteral("stallTimeoutBox"), setting::kStallTimeoutSeconds,
                    ToSeconds(transfer.stallTimeout, setting::kStallTimeoutSeconds), page);
    stallTimeoutBox->setAccessibleName(QStringLiteral("受信が止まってから待つ時間"));
    pageSizeBox = MakeSpinBox(QStringLiteral("pageSizeBox"), setting::kMaxPageMiB,
                              ToMiB(transfer.maxPageBytes, setting::kMaxPageMiB), page);
    pageSizeBox->setAccessibleName(QStringLiteral("ページの大きさの上限"));
    for (QSpinBox* box : {connectTimeoutBox, stallTimeoutBox}) {
        box->setSuffix(QStringLiteral(" 秒"));
    }
    pageSizeBox->setSuffix(QStringLiteral(" MiB"));

    refererBox = MakeCheckBox(QStringLiteral("refererBox"),
                              QStringLiteral("ページのアドレスをRefererとして送る"),
                              settings.sendReferer, page);

    userAgentEdit = MakeLineEdit(QStringLiteral("userAgentEdit"), QStringLiteral("User-Agent"),
                                 transfer.userAgent, setting::kUserAgent.maxLength, page);
    userAgentEdit->setPlaceholderText(QStringLiteral("空欄：ZAMURO/バージョン"));

    headersEdit = Named(new QPlainTextEdit(transfer.headers.join(u'\n'), page),
                        QStringLiteral("headersEdit"), QStringLiteral("追加のヘッダー"));
    headersEdit->setPlaceholderText(QStringLiteral("例：Accept-Language: ja"));
    headersEdit->setToolTip(
        QStringLiteral("「名前: 値」を１行に１つ，ページとすべてのファイルの要求に付けます"));
    headersEdit->setTabChangesFocus(true);
    headersEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    headersEdit->setFixedHeight(headersEdit->fontMetrics().lineSpacing() * 3 +
                                2 * (headersEdit->frameWidth() + 4));

    cookiesFileEdit =
        MakeLineEdit(QStringLiteral("cookiesFileEdit"), QStringLiteral("クッキーのファイル"),
                     transfer.cookiesFile, setting::kCookiesFile.maxLength, page);
    cookiesFileEdit->setPlaceholderText(QStringLiteral("空欄：使わない"));
    cookiesFileEdit->setToolTip(
        QStringLiteral("ブラウザーの拡張機能などが書き出す cookies.txt（Netscape 形式）です．"
                       "書き換えることはありません"));
    cookiesBrowseButton =
        Named(new QPushButton(QStringLiteral("参照…"), page), QStringLiteral("cookiesBrowseButton"),
              QStringLiteral("クッキーのファイルを選ぶ"));
    connect(cookiesBrowseButton, &QPushButton::clicked, this, &SettingsDialog::BrowseCookiesFile);
    auto* cookiesRow = new QHBoxLayout;
    cookiesRow->addWidget(cookiesFileEdit, 1);
    cookiesRow->addWidget(cookiesBrowseButton);

    waitBox = Named(new SecondsBox(page), QStringLiteral("waitBox"),
                    QStringLiteral("同じサーバーへの要求の間隔"));
    waitBox->setRange(setting::kWaitMilliseconds.minimum / 1000.0,
                      setting::kWaitMilliseconds.maximum / 1000.0);
    waitBox->setSingleStep(0.5);
    waitBox->setSuffix(QStringLiteral(" 秒"));
    waitBox->setValue(double(transfer.wait.count()) / 1000.0);
    randomWaitBox = MakeCheckBox(QStringLiteral("randomWaitBox"),
                                 QStringLiteral("間隔を 0.5 倍から 1.5 倍の間で変える"),
                                 transfer.randomWait, page);

    limitRateEdit = MakeLineEdit(QStringLiteral("limitRateEdit"), QStringLiteral("転送速度の上限"),
                                 ByteSizeToText(transfer.limitRate), 32, page);
    limitRateEdit->setPlaceholderText(QStringLiteral("空欄：制限なし"));
    limitRateEdit->setToolTip(
        QStringLiteral("１秒あたりのバイト数です．K，M，G を付けられます（例：500K，2M）"));

    auto* form = new QFormLayout(page);
    form->addRow(QStringLiteral("接続を待つ時間："), connectTimeoutBox);
    form->addRow(QStringLiteral("受信が止まってから待つ時間："), stallTimeoutBox);
    form->addRow(QStringLiteral("ページの大きさの上限："), pageSizeBox);
    form->addRow(QString(), refererBox);
    form->addRow(Label(QStringLiteral("User-Agent")), userAgentEdit);
    form->addRow(QStringLiteral("追加のヘッダー（１行に１つ）："), headersEdit);
    form->addRow(Label(QStringLiteral("クッキーのファイル")), cookiesRow);
    AddSignInRows(transfer, page, form);
    form->addRow(Label(QStringLiteral("同じサーバーへの要求の間隔")), waitBox);
    form->addRow(QString(), randomWaitBox);
    form->addRow(QStringLiteral("転送速度の上限（１秒あたり）："), limitRateEdit);
    return page;
}

QWidget* SettingsDialog::MakeReadingTab(const HarvestSettings& settings) {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("readingTab"));

    wholePageDefaultBox = MakeCheckBox(QStringLiteral("wholePageDefaultBox"),
                                       QStringLiteral("「ページ全体から取得」を最初から選ぶ"),
                                       settings.mode == ReadingMode::WholePage, page);

    followBox = MakeCheckBox(QStringLiteral("followBox"), QStringLiteral("リンク先のページも読む"),
                             settings.follow, page);
    followBox->setToolTip(
        QStringLiteral("ページがリンクしているページも読み，そこにあるファイルも取得します"));
    followOtherSitesBox =
        MakeCheckBox(QStringLiteral("followOtherSitesBox"),
                     QStringLiteral("ほかのサイトのページも読む"), settings.followOtherSites, page);
    followPatternEdit = MakeLineEdit(
        QStringLiteral("followPatternEdit"), QStringLiteral("読むページのアドレスの条件"),
        settings.followPattern, setting::kFollowPattern.maxLength, page);
    followPatternEdit->setPlaceholderText(QStringLiteral("空欄：すべて（例：/photo/）"));
    followPatternEdit->setToolTip(
        QStringLiteral("アドレスのどこかがこの正規表現に合うページだけを読みます"));
    maxPagesBox =
        MakeSpinBox(QStringLiteral("maxPagesBox"), setting::kMaxPages, settings.maxPages, page);
    maxPagesBox->setAccessibleName(QStringLiteral("読むページの数の上限"));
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
    nextPagesBox->setAccessibleName(QStringLiteral("次のページをたどる数"));
    nextPagesBox->setToolTip(QStringLiteral(
        "ページが rel=\"next\" で示す次のページを，この数だけたどって取得します（0：たどらない）"));
    ignoreRobotsBox = MakeCheckBox(QStringLiteral("ignoreRobotsBox"),
                                   QStringLiteral("たどったページでも robots.txt に従わない"),
                                   settings.ignoreRobots, page);

    auto* form = new QFormLayout(page);
    form->addRow(QString(), wholePageDefaultBox);
    form->addRow(QString(), followBox);
    form->addRow(QString(), followOtherSitesBox);
    form->addRow(QStringLiteral("読むページのアドレスの条件（正規表現）："), followPatternEdit);
    form->addRow(Label(QStringLiteral("読むページの数の上限")), maxPagesBox);
    form->addRow(QStringLiteral("次のページ（rel=\"next\"）をたどる数："), nextPagesBox);
    form->addRow(QString(), ignoreRobotsBox);
    return page;
}

QWidget* SettingsDialog::MakeStoringTab(const HarvestSettings& settings) {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("storingTab"));

    archiveBox = MakeCheckBox(QStringLiteral("archiveBox"),
                              QStringLiteral("取得済みのファイルを記録して次回は省く"),
                              settings.useArchive, page);
    archiveBox->setToolTip(
        QStringLiteral("取得したファイルのアドレスを記録し，次からはそのアドレスを取得しません"));

    folderTemplateEdit =
        MakeLineEdit(QStringLiteral("folderTemplateEdit"), QStringLiteral("保存先のサブフォルダ"),
                     settings.folderTemplate, setting::kFolderTemplate.maxLength, page);
    folderTemplateEdit->setPlaceholderText(QStringLiteral("空欄：分けない（例：{host}/{page}）"));
    auto* explanation =
        new QLabel(QStringLiteral("ダウンロード先の中に，ページごとのフォルダを作って保存します．\n"
                                  "{host}：ページのサーバー名\n"
                                  "{page}：ページの題名（ないときはアドレスの最後の部分）\n"
                                  "{date}：取得した日（YYYY-MM-DD）\n"
                                  "「/」：フォルダの区切り"),
                   page);
    explanation->setObjectName(QStringLiteral("folderTemplateHelp"));
    explanation->setTextFormat(Qt::PlainText);

    auto* form = new QFormLayout(page);
    form->addRow(QString(), archiveBox);
    form->addRow(Label(QStringLiteral("保存先のサブフォルダ")), folderTemplateEdit);
    form->addRow(QString(), explanation);
    return page;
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

void SettingsDialog::AddSignInRows(const TransferSettings& transfer, QWidget* page,
                                   QFormLayout* form) {
    const std::optional<BrowserChoice> chosen = ParseBrowserChoice(transfer.cookiesFromBrowser);
    browserCookiesBox =
        MakeCheckBox(QStringLiteral("browserCookiesBox"),
                     setting::kCookiesFromBrowserLabel.toString(), chosen.has_value(), page);
    browserCookiesBox->setToolTip(
        QStringLiteral("選んだブラウザーのクッキーを，取得するサーバーの分だけ送ります．"
                       "ブラウザーのファイルは読むだけで，書き換えることはありません"));
    browserBox = new QComboBox(page);
    browserBox->setObjectName(QStringLiteral("browserBox"));
    browserBox->setAccessibleName(QStringLiteral("クッキーを使うブラウザー"));
    browserBox->addItem(QStringLiteral("Firefox"), QStringLiteral("firefox"));
    browserBox->addItem(QStringLiteral("Chromium"), QStringLiteral("chromium"));
    browserBox->addItem(QStringLiteral("Google Chrome"), QStringLiteral("chrome"));
    if (chosen) {
        browserBox->setCurrentIndex(int(chosen->browser));
        browserProfile_ = chosen->profile;
    }
    browserBox->setEnabled(browserCookiesBox->isChecked());
    connect(browserCookiesBox, &QCheckBox::toggled, browserBox, &QWidget::setEnabled);
    // A profile folder belongs to the browser it was given for.
    connect(browserBox, &QComboBox::currentIndexChanged, this, [this] { browserProfile_.clear(); });
    auto* browserRow = new QHBoxLayout;
    browserRow->addWidget(browserCookiesBox);
    browserRow->addWidget(browserBox, 1);
    form->addRow(QString(), browserRow);

    clearLoginButton = Named(new QPushButton(QStringLiteral("ログイン情報を消去"), page),
                             QStringLiteral("clearLoginButton"),
                             QStringLiteral("ログインで得たクッキーを消去する"));
    clearLoginButton->setToolTip(
        QStringLiteral("「ログイン…」で保存したクッキーをすべて消去します"));
    connect(clearLoginButton, &QPushButton::clicked, this, &SettingsDialog::ClearLogin);
    form->addRow(QString(), clearLoginButton);
}

void SettingsDialog::ClearLogin() {
    // An absent jar holds no cookie; the next login makes it again.
    if (!cookieJar_.isEmpty() && QFileInfo::exists(cookieJar_) && !QFile::remove(cookieJar_)) {
        QMessageBox::warning(
            this, windowTitle(),
            QStringLiteral("ログイン情報を消去できません（%1）．").arg(cookieJar_));
        return;
    }
    clearLoginButton->setEnabled(false);
}

void SettingsDialog::BrowseCookiesFile() {
    const QString current = cookiesFileEdit->text();
    const QString chosen = QFileDialog::getOpenFileName(
        this, QStringLiteral("クッキーのファイルを選ぶ"),
        current.isEmpty() ? QString() : QFileInfo(current).absolutePath(),
        QStringLiteral("cookies.txt (*.txt);;すべてのファイル (*)"));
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
        {parallelBox, "同時に取得するファイル数", setting::kParallelTransfers, 1},
        {streamsBox, "１つの接続で同時に取得する数", setting::kStreamsPerConnection, 1},
        {retriesBox, "再試行の回数", setting::kRetries, 1},
        {connectTimeoutBox, "接続を待つ時間", setting::kConnectTimeoutSeconds, 1},
        {stallTimeoutBox, "受信が止まってから待つ時間", setting::kStallTimeoutSeconds, 1},
        {pageSizeBox, "ページの大きさの上限", setting::kMaxPageMiB, 1},
        {waitBox, "同じサーバーへの要求の間隔", setting::kWaitMilliseconds, 1000},
        {maxPagesBox, "読むページの数の上限", setting::kMaxPages, 1},
        {nextPagesBox, "次のページをたどる数", setting::kNextPages, 1},
    };
    for (const Bounded& each : bounded) {
        if (unreadable_.contains(each.box) || !each.box->hasAcceptableInput()) {
            // Once told, the value the box put back stands as its proposal.
            unreadable_.remove(each.box);
            Point(each.box);
            each.box->selectAll();
            return QStringLiteral("「%1」は%2から%3までの数で入力してください．")
                .arg(QString::fromUtf8(each.label))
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
            return QStringLiteral(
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
        return QStringLiteral("「User-Agent」は改行を含まない１行で入力してください．");
    }
    QStringList headers;
    for (const QString& line : headersEdit->toPlainText().split(u'\n')) {
        const QString header = line.trimmed();
        if (header.isEmpty()) {
            continue;
        }
        if (!IsHeaderLine(header)) {
            Point(headersEdit);
            return QStringLiteral(
                       "「追加のヘッダー」の「%1」は「名前: 値」の形で入力してください．\n\n"
                       "名前に使えるのは英数字と「-」などの記号で，空白は使えません．")
                .arg(header);
        }
        headers.append(header);
    }
    if (headers.size() > setting::kHeaders.maxCount) {
        Point(headersEdit);
        return QStringLiteral("「追加のヘッダー」は%1行までで入力してください．")
            .arg(setting::kHeaders.maxCount);
    }
    const QString cookiesFile = cookiesFileEdit->text().trimmed();
    if (!cookiesFile.isEmpty()) {
        const QFileInfo file(cookiesFile);
        if (!file.isFile() || !file.isReadable()) {
            Point(cookiesFileEdit);
            return QStringLiteral("「クッキーのファイル」を読めません（%1）．").arg(cookiesFile);
        }
    }
    const QString rateText = limitRateEdit->text().trimmed();
    std::optional<qint64> rate = 0;
    if (!rateText.isEmpty()) {
        rate = ParseByteSize(rateText);
    }
    if (!rate) {
        Point(limitRateEdit);
        return QStringLiteral(
            "「転送速度の上限」は１秒あたりのバイト数を 500K，2M のように入力してください"
            "（空欄：制限なし）．");
    }
    const QString pattern = followPatternEdit->text();
    if (!IsPattern(pattern)) {
        Point(followPatternEdit);
        return QStringLiteral(
                   "「読むページのアドレスの条件」は正しい正規表現で入力してください"
                   "（%1）．")
            .arg(QRegularExpression(pattern).errorString());
    }
    const QString folderTemplate = folderTemplateEdit->text().trimmed();
    if (!IsFolderTemplate(folderTemplate)) {
        Point(folderTemplateEdit);
        return QStringLiteral(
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
    value.transfer.cookiesFromBrowser.clear();
    if (browserCookiesBox->isChecked()) {
        value.transfer.cookiesFromBrowser =
            browserBox->currentData().toString() +
            (browserProfile_.isEmpty() ? QString() : u':' + browserProfile_);
    }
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
