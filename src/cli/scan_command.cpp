#include <QFile>
#include <stdexcept>

#include "cli_common.h"
#include "commands.h"
#include "link_scanner.h"
#include "page_decoding.h"

namespace zamuro::cli {

int RunScan(const QStringList& args) {
    QString keyword = QStringLiteral("EMBED");
    QString encoding;
    QString path;
    for (qsizetype i = 0; i < args.size();) {
        QString value;
        try {
            if (TakeOption(args, i, QStringLiteral("--keyword"), value)) {
                keyword = value;
                continue;
            }
            if (TakeOption(args, i, QStringLiteral("--encoding"), value)) {
                encoding = value;
                continue;
            }
        } catch (const std::invalid_argument& e) {
            return UsageError(QString::fromStdString(e.what()));
        }
        const QString& arg = args[i];
        if (arg.startsWith(u'-') && arg != u'-') {
            return UsageError(QStringLiteral("scan: unknown option ") + arg);
        }
        if (!path.isEmpty()) {
            return UsageError(QStringLiteral("scan: takes at most one file"));
        }
        path = arg;
        ++i;
    }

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
