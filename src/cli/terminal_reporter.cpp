/*
 * Turns harvest events into lines on standard error. Each handler first updates the shared fields
 * (file_, progress_, state_, overall_, names_), then either redraws the one status line in place
 * on a terminal or writes a plain line. Redraw joins the non-empty parts, cuts them to the
 * terminal width and rewrites the line; ClearLine wipes it before any line of its own, so that
 * line starts at column 0. PageBegins resets the per-page fields, so a page's Started and Progress
 * calls belong after it. Throttles run on clock_: 200 ms between redraws and 1 s per file between
 * plain progress lines.
 */
#include "terminal_reporter.h"

#include <QLocale>
#include <QStringList>
#include <chrono>
#include <optional>

#include "cli_common.h"
#include "coarse_clock.h"
#include "interrupts.h"
#include "local_names.h"
#include "state_messages.h"
#include "terminal_text.h"

#ifdef _WIN32
#include <io.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace zamuro::cli {

namespace {

// Columns of the terminal on standard error; 80 when it cannot tell.
int TerminalColumns() {
#ifndef _WIN32
    winsize size{};
    // A zero column count means the size is unknown, so it falls through to COLUMNS like a failed
    // call.
    if (ioctl(fileno(stderr), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
#endif
    // Reached on Windows, or when standard error is no terminal; an unset, non-numeric or
    // non-positive COLUMNS gives 80.
    bool ok = false;
    const int columns = qEnvironmentVariableIntValue("COLUMNS", &ok);
    return ok && columns > 0 ? columns : 80;
}

// Columns a character takes on a terminal: East Asian wide and full-width
// forms take two (the state texts are written in them).
int CharColumns(char32_t c) {
    const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
                      (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                      (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                      (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
    return wide ? 2 : 1;
}

// The text cut to at most `columns` terminal columns.
QString FitColumns(const QString& text, int columns) {
    int used = 0;
    qsizetype end = 0;
    // Steps by code point rather than by UTF-16 unit, so a surrogate pair is never cut in half; a
    // lone high surrogate at the end counts as one unit.
    for (qsizetype i = 0; i < text.size();) {
        const char32_t c = text.at(i).isHighSurrogate() && i + 1 < text.size()
                               ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1))
                               : text.at(i).unicode();
        const qsizetype units = c > 0xFFFF ? 2 : 1;
        const int width = CharColumns(c);
        // Stops before the first character that would overflow: with 5 columns and "ab字字"
        // (1+1+2+2), "ab字" uses 4, the next would make 6, so 3 units are kept.
        if (used + width > columns) {
            break;
        }
        used += width;
        i += units;
        end = i;
    }
    return text.left(end);
}

QString Amount(qint64 bytes) {
    // The C locale keeps figures the same whatever the user's locale; base-1024 units with one
    // decimal.
    return QLocale::c().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

}  // namespace

bool StandardErrorIsTerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(fileno(stderr)) != 0;
#endif
}

Reporter::Reporter(bool quiet, bool terminal, int parallel)
    : quiet_(quiet), terminal_(terminal), parallel_(parallel) {
    // Both throttles and the overall rate are measured from this start.
    clock_.start();
}

void Reporter::WatchOutput() {
    // Read on every state of every file: the coarse clock will do.
    const qint64 now =
        std::chrono::duration_cast<std::chrono::milliseconds>(CoarseNow().time_since_epoch())
            .count();
    // -1 means never looked, so the first call always checks.
    if (outputLookedAt_ >= 0 && now - outputLookedAt_ < 50) {
        return;
    }
    outputLookedAt_ = now;
    StopIfOutputClosed();
}

void Reporter::State(qsizetype index, qint16 state) {
    WatchOutput();
    if (quiet_) {
        return;
    }
    // A state with no text leaves state_ as it was and prints nothing.
    const std::optional<QString> text = StateText(state);
    if (!text || text->isEmpty()) {
        return;
    }
    state_ = *text;
    if (terminal_) {
        Redraw(false);
    } else {
        WriteLine(stderr, FilePrefix(index) + *text);
    }
}

void Reporter::PageBegins(qsizetype index, qsizetype count, const QString& address) {
    names_.clear();
    lastLine_.clear();
    total_ = 0;
    overall_ = HarvestProgress();
    file_.clear();
    progress_.clear();
    state_.clear();
    if (quiet_) {
        return;
    }
    // Without this the page line would be appended after the status text still on screen.
    ClearLine();
    // 1-based for people: index 0 of 3 prints "[1/3]".
    WriteLine(stderr, QStringLiteral("zamuro-cli: [%1/%2] %3")
                          .arg(index + 1)
                          .arg(count)
                          .arg(EscapeForTerminal(address)));
    StopIfOutputClosed();
}

void Reporter::Started(qsizetype index, qsizetype total, const PlannedFile& file) {
    // Only the lines a quiet run leaves out use these.
    if (quiet_) {
        return;
    }
    // The name the file is stored under, as the run planned it.
    names_[index] = EscapeForTerminal(file.localName);
    total_ = total;
    file_ = QStringLiteral("[%1/%2] %3")
                .arg(index + 1)
                .arg(total)
                .arg(EscapeForTerminal(file.fetchAddress));
    progress_.clear();
    if (terminal_) {
        Redraw(false);
    } else {
        WriteLine(stderr, file_);
    }
}

void Reporter::Progress(qsizetype index, qint64 received, qint64 total) {
    WatchOutput();
    if (quiet_) {
        return;
    }
    // A negative total means the size is unknown; a total of 0 shows 100% instead of dividing by
    // zero.
    progress_ = total >= 0 ? QStringLiteral("%1/%2 bytes (%3%)")
                                 .arg(received)
                                 .arg(total)
                                 .arg(total > 0 ? received * 100 / total : 100)
                           : QStringLiteral("%1 bytes").arg(received);
    if (terminal_) {
        Redraw(false);
        return;
    }
    const bool complete = total >= 0 && received >= total;
    // Each file has its own 1-second window; a completing update always prints, so the final
    // figure is never dropped.
    if (!complete && lastLine_.contains(index) && clock_.elapsed() - lastLine_[index] < 1000) {
        return;
    }
    lastLine_[index] = clock_.elapsed();
    WriteLine(stderr, QStringLiteral("  ") + FilePrefix(index) + progress_);
}

void Reporter::Overall(const HarvestProgress& progress) {
    overall_ = progress;
    if (terminal_ && !quiet_) {
        Redraw(false);
    }
}

// Not gated by quiet; Redraw(true) skips the 200 ms throttle so the status line returns under the
// message at once.
void Reporter::Message(const QString& text) {
    ClearLine();
    WriteLine(stderr, QStringLiteral("zamuro-cli: ") + text);
    if (terminal_ && !quiet_) {
        Redraw(true);
    }
    StopIfOutputClosed();
}

void Reporter::Note(const QString& text) {
    if (quiet_) {
        return;
    }
    Message(text);
}

void Reporter::Finish() {
    ClearLine();
}

QString Reporter::FilePrefix(qsizetype index) const {
    // A serial run, or the page itself (index -1), gets no prefix.
    if (parallel_ <= 1 || index < 0) {
        return QString();
    }
    // An index Started never saw yields an empty name.
    return QStringLiteral("[%1/%2] %3: ").arg(index + 1).arg(total_).arg(names_.value(index));
}

void Reporter::Redraw(bool now) {
    const qint64 elapsed = clock_.elapsed();
    // The first draw, and the first after ClearLine (drawn_ false), always happens.
    if (!now && drawn_ && elapsed - lastDraw_ < 200) {
        return;
    }
    lastDraw_ = elapsed;
    QStringList parts;
    if (parallel_ <= 1 || overall_.fileCount == 0) {
        parts << file_ << progress_ << state_;
    } else {
        const qint64 bytes = overall_.bytesDone + overall_.bytesInFlight;
        // Bytes over time since construction: 3000000 bytes after 1500 ms gives 2000000 per
        // second.
        const qint64 rate = elapsed > 0 ? bytes * 1000 / elapsed : 0;
        parts << QStringLiteral("[%1/%2]").arg(overall_.filesDone).arg(overall_.fileCount)
              << Amount(bytes) << Amount(rate) + QStringLiteral("/s") << state_;
    }
    if (overall_.segmentCount > 0) {
        // A stream under way.
        parts << QStringLiteral("segments %1/%2")
                     .arg(overall_.segmentsDone)
                     .arg(overall_.segmentCount);
    }
    // Drops empty parts so no doubled separators appear.
    parts.removeAll(QString());
    // One column short of the width: a full last column makes some
    // terminals wrap at once.
    const QString line = FitColumns(parts.join(QStringLiteral("  ")), TerminalColumns() - 1);
    // The carriage return goes back to column 0, and the erase removes what a longer earlier line
    // left behind.
    Write(stderr, QStringLiteral("\r") + line + QStringLiteral("\x1b[K"));
    // The line ends without a newline, so it is flushed to be seen now.
    Flush(stderr);
    drawn_ = true;
}

// Does nothing when no status line is up, so plain-line output never gets escapes.
void Reporter::ClearLine() {
    if (drawn_) {
        Write(stderr, QStringLiteral("\r\x1b[K"));
        drawn_ = false;
    }
}

}  // namespace zamuro::cli
