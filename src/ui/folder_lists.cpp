/*
 * Provides the three folder widgets: a drop-down of mounted volumes, a folder list showing the
 * open folder's ancestors and subfolders indented by depth, and a list of one folder's files. Each
 * entry keeps its full path in item data, so the widgets compare paths, never labels. DriveList
 * and DirList emit Change when their volume or path moves, and ShowDriveOf lets the drive list
 * follow the folder without emitting it. FileList can take newly stored files one at a time,
 * batched by a timer and placed by binary search into the order its full Refresh lists.
 */
#include "folder_lists.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>
#include <QStyle>
#include <QStyledItemDelegate>

namespace zamuro::ui {

namespace {

// kPathRole holds an entry's cleaned absolute path and kLevelRole its depth; kIndent is pixels per
// level, so a level-3 entry starts 30 px in.
constexpr int kPathRole = Qt::UserRole;
constexpr int kLevelRole = Qt::UserRole + 1;
constexpr int kIndent = 10;

// File systems that hold no user files: kernel interfaces, memory-only
// mounts and read-only package images.
bool IsPseudoFileSystem(const QByteArray& type) {
    // Types are matched exactly, so a fuse subtype missing from this set counts as a real file
    // system.
    static const QSet<QByteArray> kPseudo = {
        "proc",        "sysfs",   "devtmpfs",    "devpts",          "tmpfs",         "ramfs",
        "cgroup",      "cgroup2", "securityfs",  "debugfs",         "tracefs",       "configfs",
        "fusectl",     "mqueue",  "hugetlbfs",   "pstore",          "bpf",           "autofs",
        "binfmt_misc", "nsfs",    "efivarfs",    "rpc_pipefs",      "nfsd",          "selinuxfs",
        "squashfs",    "overlay", "fuse.portal", "fuse.gvfsd-fuse", "fuse.snapfuse",
    };
    return kPseudo.contains(type);
}

// Indents each folder entry by its depth, as a classic folder list does.
class IndentDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem indented(option);
        // Only the left edge moves, so the icon and text start Indent pixels further right.
        indented.rect.setLeft(option.rect.left() + Indent(index));
        QStyledItemDelegate::paint(painter, indented, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The width hint grows by the same amount, so horizontal scrolling reaches the end of deep
        // names.
        return QStyledItemDelegate::sizeHint(option, index) + QSize(Indent(index), 0);
    }

private:
    // An entry with no level reads as 0 and gets no indent.
    static int Indent(const QModelIndex& index) { return index.data(kLevelRole).toInt() * kIndent; }
};

// A root ending in a slash, such as "/", contains every path starting with it. Otherwise a
// separator must follow, so "/mnt/data2/x" is not within "/mnt/data".
bool IsWithin(const QString& path, const QString& root) {
    if (root.endsWith(QLatin1Char('/'))) {
        return path.startsWith(root) || path == root.chopped(1);
    }
    return path == root || path.startsWith(root + QLatin1Char('/'));
}

}  // namespace

// ---------------------------------------------------------------- DriveList

DriveList::DriveList(QWidget* parent) : QComboBox(parent) {
    connect(this, &QComboBox::currentIndexChanged, this, &DriveList::Change);
    Refresh();
}

void DriveList::Refresh() {
    // The shown root is remembered so the rebuilt list can select it again.
    const QString shown = Drive();
    QStringList roots;
    QStringList labels;
    const QString systemRoot = QStorageInfo::root().rootPath();
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        const QString root = volume.rootPath();
        // The system root skips every filter below, even when pseudo or not ready.
        const bool isSystemRoot = root == systemRoot;
        if (!isSystemRoot &&
            (!volume.isValid() || !volume.isReady() ||
             IsPseudoFileSystem(volume.fileSystemType()) || !QFileInfo(root).isDir())) {
            continue;
        }
        // The same root can appear more than once among mounted volumes; only the first one's
        // label is kept.
        if (roots.contains(root)) {
            continue;
        }
        roots << root;
        // A named volume shows as root and name, e.g. "/mnt/data [backup]".
        labels << (volume.name().isEmpty() ? QDir::toNativeSeparators(root)
                                           : QStringLiteral("%1 [%2]").arg(
                                                 QDir::toNativeSeparators(root), volume.name()));
    }
    // Nothing passed the filters: the system root is listed alone, so the list is never empty.
    if (roots.isEmpty()) {
        roots << systemRoot;
        labels << QDir::toNativeSeparators(systemRoot);
    }

    // Clearing and refilling would emit index changes; blocked, no Change fires, even when the
    // shown volume has gone and index 0 is chosen instead.
    const QSignalBlocker quiet(this);
    clear();
    for (qsizetype i = 0; i < roots.size(); ++i) {
        addItem(labels[i], roots[i]);
    }
    // On the first fill `shown` is empty, matches nothing and index 0 is chosen.
    const int keep = findData(shown);
    setCurrentIndex(keep >= 0 ? keep : 0);
}

QString DriveList::Drive() const {
    return currentData().toString();
}

QString DriveList::DriveOf(const QString& path) const {
    // A relative path is resolved against the current directory before matching.
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    QString best;
    for (int i = 0; i < count(); ++i) {
        const QString root = itemData(i).toString();
        // The longest containing root wins, so with roots "/" and "/home" the path "/home/u/x"
        // gives "/home". No match leaves the result empty.
        if (IsWithin(clean, root) && root.size() > best.size()) {
            best = root;
        }
    }
    return best;
}

void DriveList::ShowDriveOf(const QString& path) {
    // Blocking keeps Change from firing, so following the folder does not reopen the drive at its
    // root. A path under no listed volume leaves the selection as it was.
    const int index = findData(DriveOf(path));
    if (index >= 0) {
        const QSignalBlocker quiet(this);
        setCurrentIndex(index);
    }
}

void DriveList::showPopup() {
    // A volume may have come or gone since the list was read.
    Refresh();
    QComboBox::showPopup();
}

// ------------------------------------------------------------------ DirList

DirList::DirList(QWidget* parent) : QListWidget(parent) {
    setItemDelegate(new IndentDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Activating the folder already open does nothing; a failed open keeps the list and reports
    // through OpenFailed.
    connect(this, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        const QString target = EntryPath(item);
        if (target == path_) {
            return;
        }
        QString cause;
        if (!setPath(target, &cause)) {
            emit OpenFailed(target, cause);
        }
    });
}

QString DirList::EntryPath(const QListWidgetItem* item) {
    // A null item yields an empty path.
    return item ? item->data(kPathRole).toString() : QString();
}

// The checks run in order and the first failure gives the cause; reading and executing are both
// needed to list a folder's contents.
bool DirList::setPath(const QString& path, QString* error) {
    const QFileInfo info(path);
    QString cause;
    if (!info.exists()) {
        cause = QCoreApplication::translate("MainWindow", "フォルダが見つかりません．");
    } else if (!info.isDir()) {
        cause = QCoreApplication::translate("MainWindow", "フォルダではありません．");
    } else if (!info.isReadable() || !info.isExecutable()) {
        cause = QCoreApplication::translate("MainWindow", "読み込みが許可されていません．");
    }
    if (!cause.isEmpty()) {
        if (error) {
            *error = cause;
        }
        return false;
    }
    // Cleaned and absolute, so "a/../b" and relative forms compare equal to path_; the same folder
    // returns true without refilling or emitting Change.
    const QString clean = QDir::cleanPath(info.absoluteFilePath());
    if (clean == path_) {
        return true;
    }
    path_ = clean;
    // Filled before Change so listeners see the new entries and path.
    Fill();
    emit Change();
    return true;
}

void DirList::Fill() {
    clear();
    QStringList chain;  // the open folder and its ancestors, root last
    QDir dir(path_);
    chain << dir.absolutePath();
    // cdUp fails at the root, ending the chain. "/home/u/docs" gives "/home/u/docs", "/home/u",
    // "/home", "/".
    while (dir.cdUp()) {
        chain << dir.absolutePath();
    }

    int level = 0;
    QListWidgetItem* current = nullptr;
    // Walking backwards puts the root first at level 0; in the example the open folder gets level
    // 3 and the loop leaves level at 4, one deeper, for its subfolders. `current` ends on the open
    // folder.
    for (qsizetype i = chain.size() - 1; i >= 0; --i, ++level) {
        const QString folder = chain[i];
        // A root shows its full native path, any other folder only its name.
        const QString name =
            QDir(folder).isRoot() ? QDir::toNativeSeparators(folder) : QDir(folder).dirName();
        auto* item = new QListWidgetItem(
            style()->standardIcon(i == chain.size() - 1 ? QStyle::SP_DriveHDIcon
                                                        : QStyle::SP_DirOpenIcon),
            name, this);
        item->setData(kPathRole, folder);
        item->setData(kLevelRole, level);
        current = item;
    }
    const QFileInfoList subfolders =
        QDir(path_).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& sub : subfolders) {
        auto* item = new QListWidgetItem(style()->standardIcon(QStyle::SP_DirClosedIcon),
                                         sub.fileName(), this);
        item->setData(kPathRole, QDir::cleanPath(sub.absoluteFilePath()));
        item->setData(kLevelRole, level);
    }
    // The open folder is highlighted and scrolled into view, not any subfolder.
    setCurrentItem(current);
    scrollToItem(current);
}

// ----------------------------------------------------------------- FileList

FileList::FileList(QWidget* parent) : QListWidget(parent), storedTimer_(new QTimer(this)) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows of one height: adding a row does not lay out the others again.
    setUniformItemSizes(true);
    // Single-shot at 100 ms: names arriving together are inserted in one batch, at most about ten
    // batches a second.
    storedTimer_->setSingleShot(true);
    storedTimer_->setInterval(100);
    connect(storedTimer_, &QTimer::timeout, this, &FileList::FlushStoredFiles);
}

void FileList::AddStoredFile(const QString& path) {
    const QFileInfo info(path);
    // With no folder shown, or a file in another folder, nothing is noted.
    if (path_.isEmpty() || QDir::cleanPath(info.absolutePath()) != QDir::cleanPath(path_)) {
        return;
    }
    stored_.append(info.fileName());
    // The first name starts the timer and later ones do not restart it, so a steady stream still
    // flushes every 100 ms.
    if (!storedTimer_->isActive()) {
        storedTimer_->start();
    }
}

void FileList::FlushStoredFiles() {
    // Stopping lets a direct call cancel the pending timeout.
    storedTimer_->stop();
    if (stored_.isEmpty()) {
        return;
    }
    // The order of QDir::Name | QDir::IgnoreCase, as Refresh lists them.
    const auto before = [](const QString& a, const QString& b) {
        const int folded = a.compare(b, Qt::CaseInsensitive);
        // Case-insensitive first; a tie such as "A.jpg" and "a.jpg" falls back to the
        // case-sensitive comparison.
        return folded != 0 ? folded < 0 : a < b;
    };
    // The batch is taken whole, leaving stored_ empty.
    for (const QString& name : std::exchange(stored_, {})) {
        int low = 0;
        int high = count();
        // Finds the first row not ordered before `name`. Rows "a", "c", "d" and name "b": mid 1
        // ("c") sets high to 1, mid 0 ("a") sets low to 1, so "b" goes in at 1.
        while (low < high) {
            const int mid = (low + high) / 2;
            if (before(item(mid)->text(), name)) {
                low = mid + 1;
            } else {
                high = mid;
            }
        }
        // An overwritten file, or a name noted twice in one batch, is listed once.
        if (low < count() && item(low)->text() == name) {
            continue;  // replaced: already listed
        }
        insertItem(low, name);
    }
}

void FileList::setPath(const QString& path) {
    path_ = path;
    // Pending names belonged to the old folder; a timeout still due then finds nothing.
    stored_.clear();
    Refresh();
}

void FileList::Refresh() {
    // The selection is kept by name across the reload, when that file is still there.
    const QString selected = currentItem() ? currentItem()->text() : QString();
    clear();
    if (path_.isEmpty()) {
        return;
    }
    addItems(
        QDir(path_).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase));
    if (!selected.isEmpty()) {
        const QList<QListWidgetItem*> same = findItems(selected, Qt::MatchExactly);
        if (!same.isEmpty()) {
            setCurrentItem(same.first());
        }
    }
}

QStringList FileList::FileNames() const {
    QStringList names;
    for (int i = 0; i < count(); ++i) {
        names << item(i)->text();
    }
    return names;
}

}  // namespace zamuro::ui
