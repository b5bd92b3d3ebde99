#pragma once

#include <QByteArrayView>
#include <QString>
#include <chrono>
#include <memory>

#include "retrieval_error.h"

namespace zamuro {

// A new file in the download folder that becomes the target only when it is
// complete. Where the system can, it has no name until then (O_TMPFILE):
// nothing is left behind even when the process is killed, and storing it is
// one link rather than a create and a rename. Elsewhere it is a hidden file
// created exclusively (never through an existing name or link) and removed
// unless committed.
class PartFile {
public:
    // When the file is made in the folder: at once, or with the first bytes
    // written or when committed (a small file then costs its creator no
    // system call before it is whole).
    enum class Opening { Now, Later };
    // Throws RetrievalError (Storage) when no file can be made in `folder`:
    // at once, or Later from whichever call first makes it.
    PartFile(const QString& folder, const QString& targetPath, bool unnamed,
             Opening opening = Opening::Now);
    // Removes the file unless it was committed.
    ~PartFile();
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    void Write(QByteArrayView bytes);
    // The hidden names of a partial kept between runs, and of its record.
    static QString KeptName(const QString& localName);
    static QString RecordName(const QString& localName);
    // Keeps the file, should it not be committed, as a hidden partial in
    // the folder with a record of its address and validator, for a later
    // run to continue (named at once, so a killed run leaves it too).
    void KeepForLater(const QString& localName, const QString& address,
                      const QByteArray& validator);
    // The partial an earlier run kept of `localName`, when its record names
    // `address`, opened to be continued (its validator in `validator`);
    // nullptr when there is none.
    static std::unique_ptr<PartFile> OpenKept(const QString& folder, const QString& targetPath,
                                              const QString& localName, const QString& address,
                                              QByteArray* validator);
    // Removes the kept partials (and records) among `names` in `folder`
    // that are older than `maxAge`, looking at no other file.
    static void RemoveStaleKept(const QString& folder, const QStringList& names,
                                std::chrono::hours maxAge);
    // The prefixes of KeptName and RecordName.
    static QString KeptPrefix();
    static QString RecordPrefix();

    // The stored file takes this modification time (seconds since 1970),
    // set on the open file before it is named, so it is never opened again.
    void SetModificationTime(qint64 seconds);

    // Bytes written so far.
    qint64 size() const;
    // Back to no bytes, to be written again from the start.
    void Truncate();
    // Puts the complete file in place of the target, replacing a regular file
    // or a symbolic link of that name, but never a read-only file. No reader
    // ever sees a partial file under the target name.
    void Commit();
    // The file goes when this object does, even if it was to be kept for
    // later, and its record with it: it is not wanted.
    void Discard();
    // The file is to take `targetPath` (in the same folder) instead, when
    // committed: the name the server gave it.
    void Retarget(const QString& targetPath);
    // The next write goes at `position` (a muxer going back to fill in a
    // size); size() is then that position.
    void Seek(qint64 position);
    // Gives the complete file the first free name of `localName`,
    // "name (2).ext", "name (3).ext"..., replacing nothing; returns its path.
    QString CommitBeside(const QString& folder, const QString& localName);

private:
    class File;
    explicit PartFile(std::unique_ptr<File> file);
    std::unique_ptr<File> file_;
};

// Throws RetrievalError (Storage) when the target name holds something
// other than a regular file or a symbolic link (which a commit replaces,
// never follows), or a read-only file, which is never replaced.
void CheckTarget(const QString& targetPath);

// True when something of that name is in the folder: a file or a link,
// dangling or not (never followed).
bool IsFileThere(const QString& path);

}  // namespace zamuro
