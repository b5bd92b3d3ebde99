#include "preview_cache.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QThreadPool>

namespace zamuro {

namespace {

QString TemplateUnder(const QString& root) {
    QDir().mkpath(root);
    return QDir(root).filePath(QStringLiteral("preview-XXXXXX"));
}

// One thread removes the folders of the caches gone, in order; the program
// waits for it as it ends.
QThreadPool& Removals() {
    static QThreadPool pool;
    pool.setMaxThreadCount(1);
    return pool;
}

}  // namespace

PreviewCache::PreviewCache(const QString& root, qint64 capacity)
    : dir_(TemplateUnder(root)), capacity_(capacity) {}

// Thousands of files take seconds to remove on some disks (a discard for
// each): the folder is moved aside, hidden, at once, and removed on a thread
// of its own rather than the caller's, mostly the window's.
PreviewCache::~PreviewCache() {
    if (!dir_.isValid()) {
        return;
    }
    const QFileInfo folder(dir_.path());
    const QString aside = folder.dir().filePath(QStringLiteral(".gone-") + folder.fileName());
    if (QDir().rename(folder.filePath(), aside)) {
        dir_.setAutoRemove(false);
        Removals().start([aside] { QDir(aside).removeRecursively(); });
    }
}

void PreviewCache::WaitForRemovals() {
    Removals().waitForDone();
}

qint64 PreviewCache::used() const {
    const std::lock_guard lock(mutex_);
    return used_;
}

std::optional<PreviewCache::Entry> PreviewCache::Store(const QString& address,
                                                       const QByteArray& bytes, bool complete) {
    if (!dir_.isValid()) {
        return std::nullopt;
    }
    // The address never becomes a path: only its digest names the file.
    const QString name = QString::fromLatin1(
        QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Sha256).toHex());
    Entry entry{dir_.filePath(name), bytes.size(), complete};
    {
        const std::lock_guard lock(mutex_);
        const qint64 before = entries_.contains(address) ? entries_.value(address).size : 0;
        if (used_ - before + entry.size > capacity_) {
            return std::nullopt;
        }
        used_ += entry.size - before;
        entries_.remove(address);
    }
    QSaveFile file(entry.path);
    const bool written =
        file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    const std::lock_guard lock(mutex_);
    if (!written) {
        used_ -= entry.size;
        return std::nullopt;
    }
    entries_.insert(address, entry);
    return entry;
}

std::optional<PreviewCache::Entry> PreviewCache::Find(const QString& address) const {
    const std::lock_guard lock(mutex_);
    const auto it = entries_.constFind(address);
    if (it == entries_.cend()) {
        return std::nullopt;
    }
    return *it;
}

std::optional<QString> PreviewCache::CompleteFile(const QString& fetchAddress) const {
    const std::optional<Entry> entry = Find(fetchAddress);
    if (!entry || !entry->complete) {
        return std::nullopt;
    }
    return entry->path;
}

}  // namespace zamuro
