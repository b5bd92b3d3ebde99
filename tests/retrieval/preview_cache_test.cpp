/*
 * Tests PreviewCache, which stores fetched bytes by address in a folder it creates inside a given
 * root, each entry flagged as whole or partial. The first test checks that stored paths stay
 * inside that folder even when the address holds "..". It also checks that only whole entries are
 * offered by CompleteFile, and that destroying the cache removes the folder, with WaitForRemovals
 * awaiting the last of the cleanup. The second test checks that a store which would push used()
 * past the capacity is refused, and that replacing an entry counts only its new size.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "preview_cache.h"

namespace zamuro {
namespace {

// Returns "<missing>" when the file cannot be opened, so a missing file never compares equal to
// real content, even empty content.
QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

TEST(PreviewCache, KeepsFilesInItsOwnFolderAndRemovesThem) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    QString folder;
    QString path;
    {
        PreviewCache cache(root.path());
        ASSERT_TRUE(cache.isValid());
        folder = cache.folder();
        EXPECT_TRUE(folder.startsWith(root.path() + u'/'));
        // An address that would climb out of the folder as a path.
        const QString hostile = QStringLiteral("http://127.0.0.1/../../etc/passwd");
        const auto entry = cache.Store(hostile, "whole", true);
        ASSERT_TRUE(entry.has_value());
        path = entry->path;
        // The stored file's directory must be the cache folder itself, so the ".." segments of the
        // address did not turn into a path.
        EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(folder).absoluteFilePath());
        EXPECT_EQ(Read(path), QByteArray("whole"));
        EXPECT_EQ(cache.CompleteFile(hostile), std::optional<QString>(path));

        // Only the beginning: found, but never offered as the whole file.
        const QString head = QStringLiteral("http://127.0.0.1/song.wav");
        ASSERT_TRUE(cache.Store(head, "begin", false).has_value());
        EXPECT_FALSE(cache.Find(head)->complete);
        EXPECT_EQ(cache.CompleteFile(head), std::nullopt);
        EXPECT_EQ(cache.CompleteFile(QStringLiteral("http://127.0.0.1/other.png")), std::nullopt);
        // used() counts both entries: 5 bytes of "whole" plus 5 bytes of "begin" make 10.
        EXPECT_EQ(cache.used(), 10);
    }
    // Gone from its place at once; removed, hidden copy and all, soon after.
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(QDir(root.path()).isEmpty());
    // Only after the background removals finish is the root also searched for hidden and system
    // leftovers.
    PreviewCache::WaitForRemovals();
    EXPECT_EQ(QDir(root.path())
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{});
}

TEST(PreviewCache, HoldsNoMoreThanItsCapacity) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // With capacity 10, "123456" uses 6 bytes, so adding "12345" would make 11. That store is
    // refused and nothing is kept for b.
    PreviewCache cache(root.path(), 10);
    EXPECT_TRUE(cache.Store(QStringLiteral("http://127.0.0.1/a"), "123456", true));
    EXPECT_FALSE(cache.Store(QStringLiteral("http://127.0.0.1/b"), "12345", true));
    EXPECT_EQ(cache.CompleteFile(QStringLiteral("http://127.0.0.1/b")), std::nullopt);
    EXPECT_EQ(cache.used(), 6);
    // Replacing a file counts its new size only.
    EXPECT_TRUE(cache.Store(QStringLiteral("http://127.0.0.1/a"), "1234567890", true));
    EXPECT_EQ(cache.used(), 10);
    EXPECT_EQ(cache.capacity(), 10);
}

}  // namespace
}  // namespace zamuro
