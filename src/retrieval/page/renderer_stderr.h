#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace zamuro {

// The last lines the renderer wrote to standard error, bounded whatever a
// page makes it print: kept only to say why it could not start.
class StderrTail {
public:
    static constexpr int kMaxLines = 20;
    static constexpr qsizetype kMaxLineBytes = 1024;

    void Feed(QByteArrayView bytes);
    // The kept lines, the unfinished last one included, oldest first.
    QStringList Lines() const;

private:
    void Keep(QByteArrayView line);

    QStringList lines_;
    QByteArray pending_;
    bool pendingCut_ = false;  // the pending line passed its bound
};

// Why Chromium's sandbox did not start, from the renderer's last lines.
struct SandboxFailure {
    // It refuses to start as root with its sandbox on.
    bool asRoot = false;
    // Chromium's own words for it.
    QString message;
};

// The sandbox failure the lines tell of, if any.
std::optional<SandboxFailure> FindSandboxFailure(const QStringList& lines);

}  // namespace zamuro
