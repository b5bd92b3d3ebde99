#include "form1_controls.h"

#include <QCursor>
#include <QMainWindow>
#include <QPainter>
#include <limits>

#include "form1_view.h"

namespace zamuro::ui {

namespace {

const QColor kBlack(0, 0, 0);
const QColor kOrange(255, 128, 0);
const QColor kApricot(255, 224, 192);
const QColor kWhite(255, 255, 255);

const QString kPresetTip = QStringLiteral("ダブルクリック");
const QString kKeywordTip = QStringLiteral("ここが空欄だと何も取得できません");
const QString kWholePageTip = QStringLiteral(
    "オンにすると，キーワードを使わず，ページが示すファイルをすべて取得します．"
    "キーワードの欄はその間使われません．");
const QString kRenderTip = QStringLiteral(
    "オンにすると，ページのスクリプトを実行し，最後までスクロールしてから，"
    "ページ全体を読みます．スクリプトで作るページ向けです．");
const QString kSettingsTip = QStringLiteral("取得の設定（Ctrl+,）");
const QString kLoginTip = QStringLiteral(
    "ザムロＵＲＬのページをブラウザーの窓で開きます．ログインして閉じると，"
    "そのクッキーが次からの取得に使われます");
const QString kPickTip =
    QStringLiteral("ページのファイルを一覧にして，選んだものだけ取得します（Ctrl+Enter）");

// Kept around the controls when the window is made as small as it goes.
constexpr int kMinimumMargin = 8;

// The window's client area: black behind the controls. Painted rather than
// set in the palette, which would reach every child.
class Backdrop : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), kBlack); }
};

QLabel* MakeLabel(const QString& name, const QString& caption, QWidget* parent) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* MakePresetLabel(const QString& name, const QString& caption, QWidget* parent) {
    QLabel* label = MakeLabel(name, caption, parent);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, kApricot);
    label->setPalette(palette);
    label->setAutoFillBackground(true);
    label->setToolTip(kPresetTip);
    return label;
}

QLineEdit* MakeTextBox(const QString& name, const QString& text, QWidget* parent) {
    auto* box = new QLineEdit(text, parent);
    box->setObjectName(name);
    box->setMaxLength(std::numeric_limits<int>::max());
    return box;
}

PictureButton* MakeButton(const QString& name, const QString& caption, const QPixmap& picture,
                          QWidget* parent) {
    auto* button = new PictureButton(caption, picture, parent);
    button->setObjectName(name);
    return button;
}

// A top-row button on white, with its tool tip.
PictureButton* MakeTopButton(const QString& name, const QString& caption, const QString& tip,
                             QWidget* parent) {
    PictureButton* button =
        MakeButton(name, caption, QPixmap(QStringLiteral(":/pictures/button_a.gif")), parent);
    button->setBackgroundColor(kWhite);
    button->setToolTip(tip);
    return button;
}

void Colour(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

void BuildStatusLine(QMainWindow& window, MainWindowControls& c) {
    QStatusBar* line = c.statusLine = new QStatusBar(&window);
    line->setObjectName(QStringLiteral("SB"));
    line->setFixedHeight(Twips(375));
    QFont statusFont;
    statusFont.setFamilies({QStringLiteral("ＭＳ Ｐ明朝"), QStringLiteral("MS PMincho"),
                            QStringLiteral("IPAPMincho"), QStringLiteral("IPA P明朝"),
                            QStringLiteral("IPAMincho"), QStringLiteral("IPA明朝"),
                            QStringLiteral("Noto Serif CJK JP")});
    statusFont.setPointSizeF(8.25);
    statusFont.setWeight(QFont::Normal);
    statusFont.setStyleHint(QFont::Serif);
    line->setFont(statusFont);
    window.setStatusBar(line);
    // The line is narrower than some texts (the initial one above all): the
    // whole text is its tool tip, and what a screen reader reads.
    QObject::connect(line, &QStatusBar::messageChanged, line, [line](const QString& text) {
        line->setToolTip(text);
        line->setAccessibleDescription(text);
    });

    c.progressBar = new QProgressBar(line);
    c.progressBar->setObjectName(QStringLiteral("Progress"));
    c.progressBar->setFixedWidth(180);
    c.progressBar->setFont(window.font());
    c.progressBar->setTextVisible(true);
    line->addPermanentWidget(c.progressBar);
    c.progressBar->hide();
}

void BuildClientControls(QWidget* client, MainWindowControls& c) {
    const QPixmap pictureB(QStringLiteral(":/pictures/button_b.gif"));

    c.addressBox = MakeTextBox(QStringLiteral("TURL"), QString(), client);
    c.driveList = new DriveList(client);
    c.driveList->setObjectName(QStringLiteral("Drive"));
    c.fileList = new FileList(client);
    c.fileList->setObjectName(QStringLiteral("File"));
    c.folderList = new DirList(client);
    c.folderList->setObjectName(QStringLiteral("Dir"));

    c.harvestButton =
        MakeButton(QStringLiteral("CGet"), QStringLiteral("ザムロ！"), pictureB, client);
    c.harvestButton->setCursor(
        QCursor(QPixmap(QStringLiteral(":/pictures/harvest_cursor.ico")), 0, 0));
    c.abortButton = MakeButton(QStringLiteral("CAbort"), QStringLiteral("中止"), pictureB, client);
    c.quitButton = MakeButton(QStringLiteral("CClose"), QStringLiteral("終了"), pictureB, client);

    c.listFrame = new CaptionFrame(QStringLiteral("ザムロリスト"), kBlack, kOrange, client);
    c.listFrame->setObjectName(QStringLiteral("Frame1"));

    c.addressCaption = MakeLabel(QStringLiteral("Label2"), QStringLiteral("ザムロＵＲＬ"), client);
    c.folderCaption =
        MakeLabel(QStringLiteral("Label4"), QStringLiteral("ファイルの格納指定"), client);
    Colour(c.addressCaption, QPalette::WindowText, kOrange);
    Colour(c.folderCaption, QPalette::WindowText, kOrange);

    c.aboutButton =
        MakeTopButton(QStringLiteral("Command2"), QStringLiteral("作品情報"), QString(), client);
    c.settingsButton =
        MakeTopButton(QStringLiteral("CSettings"), QStringLiteral("設定"), kSettingsTip, client);
    c.pickButton =
        MakeTopButton(QStringLiteral("CPick"), QStringLiteral("選んで取得…"), kPickTip, client);
    c.loginButton =
        MakeTopButton(QStringLiteral("CLogin"), QStringLiteral("ログイン…"), kLoginTip, client);

    // Coloured as the whole-page switch it goes with.
    c.renderBox = new QCheckBox(QStringLiteral("スクリプトを実行してから読む"), client);
    c.renderBox->setObjectName(QStringLiteral("Render"));
    c.renderBox->setToolTip(kRenderTip);
    Colour(c.renderBox, QPalette::WindowText, kOrange);
}

void BuildFrameControls(MainWindowControls& c) {
    QWidget* frame = c.listFrame;
    c.keywordBox = MakeTextBox(QStringLiteral("Text1"), QStringLiteral("EMBED"), frame);
    c.keywordBox->setToolTip(kKeywordTip);

    c.embedPreset = MakePresetLabel(QStringLiteral("Label1"), QStringLiteral("EMBED"), frame);
    c.bgsoundPreset = MakePresetLabel(QStringLiteral("Label3"), QStringLiteral("BGSOUND"), frame);
    c.srcPreset = MakePresetLabel(QStringLiteral("Label5"), QStringLiteral("SRC"), frame);
    c.valuePreset = MakePresetLabel(QStringLiteral("Label6"), QStringLiteral("VALUE"), frame);
    c.appletPreset = MakePresetLabel(QStringLiteral("Label7"), QStringLiteral("APPLET"), frame);

    c.sourceView = new QPlainTextEdit(frame);
    c.sourceView->setObjectName(QStringLiteral("Text2"));
    c.sourceView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    c.sourceView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    c.sourceView->setTabChangesFocus(true);

    c.sourceButton =
        MakeButton(QStringLiteral("Command1"), QStringLiteral("ザムロＵＲＬのソース解析ボタン"),
                   QPixmap(QStringLiteral(":/pictures/button_b.gif")), frame);

    c.wholePageBox =
        new QCheckBox(QStringLiteral("ページ全体から取得（キーワードを使わない）"), frame);
    c.wholePageBox->setObjectName(QStringLiteral("WholePage"));
    c.wholePageBox->setToolTip(kWholePageTip);
    Colour(c.wholePageBox, QPalette::WindowText, kOrange);

    c.iconPicture = new QLabel(frame);
    c.iconPicture->setObjectName(QStringLiteral("Image1"));
    c.iconPicture->setPixmap(QPixmap(QStringLiteral(":/pictures/zamuro.ico")));
}

void NameControls(MainWindowControls& c) {
    // What a screen reader says for each control: without a name of its own
    // a control in the frame takes the frame's caption, and a list none.
    const struct {
        QWidget* widget;
        QString name;
        QString description;
    } names[] = {
        {c.addressBox, QStringLiteral("ザムロＵＲＬ"), QStringLiteral("取得するページのアドレス")},
        {c.driveList, QStringLiteral("ドライブ"), QStringLiteral("ファイルの格納指定")},
        {c.folderList, QStringLiteral("フォルダ一覧"),
         QStringLiteral("ファイルの格納指定．開いたフォルダに保存します")},
        {c.fileList, QStringLiteral("ファイル一覧"),
         QStringLiteral("格納先のフォルダにあるファイル")},
        {c.harvestButton, c.harvestButton->text(), QStringLiteral("ページのファイルを取得します")},
        {c.abortButton, c.abortButton->text(), QStringLiteral("取得を中止します")},
        {c.quitButton, c.quitButton->text(), QStringLiteral("ザムロを終了します")},
        {c.listFrame, c.listFrame->title(), QString()},
        {c.keywordBox, QStringLiteral("キーワード"), kKeywordTip},
        {c.wholePageBox, c.wholePageBox->text(), kWholePageTip},
        {c.renderBox, c.renderBox->text(), kRenderTip},
        {c.sourceView, QStringLiteral("ページのソース"), QString()},
        {c.sourceButton, c.sourceButton->text(),
         QStringLiteral("ページのソースを下の欄に表示します")},
        {c.aboutButton, c.aboutButton->text(), QString()},
        {c.settingsButton, c.settingsButton->text(), kSettingsTip},
        {c.pickButton, c.pickButton->text(), kPickTip},
        {c.loginButton, c.loginButton->text(), kLoginTip},
        {c.iconPicture, QStringLiteral("ザムロのアイコン"), QString()},
        {c.progressBar, QStringLiteral("進み具合"), QString()},
        {c.statusLine, QStringLiteral("状態"), QString()},
    };
    for (const auto& each : names) {
        each.widget->setAccessibleName(each.name);
        each.widget->setAccessibleDescription(each.description);
    }
    for (QLabel* preset : c.presets()) {
        preset->setAccessibleName(preset->text());
        preset->setAccessibleDescription(QStringLiteral("ダブルクリックでキーワードにします"));
    }
    c.addressCaption->setBuddy(c.addressBox);
    c.folderCaption->setBuddy(c.driveList);
}

}  // namespace

void BuildControls(QMainWindow& window, MainWindowControls& controls) {
    auto* client = new Backdrop(&window);
    client->setObjectName(QStringLiteral("client"));
    window.setCentralWidget(client);
    BuildStatusLine(window, controls);
    BuildClientControls(client, controls);
    BuildFrameControls(controls);
    PlaceControls(client);

    // However small the window is made, every control stays within reach.
    QRect used;
    for (const QWidget* child : client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        used |= child->geometry();
    }
    client->setMinimumSize(used.right() + 1 + kMinimumMargin, used.bottom() + 1 + kMinimumMargin);

    NameControls(controls);
    const QList<QWidget*> order = TabOrder(client);
    for (qsizetype i = 1; i < order.size(); ++i) {
        QWidget::setTabOrder(order[i - 1], order[i]);
    }
}

}  // namespace zamuro::ui
