#include "renderer_stderr.h"

#include <QRegularExpression>

namespace zamuro {

void StderrTail::Feed(QByteArrayView bytes) {
    while (!bytes.isEmpty()) {
        const qsizetype end = bytes.indexOf('\n');
        const QByteArrayView part = end < 0 ? bytes : bytes.first(end);
        if (!pendingCut_) {
            pending_ += part.first(std::min(part.size(), kMaxLineBytes - pending_.size()));
            pendingCut_ = pending_.size() >= kMaxLineBytes;
        }
        if (end < 0) {
            return;
        }
        Keep(pending_);
        pending_.clear();
        pendingCut_ = false;
        bytes = bytes.sliced(end + 1);
    }
}

void StderrTail::Keep(QByteArrayView line) {
    lines_.append(QString::fromUtf8(line).trimmed());
    if (lines_.size() > kMaxLines) {
        lines_.removeFirst();
    }
}

QStringList StderrTail::Lines() const {
    QStringList lines = lines_;
    if (!pending_.isEmpty()) {
        lines.append(QString::fromUtf8(pending_).trimmed());
    }
    return lines;
}

std::optional<SandboxFailure> FindSandboxFailure(const QStringList& lines) {
    // Chromium's log prefix: [pid:tid:date/time.usec:LEVEL:file.cc(line)].
    static const QRegularExpression prefix(QStringLiteral("^\\[[^\\]]*\\]\\s*"));
    // Its words when the sandbox cannot be set up (as root, or without
    // unprivileged user namespaces): the sandbox named with a failure, not
    // the list of flags it prints as it starts.
    static const QRegularExpression sandbox(
        QStringLiteral("(sandbox|namespace).*(fail|error|not supported|usable|cannot|unable|"
                       "denied|not permitted)|(no usable|cannot|unable to).*(sandbox|namespace)"),
        QRegularExpression::CaseInsensitiveOption);
    std::optional<SandboxFailure> found;
    for (const QString& raw : lines) {
        QString line = raw;
        line.remove(prefix);
        if (line.contains(QStringLiteral("as root without --no-sandbox"))) {
            return SandboxFailure{true, line};
        }
        if (!found && sandbox.match(line).hasMatch()) {
            found = SandboxFailure{false, line};
        }
    }
    return found;
}

}  // namespace zamuro
