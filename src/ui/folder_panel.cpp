/*
 * Ties the drive, folder and file widgets together and turns what fails into Failure signals
 * carrying a message box's object name and text. Drives and folders open through DirList::setPath;
 * FollowFolder, run when the folder list changes, copies the new path into the shared download
 * folder, the file list and the drive list. Files open through a FileOpener that can be replaced.
 */
#include "folder_panel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace zamuro::ui {

FolderPanel::FolderPanel(DriveList* drives, DirList* folders, FileList* files, QObject* parent)
    : QObject(parent),
      drives_(drives),
      folders_(folders),
      files_(files),
      opener_(std::make_unique<DesktopFileOpener>()) {
    // Entries opened inside the folder list fail with the same message as folders opened from
    // here.
    connect(folders_, &DirList::OpenFailed, this, &FolderPanel::FolderFailed);
}

void FolderPanel::FolderFailed(const QString& path, const QString& cause) {
    emit Failure(QStringLiteral("folderFailureBox"),
                 QCoreApplication::translate(
                     "MainWindow", "フォルダを開けませんでした．\n\nフォルダ：%1\n原因：%2")
                     .arg(QDir::toNativeSeparators(path), cause));
}

void FolderPanel::OpenChosenDrive() {
    // A new path reaches the file list through FollowFolder.
    const QString drive = drives_->Drive();
    QString cause;
    if (!folders_->setPath(drive, &cause)) {
        emit Failure(QStringLiteral("driveFailureBox"),
                     QCoreApplication::translate(
                         "MainWindow", "ドライブを読み込めませんでした．\n\nドライブ：%1\n原因：%2")
                         .arg(QDir::toNativeSeparators(drive), cause));
    }
}

void FolderPanel::FollowFolder() {
    // All three read the same path from the folder list, with the shared download folder set
    // first.
    folder_.set(folders_->path());
    files_->setPath(folders_->path());
    // ShowDriveOf emits no Change, so following the folder never triggers OpenChosenDrive.
    drives_->ShowDriveOf(folders_->path());
}

void FolderPanel::OpenFolder(const QString& path) {
    QString cause;
    if (!folders_->setPath(path, &cause)) {
        FolderFailed(path, cause);
    }
}

void FolderPanel::OpenFirstOf(const QString& stored) {
    // Short-circuit chain: `stored` is tried only when non-empty and a folder, then the start
    // folder, then home; the root is tried last and its result goes unchecked.
    if ((stored.isEmpty() || !QFileInfo(stored).isDir() || !folders_->setPath(stored)) &&
        !folders_->setPath(QDir::currentPath()) && !folders_->setPath(QDir::homePath())) {
        folders_->setPath(QDir::rootPath());
    }
}

void FolderPanel::OpenChosenFile() {
    const QListWidgetItem* item = files_->currentItem();
    if (!item) {
        return;
    }
    const QString path = QDir(files_->path()).filePath(item->text());
    // The file went away after listing: the list is reread so the stale row goes, then the failure
    // is reported.
    if (!QFileInfo(path).isFile()) {
        files_->Refresh();
        emit Failure(
            QStringLiteral("openFailureBox"),
            QCoreApplication::translate("MainWindow", "ファイルが見つかりません．\n\nファイル：%1")
                .arg(QDir::toNativeSeparators(path)));
        return;
    }
    // Reached only for an existing file; false means no program could be started for it.
    if (!opener_->Open(path)) {
        emit Failure(
            QStringLiteral("openFailureBox"),
            QCoreApplication::translate(
                "MainWindow", "ファイルを開くプログラムを起動できませんでした．\n\nファイル：%1")
                .arg(QDir::toNativeSeparators(path)));
    }
}

}  // namespace zamuro::ui
