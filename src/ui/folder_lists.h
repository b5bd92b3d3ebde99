#pragma once

#include <QComboBox>
#include <QListWidget>
#include <QString>
#include <QStringList>
#include <QTimer>

namespace zamuro::ui {

// The drive list: the mounted volumes that hold real, readable file systems.
class DriveList : public QComboBox {
    Q_OBJECT
public:
    explicit DriveList(QWidget* parent = nullptr);

    // Reads the mounted volumes again, keeping the shown one when it is still there.
    void Refresh();
    // The root path of the volume shown.
    QString Drive() const;
    // Shows the volume that holds `path`, without a change notification.
    void ShowDriveOf(const QString& path);
    // The root path of the listed volume that holds `path`, or empty.
    QString DriveOf(const QString& path) const;

signals:
    // The user (or the program) chose another volume.
    void Change();

protected:
    void showPopup() override;
};

// A classic folder list: the ancestors of the open folder, the open folder
// itself, then its subfolders. Opening an entry (double-click or Enter)
// changes the path; an entry only highlighted changes nothing.
class DirList : public QListWidget {
    Q_OBJECT
public:
    explicit DirList(QWidget* parent = nullptr);

    QString path() const { return path_; }
    // Opens `path`; when it cannot be read the list stays as it was, the
    // reason goes to `error` and the result is false.
    bool setPath(const QString& path, QString* error = nullptr);
    // The folder an entry stands for.
    static QString EntryPath(const QListWidgetItem* item);

signals:
    // The path changed.
    void Change();
    // Opening an entry failed; the list stayed as it was.
    void OpenFailed(const QString& path, const QString& cause);

private:
    void Fill();

    QString path_;
};

// The files (no folders) of one folder.
class FileList : public QListWidget {
    Q_OBJECT
public:
    explicit FileList(QWidget* parent = nullptr);

    QString path() const { return path_; }
    void setPath(const QString& path);
    // Reads the folder again, so files stored in the meantime appear.
    void Refresh();
    // Lists a file just stored, when it is in the folder shown: entries are
    // added in sorted place in batches, at most ten times a second, at a
    // cost that does not grow with the folder.
    void AddStoredFile(const QString& path);
    // Adds the files noted so far now.
    void FlushStoredFiles();
    // The names listed, in list order.
    QStringList FileNames() const;

private:
    QString path_;
    QStringList stored_;  // names waiting to be listed
    QTimer* storedTimer_;
};

}  // namespace zamuro::ui
