#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QString>

#include "harvest_job.h"

namespace zamuro::cli {

// True when standard error is a terminal.
bool StandardErrorIsTerminal();

// Reports on standard error: on a terminal one line rewritten in place, at
// most five times a second, never wider than the terminal; else plain lines,
// one per event (progress at most once a second); nothing but failures when
// quiet. With several transfers at once, each line names its file.
class Reporter {
public:
    Reporter(bool quiet, bool terminal, int parallel);

    // Looks whether the output lost its reader, at most every 50 ms: a look
    // is two system calls, and a fast harvest has thousands of events.
    void WatchOutput();

    // A state of the page (index -1) or of a file.
    void State(qsizetype index, qint16 state);

    // One page of several begins: its own line, so that what follows is
    // known to belong to it.
    void PageBegins(qsizetype index, qsizetype count, const QString& address);

    void Started(qsizetype index, qsizetype total, const PlannedFile& file);
    void Progress(qsizetype index, qint64 received, qint64 total);
    void Overall(const HarvestProgress& progress);

    // A line of its own, also when quiet. Text from a page or a server in it
    // must have been escaped by the caller.
    void Message(const QString& text);

    // A line of its own unless quiet.
    void Note(const QString& text);

    void Finish();

private:
    // "[3/200] name: " when several files are in flight at once.
    QString FilePrefix(qsizetype index) const;

    // One line: with one transfer at a time as before (file, bytes, state);
    // with several, files over of all, bytes, rate and the latest state.
    void Redraw(bool now);

    void ClearLine();

    bool quiet_;
    bool terminal_;
    int parallel_;
    QHash<qsizetype, QString> names_;
    qsizetype total_ = 0;
    bool drawn_ = false;
    QString file_;
    QString progress_;
    QString state_;
    HarvestProgress overall_;
    QElapsedTimer clock_;
    qint64 outputLookedAt_ = -1;
    qint64 lastDraw_ = 0;
    QHash<qsizetype, qint64> lastLine_;
};

}  // namespace zamuro::cli
