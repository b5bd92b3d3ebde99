// zamuro-docs: writes the man pages and the shell completions from the
// option table at build time, so that they never disagree with --help.
//   zamuro-docs man-cli README.md     zamuro-cli.1
//   zamuro-docs man-window README.md  zamuro.1
//   zamuro-docs bash | zsh | fish     the completions of zamuro-cli
#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <cstdio>

#include "help_text.h"
#include "reference_pages.h"
#include "zamuro_version.h"

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    const QString what = args.value(0);
    QString readme;
    if (args.size() > 1) {
        QFile file(args[1]);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "zamuro-docs: cannot read %s\n", qPrintable(args[1]));
            return 1;
        }
        readme = QString::fromUtf8(file.readAll());
    }
    using namespace zamuro::cli;
    const QString version = QLatin1StringView(zamuro::kVersion);
    QString out;
    if (what == u"man-cli") {
        out = CliManPage(version, readme);
    } else if (what == u"man-window") {
        out = WindowManPage(version, readme);
    } else if (what == u"bash") {
        out = BashCompletion();
    } else if (what == u"zsh") {
        out = ZshCompletion();
    } else if (what == u"fish") {
        out = FishCompletion();
    } else {
        std::fprintf(stderr, "usage: zamuro-docs man-cli|man-window README.md | bash|zsh|fish\n");
        return 2;
    }
    const QByteArray bytes = out.toUtf8();
    return std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size())
               ? 0
               : 1;
}
