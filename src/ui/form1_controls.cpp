/*
 * Builds every control of the main window into a MainWindowControls and lays them out.
 * BuildControls is the only entry point. It makes a black backdrop as the central widget, then the
 * status line, then the backdrop's own controls, then the controls inside the list frame; that
 * last step needs listFrame to exist already. It then hands the backdrop to PlaceControls, sets a
 * minimum size from where the children ended up, names every control for screen readers and chains
 * the tab order. Each tip text function feeds both a control's tool tip and, in NameControls, its
 * accessible description, so the two say the same thing.
 */
#include "form1_controls.h"

#include <QCoreApplication>
#include <QCursor>
#include <QMainWindow>
#include <QPainter>
#include <limits>

#include "form1_view.h"

namespace zamuro::ui {

namespace {

// Black is for the backdrop and the frame, orange for captions and switch text, apricot behind the
// preset labels and white behind the top-row buttons.
const QColor kBlack(0, 0, 0);
const QColor kOrange(255, 128, 0);
const QColor kApricot(255, 224, 192);
const QColor kWhite(255, 255, 255);

// Every text goes through translate in the "MainWindow" context, so an installed translation
// replaces the Japanese wording without touching this code.
QString PresetTip() {
    return QCoreApplication::translate("MainWindow", "ダブルクリック");
}
QString KeywordTip() {
    return QCoreApplication::translate("MainWindow", "ここが空欄だと何も取得できません");
}
QString WholePageTip() {
    return QCoreApplication::translate(
        "MainWindow",
        "オンにすると，キーワードを使わず，ページが示すファイルをすべて取得します．"
        "キーワードの欄はその間使われません．");
}
QString RenderTip() {
    return QCoreApplication::translate(
        "MainWindow",
        "オンにすると，ページのスクリプトを実行し，最後までスクロールしてから，"
        "ページ全体を読みます．スクリプトで作るページ向けです．");
}
QString SettingsTip() {
    return QCoreApplication::translate("MainWindow", "取得の設定（Ctrl+,）");
}
QString LoginTip() {
    return QCoreApplication::translate(
        "MainWindow",
        "ザムロＵＲＬのページをブラウザーの窓で開きます．ログインして閉じると，"
        "そのクッキーが次からの取得に使われます");
}
QString PickTip() {
    return QCoreApplication::translate(
        "MainWindow", "ページのファイルを一覧にして，選んだものだけ取得します（Ctrl+Enter）");
}

// Kept around the controls when the window is made as small as it goes.
constexpr int kMinimumMargin = 8;

// The window's client area: black behind the controls. Painted rather than
// set in the palette, which would reach every child.
class Backdrop : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Fills the whole rect on each paint; the child controls then paint over it.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), kBlack); }
};

// Plain text format means a caption is never taken as rich text, whatever characters it holds.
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
    // A QLabel paints no background of its own, so without auto-fill the apricot Window colour set
    // above would never show.
    label->setAutoFillBackground(true);
    label->setToolTip(PresetTip());
    return label;
}

QLineEdit* MakeTextBox(const QString& name, const QString& text, QWidget* parent) {
    auto* box = new QLineEdit(text, parent);
    box->setObjectName(name);
    // QLineEdit limits input to 32767 characters by default; raising the limit to the int maximum
    // keeps a long address or keyword from being cut.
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
    // Every top-row button shares the button_a picture; the others use button_b.
    PictureButton* button =
        MakeButton(name, caption, QPixmap(QStringLiteral(":/pictures/button_a.gif")), parent);
    button->setBackgroundColor(kWhite);
    button->setToolTip(tip);
    return button;
}

// Copies the widget's palette, changes just one role and sets it back, so the widget keeps the
// rest of what it inherited.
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
    // The families are tried in order: the first installed Mincho face is used, with Noto Serif
    // CJK JP last, and the Serif hint applies when none of them is present.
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

    // As a permanent widget the bar stays at the right of the line and is not covered by temporary
    // messages; it starts hidden.
    c.progressBar = new QProgressBar(line);
    c.progressBar->setObjectName(QStringLiteral("Progress"));
    c.progressBar->setFixedWidth(180);
    // Being a child of the status line, the bar would otherwise inherit the line's Mincho font;
    // this gives it the window's font.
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
        MakeButton(QStringLiteral("CGet"), QCoreApplication::translate("MainWindow", "ザムロ！"),
                   pictureB, client);
    // The hot spot at 0,0 makes the picture's top-left corner the point that clicks.
    c.harvestButton->setCursor(
        QCursor(QPixmap(QStringLiteral(":/pictures/harvest_cursor.ico")), 0, 0));
    c.abortButton = MakeButton(QStringLiteral("CAbort"),
                               QCoreApplication::translate("MainWindow", "中止"), pictureB, client);
    c.quitButton = MakeButton(QStringLiteral("CClose"),
                              QCoreApplication::translate("MainWindow", "終了"), pictureB, client);

    // The frame must exist here, because BuildFrameControls then parents the keyword box, presets,
    // source view and whole-page switch into it.
    c.listFrame = new CaptionFrame(QCoreApplication::translate("MainWindow", "ザムロリスト"),
                                   kBlack, kOrange, client);
    c.listFrame->setObjectName(QStringLiteral("Frame1"));

    c.addressCaption = MakeLabel(QStringLiteral("Label2"),
                                 QCoreApplication::translate("MainWindow", "ザムロＵＲＬ"), client);
    c.folderCaption =
        MakeLabel(QStringLiteral("Label4"),
                  QCoreApplication::translate("MainWindow", "ファイルの格納指定"), client);
    Colour(c.addressCaption, QPalette::WindowText, kOrange);
    Colour(c.folderCaption, QPalette::WindowText, kOrange);

    c.aboutButton =
        MakeTopButton(QStringLiteral("Command2"),
                      QCoreApplication::translate("MainWindow", "作品情報"), QString(), client);
    c.settingsButton =
        MakeTopButton(QStringLiteral("CSettings"),
                      QCoreApplication::translate("MainWindow", "設定"), SettingsTip(), client);
    c.pickButton =
        MakeTopButton(QStringLiteral("CPick"),
                      QCoreApplication::translate("MainWindow", "選んで取得…"), PickTip(), client);
    c.loginButton =
        MakeTopButton(QStringLiteral("CLogin"),
                      QCoreApplication::translate("MainWindow", "ログイン…"), LoginTip(), client);

    // Coloured as the whole-page switch it goes with.
    c.renderBox = new QCheckBox(
        QCoreApplication::translate("MainWindow", "スクリプトを実行してから読む"), client);
    c.renderBox->setObjectName(QStringLiteral("Render"));
    c.renderBox->setToolTip(RenderTip());
    Colour(c.renderBox, QPalette::WindowText, kOrange);
}

void BuildFrameControls(MainWindowControls& c) {
    QWidget* frame = c.listFrame;
    // The keyword starts as "EMBED", the same word as the first preset label.
    c.keywordBox = MakeTextBox(QStringLiteral("Text1"), QStringLiteral("EMBED"), frame);
    c.keywordBox->setToolTip(KeywordTip());

    c.embedPreset = MakePresetLabel(QStringLiteral("Label1"), QStringLiteral("EMBED"), frame);
    c.bgsoundPreset = MakePresetLabel(QStringLiteral("Label3"), QStringLiteral("BGSOUND"), frame);
    c.srcPreset = MakePresetLabel(QStringLiteral("Label5"), QStringLiteral("SRC"), frame);
    c.valuePreset = MakePresetLabel(QStringLiteral("Label6"), QStringLiteral("VALUE"), frame);
    c.appletPreset = MakePresetLabel(QStringLiteral("Label7"), QStringLiteral("APPLET"), frame);

    c.sourceView = new QPlainTextEdit(frame);
    c.sourceView->setObjectName(QStringLiteral("Text2"));
    c.sourceView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    c.sourceView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves focus instead of inserting a tab character, so the keyboard tab order built in
    // BuildControls can leave the source view.
    c.sourceView->setTabChangesFocus(true);

    c.sourceButton =
        MakeButton(QStringLiteral("Command1"),
                   QCoreApplication::translate("MainWindow", "ザムロＵＲＬのソース解析ボタン"),
                   QPixmap(QStringLiteral(":/pictures/button_b.gif")), frame);

    c.wholePageBox = new QCheckBox(
        QCoreApplication::translate("MainWindow", "ページ全体から取得（キーワードを使わない）"),
        frame);
    c.wholePageBox->setObjectName(QStringLiteral("WholePage"));
    c.wholePageBox->setToolTip(WholePageTip());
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
        {c.addressBox, QCoreApplication::translate("MainWindow", "ザムロＵＲＬ"),
         QCoreApplication::translate("MainWindow", "取得するページのアドレス")},
        {c.driveList, QCoreApplication::translate("MainWindow", "ドライブ"),
         QCoreApplication::translate("MainWindow", "ファイルの格納指定")},
        {c.folderList, QCoreApplication::translate("MainWindow", "フォルダ一覧"),
         QCoreApplication::translate("MainWindow",
                                     "ファイルの格納指定．開いたフォルダに保存します")},
        {c.fileList, QCoreApplication::translate("MainWindow", "ファイル一覧"),
         QCoreApplication::translate("MainWindow", "格納先のフォルダにあるファイル")},
        {c.harvestButton, c.harvestButton->text(),
         QCoreApplication::translate("MainWindow", "ページのファイルを取得します")},
        {c.abortButton, c.abortButton->text(),
         QCoreApplication::translate("MainWindow", "取得を中止します")},
        {c.quitButton, c.quitButton->text(),
         QCoreApplication::translate("MainWindow", "ザムロを終了します")},
        {c.listFrame, c.listFrame->title(), QString()},
        {c.keywordBox, QCoreApplication::translate("MainWindow", "キーワード"), KeywordTip()},
        {c.wholePageBox, c.wholePageBox->text(), WholePageTip()},
        {c.renderBox, c.renderBox->text(), RenderTip()},
        {c.sourceView, QCoreApplication::translate("MainWindow", "ページのソース"), QString()},
        {c.sourceButton, c.sourceButton->text(),
         QCoreApplication::translate("MainWindow", "ページのソースを下の欄に表示します")},
        {c.aboutButton, c.aboutButton->text(), QString()},
        {c.settingsButton, c.settingsButton->text(), SettingsTip()},
        {c.pickButton, c.pickButton->text(), PickTip()},
        {c.loginButton, c.loginButton->text(), LoginTip()},
        {c.iconPicture, QCoreApplication::translate("MainWindow", "ザムロのアイコン"), QString()},
        {c.progressBar, QCoreApplication::translate("MainWindow", "進み具合"), QString()},
        {c.statusLine, QCoreApplication::translate("MainWindow", "状態"), QString()},
    };
    // Each entry sets both fields, so an empty description replaces any earlier one rather than
    // leaving it in place.
    for (const auto& each : names) {
        each.widget->setAccessibleName(each.name);
        each.widget->setAccessibleDescription(each.description);
    }
    // A preset is named by its own caption text, so a screen reader says the keyword that
    // double-clicking it puts in the keyword box.
    for (QLabel* preset : c.presets()) {
        preset->setAccessibleName(preset->text());
        preset->setAccessibleDescription(
            QCoreApplication::translate("MainWindow", "ダブルクリックでキーワードにします"));
    }
    // Ties each caption to the control it labels; focus goes there when the caption's shortcut is
    // used, and assistive tools read the caption as that control's label.
    c.addressCaption->setBuddy(c.addressBox);
    c.folderCaption->setBuddy(c.driveList);
}

}  // namespace

void BuildControls(QMainWindow& window, MainWindowControls& controls) {
    // The backdrop is parented to the window and set as its central widget, so the window owns it
    // and every control under it.
    auto* client = new Backdrop(&window);
    client->setObjectName(QStringLiteral("client"));
    window.setCentralWidget(client);
    // The status line is built first; NameControls later reads statusLine and progressBar, so all
    // three build steps must run before it.
    BuildStatusLine(window, controls);
    BuildClientControls(client, controls);
    BuildFrameControls(controls);
    PlaceControls(client);

    // However small the window is made, every control stays within reach.
    QRect used;
    // Only direct children are counted, which puts the frame in the union as one rectangle. The
    // union starts from an empty QRect, so the first child's geometry becomes the starting value.
    for (const QWidget* child : client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        used |= child->geometry();
    }
    // QRect::right() is left + width − 1, hence the + 1. For example, if the children reach x =
    // 599 and y = 399, the minimum size becomes 608 × 408.
    client->setMinimumSize(used.right() + 1 + kMinimumMargin, used.bottom() + 1 + kMinimumMargin);

    NameControls(controls);
    // Links neighbours pairwise: for [a, b, c] it sets a→b and then b→c. A list of fewer than two
    // widgets sets nothing.
    const QList<QWidget*> order = TabOrder(client);
    for (qsizetype i = 1; i < order.size(); ++i) {
        QWidget::setTabOrder(order[i - 1], order[i]);
    }
}

}  // namespace zamuro::ui
