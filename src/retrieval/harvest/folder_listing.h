#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace zamuro {

// What a download folder held when a run first stored into it, read in one
// pass so that no file of the run needs a look-up of its own. A name that
// appears later is still caught: storing links the file, and a link never
// takes a name that is there.
class FolderListing {
public:
    // Reads the names in `folder`. A folder that does not exist holds
    // nothing; one that cannot be read leaves the listing unknown.
    explicit FolderListing(const QString& folder);

    // False when the folder could not be read: callers look for themselves.
    bool known() const { return known_; }
    // True when the folder held something of that name (or is not known).
    bool MayHold(const QString& name) const { return !known_ || names_.contains(name); }
    // The names that start with `prefix`.
    QStringList NamesStartingWith(QStringView prefix) const;
    // The name is gone (removed by this run).
    void Forget(const QString& name) { names_.remove(name); }

private:
    bool known_ = false;
    QSet<QString> names_;
};

}  // namespace zamuro
