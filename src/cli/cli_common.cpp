#include "cli_common.h"

#include <stdexcept>

namespace zamuro::cli {

void Write(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

void WriteLine(std::FILE* stream, const QString& text) {
    Write(stream, text);
    std::fputc('\n', stream);
}

int UsageError(const QString& message) {
    WriteLine(stderr, QStringLiteral("zamuro-cli: ") + message);
    return kExitUsage;
}

bool TakeOption(const QStringList& args, qsizetype& i, const QString& name, QString& value) {
    const QString& arg = args[i];
    if (arg == name) {
        if (i + 1 >= args.size()) {
            throw std::invalid_argument(("option " + name + " needs a value").toStdString());
        }
        value = args[i + 1];
        i += 2;
        return true;
    }
    if (arg.startsWith(name + u'=')) {
        value = arg.mid(name.size() + 1);
        i += 1;
        return true;
    }
    return false;
}

}  // namespace zamuro::cli
