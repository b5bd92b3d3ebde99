#include "form1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCompleter>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QStringListModel>
#include <QStyle>

#include "drop_handler.h"
#include "failure_texts.h"
#include "failures_dialog.h"
#include "folder_panel.h"
#include "form2.h"
#include "form3.h"
#include "harvest_controller.h"
#include "picker_controller.h"
#include "rendered_reading.h"
#include "settings_dialog.h"
#include "source_controller.h"
#include "state_messages.h"
#include "window_language.h"
#include "zamuro_version.h"

// Resources are compiled into a static library; this keeps them linked in.
static void InitZamuroResources() {
    Q_INIT_RESOURCE(zamuro);
}

namespace zamuro::ui {

namespace {

QString RenderMissing() {
    return QCoreApplication::translate(
        "MainWindow",
        "スクリプトを実行して読む機能が入っていません（zamuro-render が見つかりません）．");
}

QString ReadResourceText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

QString PageFailureText(const QString& address, const QString& cause) {
    return QCoreApplication::translate("MainWindow",
                                       "ページを取得できませんでした．\n\nアドレス：%1\n原因：%2")
        .arg(address, cause);
}

}  // namespace

Form1::Form1(TransferSettings settings, QWidget* parent, QSettings* store)
    : QMainWindow(parent), choices_(store, this), titleHold_(Form2::kDefaultHold) {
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

    BuildControls(*this, *this);
    folders_ = new FolderPanel(driveList, folderList, fileList, this);
    WireControls();

    resize(648, 412);
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(),
                                    screen()->availableGeometry()));

    // The English window reads its own text: the translation names the file.
    SetStatusText(
        ReadResourceText(QCoreApplication::translate("MainWindow", ":/text/initial_status.txt")));
    // Without a store the settings given in stand (tests shorten time-outs);
    // with one, those kept from the last session.
    harvestSettings_.transfer = settings;
    RestoreChoices();
    StartControllers(settings);
    addressBox->setFocus();
}

Form1::~Form1() {
    closing_ = true;
    // Each ends its work while the controls it shows it in are still here.
    picker_->Shutdown();
    harvest_->Shutdown();
    source_->Shutdown();
}

void Form1::WireControls() {
    connect(harvestButton, &QPushButton::clicked, this, &Form1::CGet_Click);
    connect(abortButton, &QPushButton::clicked, this, &Form1::CAbort_Click);
    connect(quitButton, &QPushButton::clicked, this, &Form1::CClose_Click);
    connect(sourceButton, &QPushButton::clicked, this, &Form1::Command1_Click);
    connect(aboutButton, &QPushButton::clicked, this, &Form1::Command2_Click);
    connect(driveList, &DriveList::Change, this, &Form1::Drive_Change);
    connect(folderList, &DirList::Change, this, &Form1::Dir_Change);
    connect(folders_, &FolderPanel::Failure, this, &Form1::ShowMessage);
    connect(settingsButton, &QPushButton::clicked, this, &Form1::CSettings_Click);
    connect(loginButton, &QPushButton::clicked, this, &Form1::CLogin_Click);
    connect(pickButton, &QPushButton::clicked, this, &Form1::CPick_Click);
    connect(wholePageBox, &QCheckBox::toggled, this, &Form1::WholePage_Click);
    connect(renderBox, &QCheckBox::toggled, this, &Form1::Render_Click);
    connect(fileList, &QListWidget::itemDoubleClicked, this, &Form1::File_DblClick);
    auto* settingsKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma), this);
    settingsKey->setObjectName(QStringLiteral("settingsShortcut"));
    connect(settingsKey, &QShortcut::activated, this, &Form1::CSettings_Click);
    addressBox->installEventFilter(this);
    for (QLabel* label : presets()) {
        label->installEventFilter(this);
    }

    addressCompleter = new QCompleter(choices_.addressModel(), this);
    addressCompleter->setObjectName(QStringLiteral("TURLCompleter"));
    addressCompleter->setCaseSensitivity(Qt::CaseInsensitive);
    addressCompleter->setFilterMode(Qt::MatchContains);
    addressCompleter->setMaxVisibleItems(SettingsStore::kMaxAddresses);
    addressBox->setCompleter(addressCompleter);

    dropHandler_ = new DropHandler(this);
    connect(dropHandler_, &DropHandler::LinkDropped, this, &Form1::Form_DropLink);
    connect(dropHandler_, &DropHandler::FolderDropped, this, &Form1::Form_DropFolder);
}

void Form1::StartControllers(const TransferSettings& settings) {
    harvest_ = std::make_unique<HarvestController>(
        HarvestControls{keywordBox, fileList, progressBar}, folders_->downloadFolder(), settings);
    connect(harvest_.get(), &HarvestController::StatusText, this, &Form1::SetStatusText);
    connect(harvest_.get(), &HarvestController::StateChanged, this, &Form1::Inet_StateChanged);
    connect(harvest_.get(), &HarvestController::Ended, this, &Form1::OnHarvestEnded);
    connect(harvest_.get(), &HarvestController::Crashed, this, &Form1::OnHarvestCrashed);

    source_ = std::make_unique<SourceController>(settings);
    connect(source_.get(), &SourceController::Fetched, this, &Form1::OnSourceFetched);
    connect(source_.get(), &SourceController::Failed, this, &Form1::OnSourceFailed);

    picker_ = std::make_unique<PickerController>(settings, choices_.store(), this);
    connect(picker_.get(), &PickerController::Opened, this, &Form1::PickerOpened);
    connect(picker_.get(), &PickerController::PageFailed, this, &Form1::OnPageFailed);
    connect(picker_.get(), &PickerController::HarvestRequested, this,
            [this](const QString& address, const QSet<QString>& only,
                   std::shared_ptr<const PrefetchedFiles> prefetched) {
                StartHarvest(address, only, std::move(prefetched));
            });
}

// ------------------------------------------------------------ Delegated

HarvestCounts Form1::lastHarvestCounts() const {
    return harvest_->counts();
}

void Form1::setFileOpener(std::unique_ptr<FileOpener> opener) {
    folders_->setFileOpener(std::move(opener));
}

bool Form1::IsHarvestRunning() const {
    return harvest_->running();
}

bool Form1::IsSourceFetchRunning() const {
    return source_->running();
}

QString Form1::DownloadFolder() const {
    return folderList->path();
}

void Form1::SetStatusText(const QString& text) {
    statusLine->showMessage(text);
}

void Form1::RefreshFileList() {
    fileList->Refresh();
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
    StartHarvest(addressBox->text(), {}, nullptr);
}

void Form1::StartHarvest(const QString& address, QSet<QString> only,
                         std::shared_ptr<const PrefetchedFiles> prefetched) {
    // One run at a time: a second start while one is under way is refused.
    if (harvest_->running() || closeRequested_) {
        return;
    }
    if (renderMode() && RenderProgram().isEmpty()) {
        return;
    }
    HarvestSettings settings = RunSettings();
    // Should the folder not be made, opening the archive says why.
    if (settings.useArchive && !dataFolder_.isEmpty()) {
        QDir().mkpath(dataFolder_);
        settings.archiveFile = ArchiveFileIn(dataFolder_);
    }
    if (!only.isEmpty()) {
        // The files chosen in the picker are taken as chosen, thumbnails too.
        settings.largestOnly = false;
    }
    focusBefore_ = focusWidget();
    harvestButton->setEnabled(false);
    focusDuring_ = focusWidget();  // where disabling the button put it
    harvest_->Start(address, settings, std::move(only), std::move(prefetched));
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
    // The login window's cookies go with the page, the files and the previews.
    if (!dataFolder_.isEmpty()) {
        settings.transfer.cookieJarFile = CookieJarIn(dataFolder_);
    }
    return settings;
}

QString Form1::RenderProgram() {
    const QString program = harvestSettings_.renderProgram.isEmpty()
                                ? FindRenderProgram()
                                : harvestSettings_.renderProgram;
    if (program.isEmpty() || !QFileInfo(program).isExecutable()) {
        ShowMessage(QStringLiteral("renderMissingBox"), RenderMissing());
        return {};
    }
    return program;
}

void Form1::CLogin_Click() {
    const QString address = addressBox->text().trimmed();
    if (address.isEmpty() || dataFolder_.isEmpty()) {
        return;
    }
    const QString program = RenderProgram();
    if (program.isEmpty()) {
        return;
    }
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
    const QString address = addressBox->text();
    if (address.isEmpty() || closeRequested_) {
        return;
    }
    if (renderMode() && RenderProgram().isEmpty()) {
        return;
    }
    // The picker reads the page as ザムロ！ would.
    picker_->Open(address, keywordBox->text(), RunSettings());
}

void Form1::CAbort_Click() {
    harvest_->Cancel();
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
    const QString address = addressBox->text();
    if (address.isEmpty() || source_->running()) {
        return;
    }
    sourceButton->setEnabled(false);
    source_->Fetch(address, RunSettings().transfer);
}

void Form1::Drive_Change() {
    // A new path reaches the file list through Dir_Change; on failure the
    // lists stay on the former folder, which stays the download folder.
    folders_->OpenChosenDrive();
}

void Form1::Dir_Change() {
    folders_->FollowFolder();
}

void Form1::Label1_DblClick() {
    keywordBox->setText(embedPreset->text());
}
void Form1::Label3_DblClick() {
    keywordBox->setText(bgsoundPreset->text());
}
void Form1::Label5_DblClick() {
    keywordBox->setText(srcPreset->text());
}
void Form1::Label6_DblClick() {
    keywordBox->setText(valuePreset->text());
}
void Form1::Label7_DblClick() {
    keywordBox->setText(appletPreset->text());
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
    if (QSettings* kept = choices_.store()) {
        settingsDialog_->setLanguage(SettingsStore(*kept).Read(setting::kLanguage));
        connect(settingsDialog_, &QDialog::accepted, this, [kept, dialog = settingsDialog_.data()] {
            SettingsStore store(*kept);
            store.Write(setting::kLanguage, dialog->language());
            store.Sync();
        });
    }
    settingsDialog_->open();
}

void Form1::WholePage_Click() {
    // The keyword means nothing to a whole-page reading.
    keywordBox->setEnabled(!wholePageBox->isChecked());
}

void Form1::Render_Click() {
    // A rendered page is read whole: the whole-page switch stays on meanwhile.
    if (renderBox->isChecked()) {
        wholePageBox->setChecked(true);
    }
    wholePageBox->setEnabled(!renderBox->isChecked());
}

void Form1::File_DblClick() {
    folders_->OpenChosenFile();
}

void Form1::Form_DropLink(const QString& address) {
    // Only fills the box: starting is the user's decision.
    addressBox->setText(address);
    addressBox->setFocus();
}

void Form1::Form_DropFolder(const QString& path) {
    // As opening the folder in the list: Dir_Change moves the others along.
    folders_->OpenFolder(path);
}

// ----------------------------------------------------------------- Settings

void Form1::setHarvestSettings(const HarvestSettings& settings) {
    if (settings.mode != harvestSettings_.mode) {
        wholePageBox->setChecked(settings.mode == ReadingMode::WholePage);
    }
    harvestSettings_ = settings;
    choices_.SaveSettings(harvestSettings_);
}

void Form1::RestoreChoices() {
    harvestSettings_ = choices_.LoadSettings(harvestSettings_);
    const WindowChoices choices = choices_.Load();
    keywordBox->setText(choices.keyword);
    wholePageBox->setChecked(
        choices.wholePage.value_or(harvestSettings_.mode == ReadingMode::WholePage));
    WholePage_Click();
    renderBox->setChecked(choices.render);
    // The folder of the last session; should it be gone, the folder the
    // program was started in, then the home folder.
    folders_->OpenFirstOf(choices.downloadFolder);
    choices_.RestoreGeometry(*this);
}

void Form1::SaveChoices() {
    WindowChoices choices;
    choices.keyword = keywordBox->text();
    choices.wholePage = wholePageBox->isChecked();
    choices.render = renderBox->isChecked();
    choices.downloadFolder = folderList->path();
    choices_.Save(harvestSettings_, choices, *this);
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
    if (!HarvestEndNotice::Wanted(harvest_->elapsed(), IsWatched(), noticeThreshold_)) {
        return;
    }
    if (!notifier_) {
        notifier_ = std::make_unique<DesktopNotifier>(QDBusConnection::sessionBus(),
                                                      std::make_unique<TrayNotifier>(windowIcon()));
    }
    notifier_->Show(QStringLiteral("ZAMURO"),
                    HarvestEndNotice::Text(statusLine->currentMessage(), harvest_->counts()));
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
    if (watched == addressBox && event->type() == QEvent::KeyPress) {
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
        return false;  // the keystroke still reaches the address box
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == embedPreset) {
            Label1_DblClick();
        } else if (watched == bgsoundPreset) {
            Label3_DblClick();
        } else if (watched == srcPreset) {
            Label5_DblClick();
        } else if (watched == valuePreset) {
            Label6_DblClick();
        } else if (watched == appletPreset) {
            Label7_DblClick();
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void Form1::closeEvent(QCloseEvent* event) {
    if (harvest_->running()) {
        // Close once the run has stopped; the worker may still be asking.
        closeRequested_ = true;
        harvest_->Cancel();
        event->ignore();
        return;
    }
    source_->Cancel();
    picker_->Cancel();
    picker_->Close();
    closing_ = true;
    SaveChoices();
    QMainWindow::closeEvent(event);
}

// ------------------------------------------------------------ Run endings

void Form1::OnHarvestEnded(int outcome) {
    harvestButton->setEnabled(true);
    RestoreFocus();
    // Only an address whose page was read is offered again.
    const auto ended = static_cast<HarvestOutcome>(outcome);
    if (ended != HarvestOutcome::PageFailed &&
        (ended != HarvestOutcome::Cancelled || harvest_->fileCount() > 0)) {
        choices_.RememberAddress(harvest_->address());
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
    if (!harvest_->failedPageAddress().isEmpty() || !harvest_->failedPageCause().isEmpty()) {
        ShowMessage(QStringLiteral("pageFailureBox"),
                    PageFailureText(harvest_->failedPageAddress(), harvest_->failedPageCause()));
    } else if (!harvest_->fileFailures().isEmpty()) {
        auto* dialog = new FailuresDialog(harvest_->fileFailures(), this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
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

void Form1::OnPageFailed(const QString& address, const RetrievalError& error) {
    if (!closing_) {
        ShowMessage(QStringLiteral("pageFailureBox"), PageFailureText(address, FailureText(error)));
    }
}

void Form1::OnSourceFetched(const QString& text) {
    sourceButton->setEnabled(true);
    sourceView->setPlainText(text);
    emit SourceViewEnded(true);
}

void Form1::OnSourceFailed(const QString& address, const RetrievalError& error) {
    sourceButton->setEnabled(true);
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
