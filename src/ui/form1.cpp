#include "form1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCompleter>
#include <QCoreApplication>
#include <QCursor>
#include <QDBusConnection>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QStandardPaths>
#include <QStringListModel>
#include <QStyle>
#include <limits>
#include <memory>

#include "byte_size.h"
#include "drop_handler.h"
#include "failure_texts.h"
#include "failures_dialog.h"
#include "form1_view.h"
#include "form2.h"
#include "form3.h"
#include "harvest_worker.h"
#include "picker_window.h"
#include "preview_worker.h"
#include "rendered_reading.h"
#include "settings_dialog.h"
#include "source_worker.h"
#include "state_messages.h"
#include "window_geometry.h"
#include "window_language.h"
#include "zamuro_version.h"

// Resources are compiled into a static library; this keeps them linked in.
static void InitZamuroResources() {
    Q_INIT_RESOURCE(zamuro);
}

namespace zamuro::ui {

namespace {

// The login window's cookies go with the page, the files and the previews.
TransferSettings WithCookieJar(TransferSettings transfer, const QString& dataFolder) {
    if (!dataFolder.isEmpty()) {
        transfer.cookieJarFile = CookieJarIn(dataFolder);
    }
    return transfer;
}

const QColor kBlack(0, 0, 0);
const QColor kOrange(255, 128, 0);
const QColor kApricot(255, 224, 192);
const QColor kWhite(255, 255, 255);

// Tool tips, translated when a window asks for them.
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

QString RenderMissing() {
    return QCoreApplication::translate(
        "MainWindow",
        "スクリプトを実行して読む機能が入っていません（zamuro-render が見つかりません）．");
}

QString SettingsTip() {
    return QCoreApplication::translate("MainWindow", "取得の設定（Ctrl+,）");
}

QString PickTip() {
    return QCoreApplication::translate(
        "MainWindow", "ページのファイルを一覧にして，選んだものだけ取得します（Ctrl+Enter）");
}

QString LoginTip() {
    return QCoreApplication::translate(
        "MainWindow",
        "ザムロＵＲＬのページをブラウザーの窓で開きます．ログインして閉じると，"
        "そのクッキーが次からの取得に使われます");
}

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

QString ReadResourceText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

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
    label->setToolTip(PresetTip());
    return label;
}

QLineEdit* MakeTextBox(const QString& name, const QString& text, QWidget* parent) {
    auto* box = new QLineEdit(text, parent);
    box->setObjectName(name);
    box->setMaxLength(std::numeric_limits<int>::max());
    return box;
}

}  // namespace

Form1::Form1(TransferSettings settings, QWidget* parent, QSettings* store)
    : QMainWindow(parent), titleHold_(Form2::kDefaultHold), store_(store) {
    InitZamuroResources();
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("ZAMURO  Ver%1").arg(QLatin1StringView(kVersion)));
    QIcon icon(QStringLiteral(":/pictures/zamuro.ico"));
    icon.addFile(QStringLiteral(":/icons/zamuro-48.png"));
    icon.addFile(QStringLiteral(":/icons/zamuro-256.png"));
    setWindowIcon(icon);

    // The default face, falling back to a Japanese one for the captions.
    QFont uiFont = font();
    uiFont.setFamilies({uiFont.family(), QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic"),
                        QStringLiteral("Noto Sans CJK JP")});
    setFont(uiFont);

    CreateControls();
    NameControls();
    SetTabOrder();

    resize(648, 412);
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(),
                                    screen()->availableGeometry()));

    // The English window reads its own text: the translation names the file.
    SetStatusText(
        ReadResourceText(QCoreApplication::translate("MainWindow", ":/text/initial_status.txt")));
    RestoreChoices();

    fileOpener_ = std::make_unique<DesktopFileOpener>();
    StartWorkers(settings);
    TURL->setFocus();
}

Form1::~Form1() {
    closing_ = true;
    // Gone while this window is whole: its going reaches back into it.
    delete picker_.data();
    if (harvestRunning_) {
        // Normally a close waits for the run to end; this covers a window
        // destroyed without closing. The worker may be waiting for an answer
        // from this thread, so keep serving events until it has finished.
        harvestWorker_->Cancel();
        QEventLoop loop;
        connect(this, &Form1::HarvestEnded, &loop, &QEventLoop::quit);
        if (harvestRunning_) {
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        }
    }
    sourceWorker_->Cancel();
    previewWorker_->Cancel();
    harvestThread_.quit();
    sourceThread_.quit();
    previewThread_.quit();
    harvestThread_.wait();
    sourceThread_.wait();
    previewThread_.wait();
}

void Form1::CreateControls() {
    auto* client = new Backdrop(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);
    CreateStatusBar();
    CreateClientControls(client);
    CreateFrameControls();
    PlaceControls(client);

    // However small the window is made, every control stays within reach.
    QRect used;
    for (const QWidget* child : client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        used |= child->geometry();
    }
    client->setMinimumSize(used.right() + 1 + kMinimumMargin, used.bottom() + 1 + kMinimumMargin);
    WireControls();
}

void Form1::CreateStatusBar() {
    SB = new QStatusBar(this);
    SB->setObjectName(QStringLiteral("SB"));
    SB->setFixedHeight(Twips(375));
    QFont statusFont;
    statusFont.setFamilies({QStringLiteral("ＭＳ Ｐ明朝"), QStringLiteral("MS PMincho"),
                            QStringLiteral("IPAPMincho"), QStringLiteral("IPA P明朝"),
                            QStringLiteral("IPAMincho"), QStringLiteral("IPA明朝"),
                            QStringLiteral("Noto Serif CJK JP")});
    statusFont.setPointSizeF(8.25);
    statusFont.setWeight(QFont::Normal);
    statusFont.setStyleHint(QFont::Serif);
    SB->setFont(statusFont);
    setStatusBar(SB);
    // The line is narrower than some texts (the initial one above all): the
    // whole text is its tool tip, and what a screen reader reads.
    connect(SB, &QStatusBar::messageChanged, SB, [this](const QString& text) {
        SB->setToolTip(text);
        SB->setAccessibleDescription(text);
    });

    Progress = new QProgressBar(SB);
    Progress->setObjectName(QStringLiteral("Progress"));
    Progress->setFixedWidth(180);
    Progress->setFont(font());
    Progress->setTextVisible(true);
    SB->addPermanentWidget(Progress);
    Progress->hide();
}

void Form1::CreateClientControls(QWidget* client) {
    const QPixmap pictureA(QStringLiteral(":/pictures/button_a.gif"));
    const QPixmap pictureB(QStringLiteral(":/pictures/button_b.gif"));

    TURL = MakeTextBox(QStringLiteral("TURL"), QString(), client);

    Drive = new DriveList(client);
    Drive->setObjectName(QStringLiteral("Drive"));

    File = new FileList(client);
    File->setObjectName(QStringLiteral("File"));

    Dir = new DirList(client);
    Dir->setObjectName(QStringLiteral("Dir"));

    CGet =
        new PictureButton(QCoreApplication::translate("MainWindow", "ザムロ！"), pictureB, client);
    CGet->setObjectName(QStringLiteral("CGet"));
    CGet->setCursor(QCursor(QPixmap(QStringLiteral(":/pictures/harvest_cursor.ico")), 0, 0));

    CAbort = new PictureButton(QCoreApplication::translate("MainWindow", "中止"), pictureB, client);
    CAbort->setObjectName(QStringLiteral("CAbort"));

    CClose = new PictureButton(QCoreApplication::translate("MainWindow", "終了"), pictureB, client);
    CClose->setObjectName(QStringLiteral("CClose"));

    Frame1 = new CaptionFrame(QCoreApplication::translate("MainWindow", "ザムロリスト"), kBlack,
                              kOrange, client);
    Frame1->setObjectName(QStringLiteral("Frame1"));

    Label2 = MakeLabel(QStringLiteral("Label2"),
                       QCoreApplication::translate("MainWindow", "ザムロＵＲＬ"), client);
    Label4 = MakeLabel(QStringLiteral("Label4"),
                       QCoreApplication::translate("MainWindow", "ファイルの格納指定"), client);
    for (QLabel* label : {Label2, Label4}) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, kOrange);
        label->setPalette(palette);
    }

    Command2 =
        new PictureButton(QCoreApplication::translate("MainWindow", "作品情報"), pictureA, client);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setBackgroundColor(kWhite);

    CSettings =
        new PictureButton(QCoreApplication::translate("MainWindow", "設定"), pictureA, client);
    CSettings->setObjectName(QStringLiteral("CSettings"));
    CSettings->setBackgroundColor(kWhite);
    CSettings->setToolTip(SettingsTip());

    CPick = new PictureButton(QCoreApplication::translate("MainWindow", "選んで取得…"), pictureA,
                              client);
    CPick->setObjectName(QStringLiteral("CPick"));
    CPick->setBackgroundColor(kWhite);
    CPick->setToolTip(PickTip());

    CLogin =
        new PictureButton(QCoreApplication::translate("MainWindow", "ログイン…"), pictureA, client);
    CLogin->setObjectName(QStringLiteral("CLogin"));
    CLogin->setBackgroundColor(kWhite);
    CLogin->setToolTip(LoginTip());
}

void Form1::CreateFrameControls() {
    const QPixmap pictureA(QStringLiteral(":/pictures/button_a.gif"));
    const QPixmap pictureB(QStringLiteral(":/pictures/button_b.gif"));

    Text1 = MakeTextBox(QStringLiteral("Text1"), QStringLiteral("EMBED"), Frame1);
    Text1->setToolTip(KeywordTip());

    Label1 = MakePresetLabel(QStringLiteral("Label1"), QStringLiteral("EMBED"), Frame1);
    Label3 = MakePresetLabel(QStringLiteral("Label3"), QStringLiteral("BGSOUND"), Frame1);
    Label5 = MakePresetLabel(QStringLiteral("Label5"), QStringLiteral("SRC"), Frame1);
    Label6 = MakePresetLabel(QStringLiteral("Label6"), QStringLiteral("VALUE"), Frame1);
    Label7 = MakePresetLabel(QStringLiteral("Label7"), QStringLiteral("APPLET"), Frame1);

    Text2 = new QPlainTextEdit(Frame1);
    Text2->setObjectName(QStringLiteral("Text2"));
    Text2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Text2->setTabChangesFocus(true);

    Command1 = new PictureButton(
        QCoreApplication::translate("MainWindow", "ザムロＵＲＬのソース解析ボタン"), pictureB,
        Frame1);
    Command1->setObjectName(QStringLiteral("Command1"));

    WholePage = new QCheckBox(
        QCoreApplication::translate("MainWindow", "ページ全体から取得（キーワードを使わない）"),
        Frame1);
    WholePage->setObjectName(QStringLiteral("WholePage"));
    WholePage->setToolTip(WholePageTip());
    {
        QPalette palette = WholePage->palette();
        palette.setColor(QPalette::WindowText, kOrange);
        WholePage->setPalette(palette);
    }

    // Coloured as the whole-page switch it goes with.
    Render = new QCheckBox(
        QCoreApplication::translate("MainWindow", "スクリプトを実行してから読む"), centralWidget());
    Render->setObjectName(QStringLiteral("Render"));
    Render->setToolTip(RenderTip());
    {
        QPalette palette = Render->palette();
        palette.setColor(QPalette::WindowText, kOrange);
        Render->setPalette(palette);
    }

    Image1 = new QLabel(Frame1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(QPixmap(QStringLiteral(":/pictures/zamuro.ico")));
}

void Form1::WireControls() {
    connect(CGet, &QPushButton::clicked, this, &Form1::CGet_Click);
    connect(CAbort, &QPushButton::clicked, this, &Form1::CAbort_Click);
    connect(CClose, &QPushButton::clicked, this, &Form1::CClose_Click);
    connect(Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form1::Command2_Click);
    connect(Drive, &DriveList::Change, this, &Form1::Drive_Change);
    connect(Dir, &DirList::Change, this, &Form1::Dir_Change);
    connect(Dir, &DirList::OpenFailed, this, [this](const QString& path, const QString& cause) {
        ShowMessage(QStringLiteral("folderFailureBox"),
                    QCoreApplication::translate(
                        "MainWindow", "フォルダを開けませんでした．\n\nフォルダ：%1\n原因：%2")
                        .arg(QDir::toNativeSeparators(path), cause));
    });
    connect(CSettings, &QPushButton::clicked, this, &Form1::CSettings_Click);
    connect(CLogin, &QPushButton::clicked, this, &Form1::CLogin_Click);
    connect(CPick, &QPushButton::clicked, this, &Form1::CPick_Click);
    connect(WholePage, &QCheckBox::toggled, this, &Form1::WholePage_Click);
    connect(Render, &QCheckBox::toggled, this, &Form1::Render_Click);
    connect(File, &QListWidget::itemDoubleClicked, this, &Form1::File_DblClick);
    auto* settingsKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma), this);
    settingsKey->setObjectName(QStringLiteral("settingsShortcut"));
    connect(settingsKey, &QShortcut::activated, this, &Form1::CSettings_Click);
    TURL->installEventFilter(this);
    for (QLabel* label : {Label1, Label3, Label5, Label6, Label7}) {
        label->installEventFilter(this);
    }

    addressModel_ = new QStringListModel(this);
    TURLCompleter = new QCompleter(addressModel_, this);
    TURLCompleter->setObjectName(QStringLiteral("TURLCompleter"));
    TURLCompleter->setCaseSensitivity(Qt::CaseInsensitive);
    TURLCompleter->setFilterMode(Qt::MatchContains);
    TURLCompleter->setMaxVisibleItems(SettingsStore::kMaxAddresses);
    TURL->setCompleter(TURLCompleter);

    dropHandler_ = new DropHandler(this);
    connect(dropHandler_, &DropHandler::LinkDropped, this, &Form1::Form_DropLink);
    connect(dropHandler_, &DropHandler::FolderDropped, this, &Form1::Form_DropFolder);
}

void Form1::NameControls() {
    // What a screen reader says for each control: without a name of its own
    // a control in the frame takes the frame's caption, and a list none.
    const struct {
        QWidget* widget;
        QString name;
        QString description;
    } names[] = {
        {TURL, QCoreApplication::translate("MainWindow", "ザムロＵＲＬ"),
         QCoreApplication::translate("MainWindow", "取得するページのアドレス")},
        {Drive, QCoreApplication::translate("MainWindow", "ドライブ"),
         QCoreApplication::translate("MainWindow", "ファイルの格納指定")},
        {Dir, QCoreApplication::translate("MainWindow", "フォルダ一覧"),
         QCoreApplication::translate("MainWindow",
                                     "ファイルの格納指定．開いたフォルダに保存します")},
        {File, QCoreApplication::translate("MainWindow", "ファイル一覧"),
         QCoreApplication::translate("MainWindow", "格納先のフォルダにあるファイル")},
        {CGet, CGet->text(),
         QCoreApplication::translate("MainWindow", "ページのファイルを取得します")},
        {CAbort, CAbort->text(), QCoreApplication::translate("MainWindow", "取得を中止します")},
        {CClose, CClose->text(), QCoreApplication::translate("MainWindow", "ザムロを終了します")},
        {Frame1, Frame1->title(), QString()},
        {Text1, QCoreApplication::translate("MainWindow", "キーワード"), KeywordTip()},
        {WholePage, WholePage->text(), WholePageTip()},
        {Render, Render->text(), RenderTip()},
        {Text2, QCoreApplication::translate("MainWindow", "ページのソース"), QString()},
        {Command1, Command1->text(),
         QCoreApplication::translate("MainWindow", "ページのソースを下の欄に表示します")},
        {Command2, Command2->text(), QString()},
        {CSettings, CSettings->text(), SettingsTip()},
        {CPick, CPick->text(), PickTip()},
        {CLogin, CLogin->text(), LoginTip()},
        {Image1, QCoreApplication::translate("MainWindow", "ザムロのアイコン"), QString()},
        {Progress, QCoreApplication::translate("MainWindow", "進み具合"), QString()},
        {SB, QCoreApplication::translate("MainWindow", "状態"), QString()},
    };
    for (const auto& each : names) {
        each.widget->setAccessibleName(each.name);
        each.widget->setAccessibleDescription(each.description);
    }
    for (QLabel* preset : {Label1, Label3, Label5, Label6, Label7}) {
        preset->setAccessibleName(preset->text());
        preset->setAccessibleDescription(
            QCoreApplication::translate("MainWindow", "ダブルクリックでキーワードにします"));
    }
    Label2->setBuddy(TURL);
    Label4->setBuddy(Drive);
}

void Form1::SetTabOrder() {
    const QList<QWidget*> order = TabOrder(centralWidget());
    for (qsizetype i = 1; i < order.size(); ++i) {
        setTabOrder(order[i - 1], order[i]);
    }
}

void Form1::StartWorkers(const TransferSettings& settings) {
    harvestThread_.setObjectName(QStringLiteral("harvest"));
    sourceThread_.setObjectName(QStringLiteral("page source"));

    // Without a store the settings given in stand (tests shorten time-outs);
    // with one, those kept from the last session.
    if (store_ == nullptr) {
        harvestSettings_.transfer = settings;
    }
    harvestWorker_ = new HarvestWorker(*this, *this, this, downloadFolder_, settings);
    harvestWorker_->moveToThread(&harvestThread_);
    connect(&harvestThread_, &QThread::finished, harvestWorker_, &QObject::deleteLater);
    connect(harvestWorker_, &HarvestWorker::Finished, this, &Form1::OnHarvestFinished);
    connect(harvestWorker_, &HarvestWorker::Crashed, this, &Form1::OnHarvestCrashed);

    sourceWorker_ = new SourceWorker(settings);
    sourceWorker_->moveToThread(&sourceThread_);
    connect(&sourceThread_, &QThread::finished, sourceWorker_, &QObject::deleteLater);
    connect(sourceWorker_, &SourceWorker::Fetched, this,
            [this](const QString&, const QString& text) { OnSourceFetched(text); });
    connect(sourceWorker_, &SourceWorker::Failed, this, &Form1::OnSourceFailed);

    previewThread_.setObjectName(QStringLiteral("preview"));
    previewWorker_ = new PreviewWorker(settings);
    previewWorker_->moveToThread(&previewThread_);
    connect(&previewThread_, &QThread::finished, previewWorker_, &QObject::deleteLater);
    connect(previewWorker_, &PreviewWorker::PageRead, this, &Form1::OnPreviewPageRead);
    connect(previewWorker_, &PreviewWorker::PageFailed, this, &Form1::OnPreviewPageFailed);
    connect(previewWorker_, &PreviewWorker::FileFetched, this, [this](const PreviewedFile& file) {
        if (picker_) {
            picker_->FileFetched(file);
        }
    });

    harvestThread_.start();
    sourceThread_.start();
    previewThread_.start();
}

// ------------------------------------------------------------ HarvestHost

QString Form1::AddressText() {
    // A run reads the address it was started for.
    return harvestRunning_ ? runAddress_ : TURL->text();
}

QString Form1::KeywordText() {
    return Text1->text();
}

// The harvest's worker reads the folder's shared copy instead, so that it
// never waits for this thread; this stays the folder's one answer here.
QString Form1::DownloadFolder() {
    return Dir->path();
}

void Form1::SetStatusText(const QString& text) {
    SB->showMessage(text);
}

// The harvest's worker does not pass this on: each stored file is added
// through FileStored instead. It re-reads the folder for everything else.
void Form1::RefreshFileList() {
    File->Refresh();
}

void Form1::FileStarted(qsizetype index, qsizetype total, const PlannedFile&) {
    fileIndex_ = index;
    fileCount_ = total;
    UpdateProgress(0, -1);
}

void Form1::FileStateChanged(qsizetype, qint16 state) {
    Inet_StateChanged(state);
}

void Form1::ProgressChanged(const HarvestProgress& progress) {
    // The file under way, as with one transfer at a time: the first not over.
    fileCount_ = progress.fileCount;
    fileIndex_ = qMin(progress.filesDone, qMax<qsizetype>(0, progress.fileCount - 1));
    bytesInFlight_ = progress.bytesInFlight;
    if (progress.inFlight != 1) {
        UpdateProgress(progress.bytesInFlight, -1);
    } else if (progress.fileMoved) {
        UpdateProgress(progress.fileReceived, progress.fileTotal);
    }
}

void Form1::FileStored(const QString& targetPath) {
    File->AddStoredFile(targetPath);
    ++counts_.stored;
}

void Form1::FileSkipped(const QString&, const QString& targetPath) {
    // Already there, so normally listed; listed now if it came meanwhile.
    File->AddStoredFile(targetPath);
    ++counts_.skipped;
}

void Form1::FileFailed(const FileFailure& failure) {
    fileFailures_.append(failure);
    ++counts_.failed;
}

void Form1::PageFailed(const QString& address, const RetrievalError& error) {
    failedPageAddress_ = address;
    failedPageCause_ = FailureText(error);
}

void Form1::UpdateProgress(qint64 received, qint64 total) {
    // Each file is a thousand steps, so the bar also moves within a large file.
    constexpr int kSteps = 1000;
    const qint64 within =
        total > 0 ? qBound(qint64{0}, received * kSteps / total, qint64{kSteps}) : 0;
    Progress->setRange(0, int(qMin<qint64>(fileCount_ * kSteps, std::numeric_limits<int>::max())));
    Progress->setValue(int(qMin<qint64>(fileIndex_ * kSteps + within, Progress->maximum())));
    // Literal text: a % in it must not be read as a placeholder.
    QString text =
        QCoreApplication::translate("MainWindow", "%1/%2件").arg(fileIndex_ + 1).arg(fileCount_);
    if (received > 0) {
        text = QCoreApplication::translate("MainWindow", "%1　%2", "files, then bytes")
                   .arg(text, SizeText(received));
    }
    Progress->setFormat(text.replace(QLatin1Char('%'), QStringLiteral("%%")));
}

// ----------------------------------------------------------------- Handlers

void Form1::setVisible(bool visible) {
    if (visible && !loaded_) {
        loaded_ = true;
        Form_Load();
    }
    if (visible) {
        closing_ = false;
    }
    QMainWindow::setVisible(visible);
}

void Form1::Form_Load() {
    // The title window stands alone on the screen for its hold, then goes for
    // good; only after that does this window appear.
    auto title = std::make_unique<Form2>(titleHold_);
    title->show();
    title->repaint();
    title->Unload();
}

void Form1::Command2_Click() {
    // Built afresh at every opening, so nothing typed into it survives.
    auto* about = new Form3(this);
    about->ShowModal();
}

void Form1::CGet_Click() {
    runAddress_ = TURL->text();
    StartHarvest({}, nullptr);
}

void Form1::StartHarvest(QSet<QString> only, std::shared_ptr<const PrefetchedFiles> prefetched) {
    // One run at a time: a second start while one is under way is refused.
    if (harvestRunning_ || closeRequested_) {
        return;
    }
    if (renderMode() && !RenderProgramFound()) {
        return;
    }
    harvestRunning_ = true;
    focusBefore_ = focusWidget();
    counts_ = {};
    runClock_.start();
    fileFailures_.clear();
    failedPageAddress_.clear();
    failedPageCause_.clear();
    fileIndex_ = 0;
    fileCount_ = 0;
    bytesInFlight_ = 0;
    CGet->setEnabled(false);
    focusDuring_ = focusWidget();  // where disabling CGet put it
    Progress->setRange(0, 0);      // busy until the first file is known
    Progress->setFormat(QString());
    Progress->show();
    harvestWorker_->ClearCancel();
    HarvestSettings settings = RunSettings();
    settings.transfer = WithCookieJar(settings.transfer, dataFolder_);
    // Should the folder not be made, opening the archive says why.
    if (settings.useArchive && !dataFolder_.isEmpty()) {
        QDir().mkpath(dataFolder_);
        settings.archiveFile = ArchiveFileIn(dataFolder_);
    }
    if (!only.isEmpty()) {
        // The files chosen in the picker are taken as chosen, thumbnails too.
        settings.largestOnly = false;
    }
    harvestWorker_->setSettings(settings);
    harvestWorker_->setPick(std::move(only), std::move(prefetched));
    QMetaObject::invokeMethod(harvestWorker_, &HarvestWorker::Run, Qt::QueuedConnection);
}

HarvestSettings Form1::RunSettings() const {
    // The switch in the ザムロリスト frame chooses how a run reads the page.
    HarvestSettings settings = harvestSettings_;
    settings.mode = wholePageMode() ? ReadingMode::WholePage : ReadingMode::Keyword;
    // What the scripts made is read as a whole page.
    settings.render = renderMode();
    if (settings.render) {
        settings.mode = ReadingMode::WholePage;
    }
    return settings;
}

bool Form1::RenderProgramFound() {
    const QString program = harvestSettings_.renderProgram.isEmpty()
                                ? FindRenderProgram()
                                : harvestSettings_.renderProgram;
    if (program.isEmpty() || !QFileInfo(program).isExecutable()) {
        ShowMessage(QStringLiteral("renderMissingBox"), RenderMissing());
        return false;
    }
    return true;
}

void Form1::CLogin_Click() {
    const QString address = TURL->text().trimmed();
    if (address.isEmpty() || dataFolder_.isEmpty() || !RenderProgramFound()) {
        return;
    }
    const QString program = harvestSettings_.renderProgram.isEmpty()
                                ? FindRenderProgram()
                                : harvestSettings_.renderProgram;
    QDir().mkpath(dataFolder_);
    // Its own program: the window does not link the browser engine. It
    // writes the jar when the user closes it; the next harvest reads it.
    // In the window's language.
    const QString language = InstalledLanguage() == WindowLanguage::English ? QStringLiteral("en")
                                                                            : QStringLiteral("ja");
    QProcess::startDetached(
        program, {QStringLiteral("--login"), QStringLiteral("--jar"), CookieJarIn(dataFolder_),
                  QStringLiteral("--language"), language, address});
}

void Form1::CPick_Click() {
    const QString address = TURL->text();
    if (address.isEmpty() || closeRequested_) {
        return;
    }
    if (renderMode() && !RenderProgramFound()) {
        return;
    }
    if (picker_) {
        // One picker at a time: a new page replaces the one shown.
        picker_->close();
    }
    // The cache of this session, under the user's cache folder; it goes when
    // the picker closes and no harvest holds it any more.
    previewWorker_->Cancel();
    auto cache = std::make_shared<PreviewCache>(
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
    previewCache_ = cache;
    auto* picker = new PickerWindow(address, store_, this);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker_ = picker;
    connect(picker, &PickerWindow::HarvestRequested, this,
            [this, address, cache](const QStringList& addresses) {
                runAddress_ = address;
                // One engine at a time on the site: the preview stops for the harvest.
                previewWorker_->Cancel();
                StartHarvest(QSet<QString>(addresses.begin(), addresses.end()), cache);
            });
    connect(picker, &QObject::destroyed, this, [this, weak = std::weak_ptr(cache)] {
        if (previewCache_ == weak.lock()) {
            previewWorker_->Cancel();
            previewCache_.reset();
        }
    });
    // The picker reads the page as ザムロ！ would.
    HarvestSettings settings = RunSettings();
    // The picker shows every version; its own filter chooses among them.
    settings.largestOnly = false;
    settings.transfer = WithCookieJar(settings.transfer, dataFolder_);
    const QString keyword = Text1->text();
    QMetaObject::invokeMethod(
        previewWorker_,
        [worker = previewWorker_, address, keyword, settings, cache] {
            // After the preview before it, which the cancel above ended.
            worker->ClearCancel();
            worker->Preview(address, keyword, settings, cache);
        },
        Qt::QueuedConnection);
}

void Form1::OnPreviewPageRead(const QString& address, const QString& pageAddress,
                              const QList<PlannedFile>& files) {
    if (!picker_ || picker_->windowTitle() !=
                        QCoreApplication::translate("Picker", "選んで取得 — %1").arg(address)) {
        return;
    }
    picker_->setFiles(pageAddress, files);
    picker_->show();
    emit PickerOpened();
}

void Form1::OnPreviewPageFailed(const QString& address, const RetrievalError& error) {
    if (picker_) {
        picker_->deleteLater();
    }
    if (!closing_) {
        ShowMessage(QStringLiteral("pageFailureBox"),
                    QCoreApplication::translate(
                        "MainWindow", "ページを取得できませんでした．\n\nアドレス：%1\n原因：%2")
                        .arg(address, FailureText(error)));
    }
}

void Form1::CAbort_Click() {
    if (harvestRunning_) {
        harvestWorker_->Cancel();
    }
}

void Form1::CClose_Click() {
    close();
}

void Form1::TURL_KeyPress(qint16 KeyAscii) {
    if (KeyAscii == 13) {
        CGet_Click();
    }
}

void Form1::Command1_Click() {
    const QString address = TURL->text();
    if (address.isEmpty() || sourceRunning_) {
        return;
    }
    sourceRunning_ = true;
    Command1->setEnabled(false);
    QMetaObject::invokeMethod(
        sourceWorker_,
        [worker = sourceWorker_, address,
         settings = WithCookieJar(harvestSettings_.transfer, dataFolder_)] {
            worker->setTransferSettings(settings);
            worker->Fetch(address);
        },
        Qt::QueuedConnection);
}

void Form1::Drive_Change() {
    // A new path reaches File through Dir_Change; on failure Dir and File stay
    // on the former folder, which stays the download folder.
    const QString drive = Drive->Drive();
    QString cause;
    if (!Dir->setPath(drive, &cause)) {
        ShowMessage(QStringLiteral("driveFailureBox"),
                    QCoreApplication::translate(
                        "MainWindow", "ドライブを読み込めませんでした．\n\nドライブ：%1\n原因：%2")
                        .arg(QDir::toNativeSeparators(drive), cause));
    }
}

void Form1::Dir_Change() {
    downloadFolder_.set(Dir->path());
    File->setPath(Dir->path());
    Drive->ShowDriveOf(Dir->path());
}

void Form1::Label1_DblClick() {
    Text1->setText(Label1->text());
}
void Form1::Label3_DblClick() {
    Text1->setText(Label3->text());
}
void Form1::Label5_DblClick() {
    Text1->setText(Label5->text());
}
void Form1::Label6_DblClick() {
    Text1->setText(Label6->text());
}
void Form1::Label7_DblClick() {
    Text1->setText(Label7->text());
}

void Form1::Inet_StateChanged(qint16 State) {
    if (const std::optional<QString> text = StateText(State)) {
        SetStatusText(*text);
    }
}

void Form1::CSettings_Click() {
    if (settingsDialog_) {
        settingsDialog_->raise();
        settingsDialog_->activateWindow();
        return;
    }
    settingsDialog_ = new SettingsDialog(harvestSettings_, this);
    settingsDialog_->setAttribute(Qt::WA_DeleteOnClose);
    if (!dataFolder_.isEmpty()) {
        settingsDialog_->setCookieJar(CookieJarIn(dataFolder_));
    }
    connect(settingsDialog_, &QDialog::accepted, this,
            [this, dialog = settingsDialog_.data()] { setHarvestSettings(dialog->settings()); });
    // The language is the windows' own setting, kept beside the harvest's.
    if (store_) {
        settingsDialog_->setLanguage(SettingsStore(*store_).Read(setting::kLanguage));
        connect(settingsDialog_, &QDialog::accepted, this, [this, dialog = settingsDialog_.data()] {
            SettingsStore store(*store_);
            store.Write(setting::kLanguage, dialog->language());
            store.Sync();
        });
    }
    settingsDialog_->open();
}

void Form1::WholePage_Click() {
    // The keyword means nothing to a whole-page reading.
    Text1->setEnabled(!WholePage->isChecked());
}

void Form1::Render_Click() {
    // A rendered page is read whole: the whole-page switch stays on meanwhile.
    if (Render->isChecked()) {
        WholePage->setChecked(true);
    }
    WholePage->setEnabled(!Render->isChecked());
}

void Form1::File_DblClick() {
    const QListWidgetItem* item = File->currentItem();
    if (!item) {
        return;
    }
    const QString path = QDir(File->path()).filePath(item->text());
    if (!QFileInfo(path).isFile()) {
        File->Refresh();
        ShowMessage(
            QStringLiteral("openFailureBox"),
            QCoreApplication::translate("MainWindow", "ファイルが見つかりません．\n\nファイル：%1")
                .arg(QDir::toNativeSeparators(path)));
        return;
    }
    if (!fileOpener_->Open(path)) {
        ShowMessage(
            QStringLiteral("openFailureBox"),
            QCoreApplication::translate(
                "MainWindow", "ファイルを開くプログラムを起動できませんでした．\n\nファイル：%1")
                .arg(QDir::toNativeSeparators(path)));
    }
}

void Form1::Form_DropLink(const QString& address) {
    // Only fills the box: starting is the user's decision.
    TURL->setText(address);
    TURL->setFocus();
}

void Form1::Form_DropFolder(const QString& path) {
    // As opening the folder in Dir: Dir_Change moves File and Drive along.
    QString cause;
    if (!Dir->setPath(path, &cause)) {
        ShowMessage(QStringLiteral("folderFailureBox"),
                    QCoreApplication::translate(
                        "MainWindow", "フォルダを開けませんでした．\n\nフォルダ：%1\n原因：%2")
                        .arg(QDir::toNativeSeparators(path), cause));
    }
}

// ----------------------------------------------------------------- Settings

void Form1::setHarvestSettings(const HarvestSettings& settings) {
    if (settings.mode != harvestSettings_.mode) {
        WholePage->setChecked(settings.mode == ReadingMode::WholePage);
    }
    harvestSettings_ = settings;
    if (store_) {
        SettingsStore store(*store_);
        store.SaveHarvestSettings(harvestSettings_);
        store.Sync();
    }
}

void Form1::RestoreChoices() {
    WindowChoices choices;
    if (store_) {
        const SettingsStore store(*store_);
        harvestSettings_ = store.LoadHarvestSettings();
        choices = store.LoadWindowChoices();
    }
    addresses_ = choices.addresses;
    addressModel_->setStringList(addresses_);
    Text1->setText(choices.keyword);
    WholePage->setChecked(
        choices.wholePage.value_or(harvestSettings_.mode == ReadingMode::WholePage));
    WholePage_Click();
    Render->setChecked(choices.render);

    // The folder of the last session; should it be gone, the folder the
    // program was started in, then the home folder. Opening it moves Drive
    // and File along (Dir_Change).
    const QString stored = choices.downloadFolder;
    if ((stored.isEmpty() || !QFileInfo(stored).isDir() || !Dir->setPath(stored)) &&
        !Dir->setPath(QDir::currentPath()) && !Dir->setPath(QDir::homePath())) {
        Dir->setPath(QDir::rootPath());
    }
    if (store_) {
        RestoreWindowGeometry(*store_, *this);
    }
}

void Form1::SaveChoices() {
    if (!store_) {
        return;
    }
    WindowChoices choices;
    choices.addresses = addresses_;
    choices.keyword = Text1->text();
    choices.wholePage = WholePage->isChecked();
    choices.render = Render->isChecked();
    choices.downloadFolder = Dir->path();
    SaveWindowGeometry(*store_, *this);
    SettingsStore store(*store_);
    store.SaveHarvestSettings(harvestSettings_);
    store.SaveWindowChoices(choices);
    store.Sync();
}

void Form1::RememberAddress(const QString& address) {
    if (address.isEmpty()) {
        return;
    }
    addresses_ = SettingsStore::WithAddress(addresses_, address);
    addressModel_->setStringList(addresses_);
    if (store_) {
        SettingsStore store(*store_);
        store.SaveAddresses(addresses_);
        store.Sync();
    }
}

bool Form1::IsWatched() const {
    for (const QWidget* active = QApplication::activeWindow(); active;
         active = active->parentWidget()) {
        if (active == this) {
            return true;
        }
    }
    return false;
}

void Form1::NotifyHarvestEnd() {
    const std::chrono::milliseconds ran(runClock_.isValid() ? runClock_.elapsed() : 0);
    if (!HarvestEndNotice::Wanted(ran, IsWatched(), noticeThreshold_)) {
        return;
    }
    if (!notifier_) {
        notifier_ = std::make_unique<DesktopNotifier>(QDBusConnection::sessionBus(),
                                                      std::make_unique<TrayNotifier>(windowIcon()));
    }
    notifier_->Show(QStringLiteral("ZAMURO"),
                    HarvestEndNotice::Text(SB->currentMessage(), counts_));
}

// ------------------------------------------------------------------- Events

bool Form1::event(QEvent* event) {
    // The status line has two writers only: the transfer states and the
    // harvest's closing texts. Status tips must not overwrite it.
    if (event->type() == QEvent::StatusTip) {
        return true;
    }
    return QMainWindow::event(event);
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == TURL && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && (key->modifiers() & Qt::ControlModifier)) {
            CPick_Click();
            return true;
        }
        if (enter) {
            TURL_KeyPress(13);
        } else if (!key->text().isEmpty()) {
            TURL_KeyPress(static_cast<qint16>(key->text().at(0).unicode()));
        }
        return false;  // the keystroke still reaches TURL
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == Label1) {
            Label1_DblClick();
        } else if (watched == Label3) {
            Label3_DblClick();
        } else if (watched == Label5) {
            Label5_DblClick();
        } else if (watched == Label6) {
            Label6_DblClick();
        } else if (watched == Label7) {
            Label7_DblClick();
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void Form1::closeEvent(QCloseEvent* event) {
    if (harvestRunning_) {
        // Close once the run has stopped; the worker may still be asking.
        closeRequested_ = true;
        harvestWorker_->Cancel();
        event->ignore();
        return;
    }
    if (sourceRunning_) {
        sourceWorker_->Cancel();
    }
    previewWorker_->Cancel();
    if (picker_) {
        picker_->close();
    }
    closing_ = true;
    SaveChoices();
    QMainWindow::closeEvent(event);
}

// ------------------------------------------------------------ Run endings

void Form1::OnHarvestFinished(int outcome) {
    // The last state and the closing text first, and every stored file.
    harvestWorker_->FlushReports();
    File->FlushStoredFiles();
    harvestRunning_ = false;
    // The picker's files are not held past its run: they go with the picker.
    harvestWorker_->setPick({}, nullptr);
    CGet->setEnabled(true);
    Progress->hide();
    RestoreFocus();
    // Only an address whose page was read is offered again.
    const auto ended = static_cast<HarvestOutcome>(outcome);
    if (ended != HarvestOutcome::PageFailed &&
        (ended != HarvestOutcome::Cancelled || fileCount_ > 0)) {
        RememberAddress(runAddress_);
    }
    if (!closing_ && !closeRequested_) {
        NotifyHarvestEnd();
    }
    emit HarvestEnded(outcome);
    if (closing_) {
        return;
    }
    if (closeRequested_) {
        // The close that waited for the run to stop.
        closeRequested_ = false;
        close();
        return;
    }
    if (!failedPageAddress_.isEmpty() || !failedPageCause_.isEmpty()) {
        ShowMessage(QStringLiteral("pageFailureBox"),
                    QCoreApplication::translate(
                        "MainWindow", "ページを取得できませんでした．\n\nアドレス：%1\n原因：%2")
                        .arg(failedPageAddress_, failedPageCause_));
    } else if (!fileFailures_.isEmpty()) {
        ShowFileFailures();
    }
}

void Form1::OnHarvestCrashed(const QString& cause) {
    if (closing_ || closeRequested_) {
        return;
    }
    ShowMessage(QStringLiteral("harvestErrorBox"),
                QCoreApplication::translate("MainWindow",
                                            "取得の途中で思わぬエラーが起きました．\n\n原因：%1")
                    .arg(cause));
}

void Form1::OnSourceFetched(const QString& text) {
    sourceRunning_ = false;
    Command1->setEnabled(true);
    Text2->setPlainText(text);
    emit SourceViewEnded(true);
}

void Form1::OnSourceFailed(const QString& address, const RetrievalError& error) {
    sourceRunning_ = false;
    Command1->setEnabled(true);
    if (!closing_) {
        ShowMessage(QStringLiteral("sourceFailureBox"),
                    QCoreApplication::translate(
                        "MainWindow", "ソースを取得できませんでした．\n\nアドレス：%1\n原因：%2")
                        .arg(address, FailureText(error)));
    }
    emit SourceViewEnded(false);
}

void Form1::ShowMessage(const QString& objectName, const QString& text) {
    auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(), text, QMessageBox::Ok, this);
    box->setObjectName(objectName);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void Form1::ShowFileFailures() {
    auto* dialog = new FailuresDialog(fileFailures_, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void Form1::RestoreFocus() {
    // Back where the user was, unless they have moved on since.
    const QWidget* now = focusWidget();
    if (focusBefore_ && focusBefore_->isEnabled() && focusBefore_->isVisible() &&
        (now == nullptr || now == focusDuring_)) {
        focusBefore_->setFocus(Qt::OtherFocusReason);
    }
    focusBefore_.clear();
    focusDuring_.clear();
}

}  // namespace zamuro::ui
