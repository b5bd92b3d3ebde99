#include <QFile>

#include "cli_common.h"
#include "commands.h"
#include "link_scanner.h"
#include "page_decoding.h"

namespace zamuro::cli {

int RunScan(const QStringList& args) {
    QString keyword = QStringLiteral("EMBED");
    QString encoding;
    const ParsedArguments parsed = ParseArguments(
        args, QStringLiteral("scan"),
        {{QStringLiteral("--keyword"), &keyword}, {QStringLiteral("--encoding"), &encoding}});
    if (!parsed.error.isEmpty()) {
        return UsageError(parsed.error);
    }
    if (parsed.positional.size() > 1) {
        return UsageError(QStringLiteral("scan: takes at most one file"));
    }
    const QString path = parsed.positional.value(0);

    QFile file;
    bool opened = false;
    if (path.isEmpty() || path == u'-') {
        opened = file.open(stdin, QIODevice::ReadOnly);
    } else {
        file.setFileName(path);
        opened = file.open(QIODevice::ReadOnly);
    }
    if (!opened) {
        return UsageError(
            QStringLiteral("scan: cannot read %1: %2")
                .arg(path.isEmpty() ? QStringLiteral("standard input") : path, file.errorString()));
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        return UsageError(QStringLiteral("scan: cannot read %1: %2").arg(path, file.errorString()));
    }

    QString page;
    if (encoding.isEmpty()) {
        page = DecodePageText(bytes);
    } else if (std::optional<QString> text = DecodeTextAs(bytes, encoding.toLatin1())) {
        page = *std::move(text);
    } else {
        return UsageError(QStringLiteral("scan: unknown encoding ") + encoding);
    }

    const FileLinks links = CollectFileLinks(page, keyword);
    QByteArray out;
    for (const QString& link : links.list) {
        out += link.toUtf8();
        out += '\n';
    }
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    return std::fflush(stdout) == 0 ? kExitOk : kExitUsage;
}

}  // namespace zamuro::cli
