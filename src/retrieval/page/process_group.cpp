#include "process_group.h"

#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>

namespace zamuro {
namespace {

// Calls `each` with the fields after the command of every process of the
// group (from /proc/PID/stat: field 3 on, state first).
template <typename Each>
void ForEachMember(qint64 group, Each each) {
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& pid : pids) {
        if (pid.isEmpty() || !pid.front().isDigit()) {
            continue;
        }
        QFile stat(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly)) {
            continue;  // gone meanwhile
        }
        const QByteArray text = stat.read(4096);
        // The command may hold spaces and parentheses: the fields follow
        // its last ')'.
        const qsizetype close = text.lastIndexOf(')');
        if (close < 0) {
            continue;
        }
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        // state ppid pgrp ...
        if (fields.size() > 22 && fields[2].toLongLong() == group) {
            each(fields);
        }
    }
}

}  // namespace

qint64 ProcessGroupResidentBytes(qint64 group) {
    static const qint64 page = ::sysconf(_SC_PAGESIZE);
    qint64 pages = 0;
    // rss is field 24 of the line, the 22nd after the command.
    ForEachMember(group,
                  [&pages](const QList<QByteArray>& fields) { pages += fields[21].toLongLong(); });
    return pages * page;
}

bool ProcessGroupAlive(qint64 group) {
    bool alive = false;
    ForEachMember(group,
                  [&alive](const QList<QByteArray>& fields) { alive = alive || fields[0] != "Z"; });
    return alive;
}

}  // namespace zamuro
