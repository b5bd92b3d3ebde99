#pragma once

#include <QMainWindow>
#include <QPointer>
#include <chrono>
#include <memory>

#include "file_opener.h"
#include "form1_controls.h"
#include "harvest_job.h"
#include "harvest_notice.h"
#include "harvest_settings.h"
#include "prefetched_files.h"
#include "remembered_choices.h"
#include "retrieval_error.h"

class QSettings;

namespace zamuro::ui {

class DropHandler;
class FolderPanel;
class HarvestController;
class PickerController;
class SettingsDialog;
class SourceController;

// The main window. Its methods named Control_Event are the event handlers,
// a switchboard: the work is done by the controllers they call, each in
// its own file (the harvest, the picker, the page source, the folder
// panel, the remembered choices); the controls are built in
// form1_controls.cpp.
class Form1 : public QMainWindow, public MainWindowControls {
    Q_OBJECT
public:
    // `settings` configures the transfer instances (tests shorten time-outs).
    // `store` keeps the settings and the remembered choices between starts:
    // read here, written when the window closes (and the address history when
    // a harvest starts); without it nothing is read or kept.
    explicit Form1(TransferSettings settings = {}, QWidget* parent = nullptr,
                   QSettings* store = nullptr);
    ~Form1() override;

    // How long the title window holds at start-up (tests shorten it).
    void setTitleHold(std::chrono::milliseconds hold) { titleHold_ = hold; }

    // The settings a harvest reads when it starts; the settings window edits them.
    HarvestSettings harvestSettings() const { return harvestSettings_; }
    // Replaces the settings (and keeps them when there is a store); the
    // whole-page switch follows a changed default mode.
    void setHarvestSettings(const HarvestSettings& settings);
    // Whether the next harvest reads the whole page instead of the keyword.
    bool wholePageMode() const { return wholePageBox->isChecked(); }
    // Whether the next harvest runs the page's scripts first (rendered reading).
    bool renderMode() const { return renderBox->isChecked(); }
    // The addresses of the last harvests started, newest first.
    QStringList recentAddresses() const { return choices_.addresses(); }
    // What the last harvest did with its files.
    HarvestCounts lastHarvestCounts() const;

    // Replace the desktop services (tests use fakes).
    void setNotifier(std::unique_ptr<Notifier> notifier) { notifier_ = std::move(notifier); }
    void setFileOpener(std::unique_ptr<FileOpener> opener);
    // The folder of the program's own files (the archive of addresses
    // stored, when the settings keep one, and the login's cookie jar);
    // empty: neither is kept.
    void setDataFolder(const QString& folder) { dataFolder_ = folder; }
    // How long a harvest must run for its end to be notified (tests shorten it).
    void setNoticeThreshold(std::chrono::milliseconds threshold) { noticeThreshold_ = threshold; }

    bool IsHarvestRunning() const;
    bool IsSourceFetchRunning() const;

    // The download folder: the folder list's.
    QString DownloadFolder() const;
    // The status line's text.
    void SetStatusText(const QString& text);
    // Reads the download folder's files again.
    void RefreshFileList();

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
    // A page source fetch has ended, with its text in the source view or a
    // failure shown.
    void SourceViewEnded(bool fetched);
    // The picker has opened on a page (its files are in it).
    void PickerOpened();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void WireControls();
    void StartControllers(const TransferSettings& settings);
    void OnHarvestEnded(int outcome);
    void OnHarvestCrashed(const QString& cause);
    void OnSourceFetched(const QString& text);
    void OnSourceFailed(const QString& address, const RetrievalError& error);
    void OnPageFailed(const QString& address, const RetrievalError& error);
    void ShowMessage(const QString& objectName, const QString& text);
    void RestoreFocus();
    // Starts a harvest of `address`; `only` and `prefetched` narrow it to the
    // files a picker chose.
    void StartHarvest(const QString& address, QSet<QString> only,
                      std::shared_ptr<const PrefetchedFiles> prefetched);
    // The program that renders pages, or empty when there is none; then the
    // window says so.
    QString RenderProgram();
    // The settings a run (or the picker's reading) takes, worked out in one
    // place: the settings window's, read as the window's switches say, with
    // the login's cookie jar and the archive.
    HarvestSettings RunSettings() const;
    void RestoreChoices();
    void SaveChoices();
    void NotifyHarvestEnd();
    // Whether the user is looking at this window or one of its dialogs.
    bool IsWatched() const;

    HarvestSettings harvestSettings_;
    RememberedChoices choices_;
    FolderPanel* folders_ = nullptr;
    // Ended explicitly before the controls go (see ~Form1).
    std::unique_ptr<HarvestController> harvest_;
    std::unique_ptr<SourceController> source_;
    std::unique_ptr<PickerController> picker_;

    std::chrono::milliseconds titleHold_;
    bool loaded_ = false;
    bool closeRequested_ = false;
    bool closing_ = false;  // closed or being destroyed: no more dialogs

    // Focus before the run, and where disabling the harvest button moved it.
    QPointer<QWidget> focusBefore_;
    QPointer<QWidget> focusDuring_;

    QString dataFolder_;
    DropHandler* dropHandler_ = nullptr;
    // While open; QPointer forgets it when it goes, also when it goes with
    // this window (a slot of ours would then run on a half-destroyed window).
    QPointer<SettingsDialog> settingsDialog_;
    std::unique_ptr<Notifier> notifier_;  // made at the first notice
    std::chrono::milliseconds noticeThreshold_ = HarvestEndNotice::kDefaultThreshold;
};

}  // namespace zamuro::ui
