#pragma once

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QStatusBar>
#include <QThread>
#include <chrono>
#include <memory>

#include "controls.h"
#include "file_opener.h"
#include "folder_lists.h"
#include "harvest_job.h"
#include "harvest_notice.h"
#include "harvest_settings.h"
#include "harvest_worker.h"
#include "preview_cache.h"
#include "settings_store.h"
#include "transfer_client.h"

class QCompleter;
class QSettings;
class QStringListModel;

namespace zamuro::ui {

class DropHandler;
class PickerWindow;
class PreviewWorker;
class SettingsDialog;
class SourceWorker;

// The main window. Its methods named Control_Event are the event handlers;
// the HarvestHost operations are answered and the HarvestObserver reports
// shown here, on the window's thread, for the harvest that runs on a worker
// thread.
class Form1 : public QMainWindow, public HarvestHost, public HarvestObserver {
    Q_OBJECT
public:
    // `settings` configures both transfer instances (tests shorten time-outs).
    // `store` keeps the settings and the remembered choices between starts:
    // read here, written when the window closes (and the address history when
    // a harvest starts); without it nothing is read or kept.
    explicit Form1(TransferSettings settings = {}, QWidget* parent = nullptr,
                   QSettings* store = nullptr);
    ~Form1() override;

    // Controls, named as on the design sheet.
    QLineEdit* TURL;
    QStatusBar* SB;
    DriveList* Drive;
    FileList* File;
    DirList* Dir;
    PictureButton* CGet;
    PictureButton* CAbort;
    PictureButton* CClose;
    CaptionFrame* Frame1;
    QLabel* Label2;
    QLabel* Label4;
    PictureButton* Command2;
    QLineEdit* Text1;
    QLabel* Label1;
    QLabel* Label3;
    QPlainTextEdit* Text2;
    QLabel* Label5;
    PictureButton* Command1;
    QLabel* Label6;
    QLabel* Label7;
    QLabel* Image1;
    // Files done of N and the current file's bytes, at the status bar's right end.
    QProgressBar* Progress;
    // Opens the settings window; left of Command2, where the design has nothing.
    PictureButton* CSettings;
    // Inside Frame1 between the preset labels and Command1: read the whole page
    // instead of the value after the keyword.
    QCheckBox* WholePage;
    // At the top left, in the one free row beside the top buttons: load the
    // page with its scripts in zamuro-render before the whole-page reading.
    QCheckBox* Render;
    // Left of CSettings: read the page, show its files, and harvest those chosen.
    PictureButton* CPick;
    // Left of CPick: sign in to the site of TURL's address in a browser
    // window (zamuro-render --login), whose cookies go to the program's jar.
    PictureButton* CLogin;
    // Offers the last addresses in TURL, newest first.
    QCompleter* TURLCompleter;

    // How long the title window holds at start-up (tests shorten it).
    void setTitleHold(std::chrono::milliseconds hold) { titleHold_ = hold; }

    // The settings a harvest reads when it starts; the settings window edits them.
    HarvestSettings harvestSettings() const { return harvestSettings_; }
    // Replaces the settings (and keeps them when there is a store); the
    // whole-page switch follows a changed default mode.
    void setHarvestSettings(const HarvestSettings& settings);
    // Whether the next harvest reads the whole page instead of the keyword.
    bool wholePageMode() const { return WholePage->isChecked(); }
    // Whether the next harvest runs the page's scripts first (rendered reading).
    bool renderMode() const { return Render->isChecked(); }
    // The addresses of the last harvests started, newest first.
    QStringList recentAddresses() const { return addresses_; }
    // What the last harvest did with its files.
    HarvestCounts lastHarvestCounts() const { return counts_; }

    // Replace the desktop services (tests use fakes).
    void setNotifier(std::unique_ptr<Notifier> notifier) { notifier_ = std::move(notifier); }
    void setFileOpener(std::unique_ptr<FileOpener> opener) { fileOpener_ = std::move(opener); }
    // The folder of the program's own files (the archive of addresses
    // stored, when the settings keep one); empty: no archive is kept.
    void setDataFolder(const QString& folder) { dataFolder_ = folder; }
    // How long a harvest must run for its end to be notified (tests shorten it).
    void setNoticeThreshold(std::chrono::milliseconds threshold) { noticeThreshold_ = threshold; }

    bool IsHarvestRunning() const { return harvestRunning_; }
    bool IsSourceFetchRunning() const { return sourceRunning_; }

    // HarvestHost, answered on the window's thread.
    QString AddressText() override;
    QString KeywordText() override;
    QString DownloadFolder() override;
    void SetStatusText(const QString& text) override;
    void RefreshFileList() override;
    // HarvestObserver, shown on the window's thread.
    void FileStarted(qsizetype index, qsizetype total, const PlannedFile& file) override;
    void FileStateChanged(qsizetype index, qint16 state) override;
    void ProgressChanged(const HarvestProgress& progress) override;
    void FileStored(const QString& targetPath) override;
    void FileSkipped(const QString& reference, const QString& targetPath) override;
    void FileFailed(const FileFailure& failure) override;
    void PageFailed(const QString& address, const RetrievalError& error) override;

    void setVisible(bool visible) override;

public slots:
    // Runs before the window is first shown; the start-up sequence hooks in here.
    void Form_Load();
    void CGet_Click();
    void CAbort_Click();
    void CClose_Click();
    void TURL_KeyPress(qint16 KeyAscii);
    void Command1_Click();
    void Command2_Click();
    void Drive_Change();
    void Dir_Change();
    void Label1_DblClick();
    void Label3_DblClick();
    void Label5_DblClick();
    void Label6_DblClick();
    void Label7_DblClick();
    void Inet_StateChanged(qint16 State);
    void CSettings_Click();
    void CPick_Click();
    void CLogin_Click();
    void WholePage_Click();
    void Render_Click();
    void File_DblClick();
    void Form_DropLink(const QString& address);
    void Form_DropFolder(const QString& path);

signals:
    // A harvest has ended (after its closing text); `outcome` is a HarvestOutcome.
    void HarvestEnded(int outcome);
    // A page source fetch has ended, with its text in Text2 or a failure shown.
    void SourceViewEnded(bool fetched);
    // The picker has opened on a page (its files are in it).
    void PickerOpened();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Builds the controls, placed from the design sheet's table (form1_view.h).
    void CreateControls();
    void CreateStatusBar();
    void CreateClientControls(QWidget* client);
    void CreateFrameControls();
    void WireControls();
    void NameControls();
    void SetTabOrder();
    void StartWorkers(const TransferSettings& settings);
    void OnHarvestFinished(int outcome);
    void OnHarvestCrashed(const QString& cause);
    void OnSourceFetched(const QString& text);
    void OnPreviewPageRead(const QString& address, const QString& pageAddress,
                           const QList<PlannedFile>& files);
    void OnPreviewPageFailed(const QString& address, const RetrievalError& error);
    void OnSourceFailed(const QString& address, const RetrievalError& error);
    void ShowMessage(const QString& objectName, const QString& text);
    void ShowFileFailures();
    void RestoreFocus();
    // Starts a harvest of what the window shows; `only` and `prefetched`
    // narrow it to the files a picker chose.
    void StartHarvest(QSet<QString> only, std::shared_ptr<const PrefetchedFiles> prefetched);
    // Whether zamuro-render is there for the rendered reading; when it is
    // not, the window says so.
    bool RenderProgramFound();
    // The settings a run (or the picker's reading) takes: the settings
    // window's, read as the window's switches say.
    HarvestSettings RunSettings() const;
    void UpdateProgress(qint64 received, qint64 total);
    void RestoreChoices();
    void SaveChoices();
    void RememberAddress(const QString& address);
    void NotifyHarvestEnd();
    // Whether the user is looking at this window or one of its dialogs.
    bool IsWatched() const;

    // The folder the harvest stores into, kept for the worker to read.
    SharedFolder downloadFolder_;
    HarvestSettings harvestSettings_;
    QThread harvestThread_;
    QThread sourceThread_;
    HarvestWorker* harvestWorker_ = nullptr;  // lives in harvestThread_
    SourceWorker* sourceWorker_ = nullptr;    // lives in sourceThread_
    QThread previewThread_;
    PreviewWorker* previewWorker_ = nullptr;  // lives in previewThread_
    QPointer<PickerWindow> picker_;           // the open picker
    // Its preview's files, removed when the picker closes and no harvest
    // needs them any more.
    std::shared_ptr<PreviewCache> previewCache_;

    std::chrono::milliseconds titleHold_;
    bool loaded_ = false;
    bool harvestRunning_ = false;
    bool sourceRunning_ = false;
    bool closeRequested_ = false;
    bool closing_ = false;  // closed or being destroyed: no more dialogs

    // The run under way: its failures, shown together when it ends.
    QList<FileFailure> fileFailures_;
    QString failedPageAddress_;
    QString failedPageCause_;  // in Japanese
    QString runAddress_;       // remembered once its page has been read
    // Focus before the run, and where disabling CGet moved it.
    QPointer<QWidget> focusBefore_;
    QPointer<QWidget> focusDuring_;
    qsizetype fileIndex_ = 0;
    qsizetype fileCount_ = 0;
    HarvestCounts counts_;
    QElapsedTimer runClock_;

    QSettings* store_ = nullptr;
    QString dataFolder_;
    QStringList addresses_;
    QStringListModel* addressModel_ = nullptr;
    DropHandler* dropHandler_ = nullptr;
    // While open; QPointer forgets it when it goes, also when it goes with
    // this window (a slot of ours would then run on a half-destroyed window).
    QPointer<SettingsDialog> settingsDialog_;
    std::unique_ptr<Notifier> notifier_;  // made at the first notice
    std::unique_ptr<FileOpener> fileOpener_;
    std::chrono::milliseconds noticeThreshold_ = HarvestEndNotice::kDefaultThreshold;
    qint64 bytesInFlight_ = 0;
};

}  // namespace zamuro::ui
