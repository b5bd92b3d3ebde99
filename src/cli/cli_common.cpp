/*
 * Helpers for the command-line tool's output and argument parsing. Write, WriteLine and Flush
 * record a broken pipe in one process-wide flag, and OutputClosed also polls stdout and stderr, so
 * a reader that went away is noticed even before a write fails. Once the flag is set it stays set.
 * ParseArguments walks the argument list once and fills the caller's variables through pointers in
 * the option tables. It stops at the first bad argument and puts the message in `error`.
 */
#include "cli_common.h"

#include <algorithm>
#include <atomic>
#include <cerrno>

#ifndef _WIN32
#include <poll.h>
#endif

namespace zamuro::cli {

namespace {

// Set on the first EPIPE or closed reader and never cleared. It is atomic, so any thread may read
// it.
std::atomic<bool> gOutputClosed{false};

// Reads errno, so it must run right after the failing call. Errors other than EPIPE leave the flag
// as it was.
void NoteWriteError() {
    if (errno == EPIPE) {
        gOutputClosed.store(true);
    }
}

#ifndef _WIN32
// A pipe whose reading end is closed polls as an error for its writer.
bool ReaderGone(int fd) {
    // No events are asked for, yet POLLERR is still reported. A timeout of 0 makes this a check
    // that does not wait.
    pollfd entry{fd, 0, 0};
    return ::poll(&entry, 1, 0) == 1 && (entry.revents & POLLERR) != 0;
}
#endif

}  // namespace

void Write(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream) != size_t(bytes.size())) {
        NoteWriteError();
    }
}

void WriteLine(std::FILE* stream, const QString& text) {
    Write(stream, text);
    if (std::fputc('\n', stream) == EOF) {
        NoteWriteError();
    }
}

// Returns false when the flush fails, whatever the cause. Only EPIPE also marks the output as
// closed.
bool Flush(std::FILE* stream) {
    if (std::fflush(stream) != 0) {
        NoteWriteError();
        return false;
    }
    return true;
}

bool OutputClosed() {
    if (gOutputClosed.load()) {
        return true;
    }
#ifndef _WIN32
    if (ReaderGone(fileno(stdout)) || ReaderGone(fileno(stderr))) {
        gOutputClosed.store(true);
        return true;
    }
#endif
    return false;
}

int UsageError(const QString& message) {
    WriteLine(stderr, QStringLiteral("zamuro-cli: ") + message);
    return kExitUsage;
}

ParsedArguments ParseArguments(const QStringList& args, const QString& command,
                               std::initializer_list<ValueOption> values,
                               std::initializer_list<FlagOption> flags) {
    ParsedArguments parsed;
    const auto fail = [&](const QString& message) {
        parsed.error = command + QStringLiteral(": ") + message;
        return parsed;
    };
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // Any argument that does not start with '-', and a lone "-", is kept in order as a
        // positional.
        if (!arg.startsWith(u'-') || arg == u'-') {
            parsed.positional.append(arg);
            continue;
        }
        const auto value = std::find_if(values.begin(), values.end(), [&](const ValueOption& o) {
            // A value option is matched either exactly, as in "--out", or with an attached value,
            // as in "--out=x". A prefix of the name alone, as in "--outfile", does not match.
            return arg == o.name || arg.startsWith(o.name + u'=');
        });
        if (value != values.end()) {
            if (value->given != nullptr) {
                *value->given = true;
            }
            // An argument longer than the name can only be the "name=" form, so the value is what
            // follows '='. "--out=" gives an empty value. Otherwise the next argument is used,
            // whatever it looks like.
            if (arg.size() > value->name.size()) {
                *value->value = arg.mid(value->name.size() + 1);
            } else if (i + 1 < args.size()) {
                *value->value = args[++i];
            } else {
                return fail(QStringLiteral("option %1 needs a value").arg(arg));
            }
            // `value` keeps the last occurrence, while `all` gathers every occurrence of a
            // repeated option.
            if (value->all != nullptr) {
                value->all->append(*value->value);
            }
            continue;
        }
        const auto flag = std::find_if(flags.begin(), flags.end(),
                                       [&](const FlagOption& o) { return o.names.contains(arg); });
        // Flags match only whole names, so "--flag=1" is rejected as an unknown option.
        if (flag == flags.end()) {
            return fail(QStringLiteral("unknown option ") + arg);
        }
        *flag->set = true;
    }
    return parsed;
}

}  // namespace zamuro::cli
