#pragma once

#include <QObject>
#include <memory>

#include "file_opener.h"
#include "folder_lists.h"
#include "harvest_worker.h"

namespace zamuro::ui {

// The download folder's three lists: the drive, the folders and the files.
// They move together; the folder shown is where harvests store, and a file
// double-clicked opens in the desktop's program for it.
class FolderPanel : public QObject {
    Q_OBJECT
public:
    FolderPanel(DriveList* drives, DirList* folders, FileList* files, QObject* parent = nullptr);

    // The folder shown, for the harvest's worker to read without waiting.
    const SharedFolder& downloadFolder() const { return folder_; }
    // Replaces the desktop's file opener (tests use a fake).
    void setFileOpener(std::unique_ptr<FileOpener> opener) { opener_ = std::move(opener); }

    // Opens the drive chosen in the drive list; should it fail, the folder
    // shown stays, and stays the download folder.
    void OpenChosenDrive();
    // The folder list moved: the file list and the drive follow it.
    void FollowFolder();
    // Opens `path` in the folder list (a folder dropped on the window).
    void OpenFolder(const QString& path);
    // Opens the first of these that opens: `stored` (the last session's),
    // the folder the program started in, the home folder, the root.
    void OpenFirstOf(const QString& stored);
    // Opens the file chosen in the file list.
    void OpenChosenFile();

signals:
    // Something could not be done: the message box's object name and text.
    void Failure(const QString& objectName, const QString& text);

private:
    void FolderFailed(const QString& path, const QString& cause);

    DriveList* drives_;
    DirList* folders_;
    FileList* files_;
    SharedFolder folder_;
    std::unique_ptr<FileOpener> opener_;
};

}  // namespace zamuro::ui
