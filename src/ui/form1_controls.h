#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStatusBar>

#include "controls.h"
#include "folder_lists.h"

class QCompleter;
class QMainWindow;

namespace zamuro::ui {

// The main window's controls, each named for what it does; its objectName
// is its name on the design sheet (in brackets), which the tests, the
// layout table and screen readers use.
struct MainWindowControls {
    QLineEdit* addressBox = nullptr;         // [TURL] the page to harvest
    QStatusBar* statusLine = nullptr;        // [SB] the transfer states, the closing text
    DriveList* driveList = nullptr;          // [Drive]
    FileList* fileList = nullptr;            // [File] the download folder's files
    DirList* folderList = nullptr;           // [Dir] the download folder
    PictureButton* harvestButton = nullptr;  // [CGet] ザムロ！
    PictureButton* abortButton = nullptr;    // [CAbort]
    PictureButton* quitButton = nullptr;     // [CClose]
    CaptionFrame* listFrame = nullptr;       // [Frame1] ザムロリスト
    QLabel* addressCaption = nullptr;        // [Label2]
    QLabel* folderCaption = nullptr;         // [Label4]
    PictureButton* aboutButton = nullptr;    // [Command2] 作品情報
    QLineEdit* keywordBox = nullptr;         // [Text1]
    // The keyword presets, double-clicked into the keyword box.
    QLabel* embedPreset = nullptr;          // [Label1]
    QLabel* bgsoundPreset = nullptr;        // [Label3]
    QLabel* srcPreset = nullptr;            // [Label5]
    QLabel* valuePreset = nullptr;          // [Label6]
    QLabel* appletPreset = nullptr;         // [Label7]
    QPlainTextEdit* sourceView = nullptr;   // [Text2] the page's source
    PictureButton* sourceButton = nullptr;  // [Command1] shows the source
    QLabel* iconPicture = nullptr;          // [Image1]
    // Files done of N and the current file's bytes, at the status line's
    // right end.
    QProgressBar* progressBar = nullptr;  // [Progress]
    // Opens the settings window; left of the about button, where the design
    // has nothing.
    PictureButton* settingsButton = nullptr;  // [CSettings]
    // Inside the frame between the presets and the source button: read the
    // whole page instead of the value after the keyword.
    QCheckBox* wholePageBox = nullptr;  // [WholePage]
    // At the top left, in the one free row beside the top buttons: load the
    // page with its scripts in zamuro-render before the whole-page reading.
    QCheckBox* renderBox = nullptr;  // [Render]
    // Left of the settings button: read the page, show its files, and
    // harvest those chosen.
    PictureButton* pickButton = nullptr;  // [CPick]
    // Left of the pick button: sign in to the site of the address in a
    // browser window (zamuro-render --login), whose cookies go to the jar.
    PictureButton* loginButton = nullptr;  // [CLogin]
    // Offers the last addresses in the address box, newest first.
    QCompleter* addressCompleter = nullptr;  // [TURLCompleter]

    // The keyword presets, in the frame's order.
    QList<QLabel*> presets() const {
        return {embedPreset, bgsoundPreset, srcPreset, valuePreset, appletPreset};
    }
};

// Builds the controls on `window`: its client area, the status line and the
// frame; names them for screen readers, and places them from the design
// sheet's table (form1_view.h). The window wires them to its handlers.
void BuildControls(QMainWindow& window, MainWindowControls& controls);

}  // namespace zamuro::ui
