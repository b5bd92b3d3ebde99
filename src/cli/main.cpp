// zamuro-cli: the harvester without a window, for terminals and scripts.
#include <QCoreApplication>
#include <QStringList>

#include "cli_common.h"
#include "command_line.h"
#include "commands.h"
#include "memory_tuning.h"
#include "zamuro_version.h"

int main(int argc, char* argv[]) {
    using namespace zamuro::cli;
    zamuro::KeepFreedMemoryForTransfers();
    // Needed for Qt's argument decoding; no event loop runs.
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();

    if (args.isEmpty()) {
        return UsageError(QStringLiteral("no command given; try 'zamuro-cli --help'"));
    }
    const QString command = args.takeFirst();
    if (command == u"-h" || command == u"--help" || command == u"help") {
        Write(stdout, ProgramHelp());
        return kExitOk;
    }
    if (command == u"-V" || command == u"--version") {
        WriteLine(stdout, QStringLiteral("zamuro-cli %1").arg(QLatin1StringView(zamuro::kVersion)));
        return kExitOk;
    }
    if (command == u"scan") {
        return RunScan(args);
    }
    if (command == u"harvest") {
        return RunHarvest(args);
    }
    return UsageError(QStringLiteral("unknown command '%1'; try 'zamuro-cli --help'").arg(command));
}
