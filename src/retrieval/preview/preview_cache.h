#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QTemporaryDir>
#include <mutex>
#include <optional>

#include "prefetched_files.h"

namespace zamuro {

// The files a preview fetched, for one session: a folder of its own under
// `root` (the user's cache folder), removed with the cache (moved aside at
// once, removed off the caller's thread), holding at most
// `capacity` bytes. Used from several threads.
class PreviewCache : public PrefetchedFiles {
public:
    static constexpr qint64 kDefaultCapacity = qint64(1) << 30;

    struct Entry {
        QString path;
        qint64 size = 0;        // bytes in the file
        bool complete = false;  // the whole answer, not only its beginning
    };

    explicit PreviewCache(const QString& root, qint64 capacity = kDefaultCapacity);
    ~PreviewCache() override;
    // Until the folders of the caches gone are removed (the program's end
    // waits for them too).
    static void WaitForRemovals();
    PreviewCache(const PreviewCache&) = delete;
    PreviewCache& operator=(const PreviewCache&) = delete;

    // False when the folder could not be made; nothing is then kept.
    bool isValid() const { return dir_.isValid(); }
    QString folder() const { return dir_.path(); }
    qint64 used() const;
    qint64 capacity() const { return capacity_; }

    // Keeps `bytes` as what `address` gave (the whole answer or its
    // beginning). Nothing is kept, and nothing is returned, past the
    // capacity or when the file cannot be written.
    std::optional<Entry> Store(const QString& address, const QByteArray& bytes, bool complete);
    std::optional<Entry> Find(const QString& address) const;

    std::optional<QString> CompleteFile(const QString& fetchAddress) const override;

private:
    QTemporaryDir dir_;
    const qint64 capacity_;
    mutable std::mutex mutex_;
    QHash<QString, Entry> entries_;  // guarded by mutex_
    qint64 used_ = 0;                // guarded by mutex_
};

}  // namespace zamuro
