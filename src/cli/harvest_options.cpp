#include "harvest_options.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <memory>
#include <optional>

#include "cli_common.h"
#include "file_types.h"
#include "local_names.h"
#include "settings_store.h"

namespace zamuro::cli {

namespace {

// A whole number in [low, high] from an option's text, or nothing.
std::optional<int> IntegerOption(const QString& text, int low, int high) {
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

// The addresses of an input file: one per line, blanks around it ignored,
// and so are empty lines and lines that begin with "#".
std::optional<QStringList> ReadAddressList(const QString& path, QString& error) {
    QFile file;
    bool opened = false;
    if (path == u'-') {
        opened = file.open(stdin, QIODevice::ReadOnly);
    } else {
        file.setFileName(path);
        opened = file.open(QIODevice::ReadOnly);
    }
    const QByteArray bytes = opened ? file.readAll() : QByteArray();
    if (!opened || file.error() != QFileDevice::NoError) {
        error =
            QStringLiteral("harvest: cannot read %1: %2")
                .arg(path == u'-' ? QStringLiteral("standard input") : path, file.errorString());
        return std::nullopt;
    }
    QStringList addresses;
    for (const QString& line : QString::fromUtf8(bytes).split(u'\n')) {
        const QString address = line.trimmed();
        if (!address.isEmpty() && !address.startsWith(u'#')) {
            addresses.append(address);
        }
    }
    return addresses;
}

}  // namespace

HarvestSettings LoadUserHarvestSettings() {
    const std::unique_ptr<QSettings> stored = OpenUserSettings();
    return SettingsStore(*stored).LoadHarvestSettings();
}

ParsedHarvestOptions ParseHarvestOptions(const QStringList& args,
                                         const std::function<HarvestSettings()>& loadStored) {
    ParsedHarvestOptions result;
    HarvestOptions& options = result.options;
    const auto fail = [&result](const QString& message) {
        result.error = message;
        return result;
    };
    QString keyword;
    bool keywordGiven = false;
    QString folder;
    QString maxPageSize;
    QString caFile;
    QString jobs;
    QString retries;
    QString maxTime;
    QString types;
    bool typesGiven = false;
    QString existing;
    QString inputFile;
    bool inputGiven = false;
    QString failuresFile;
    bool failuresGiven = false;
    bool wholePage = false;
    bool noReferer = false;
    bool useSettings = false;
    const ParsedArguments parsed =
        ParseArguments(args, QStringLiteral("harvest"),
                       {{QStringLiteral("--keyword"), &keyword, &keywordGiven},
                        {QStringLiteral("--dir"), &folder},
                        {QStringLiteral("--max-page-size"), &maxPageSize},
                        {QStringLiteral("--ca-file"), &caFile},
                        {QStringLiteral("--jobs"), &jobs},
                        {QStringLiteral("-j"), &jobs},
                        {QStringLiteral("--retries"), &retries},
                        {QStringLiteral("--max-time"), &maxTime},
                        {QStringLiteral("--types"), &types, &typesGiven},
                        {QStringLiteral("--existing"), &existing},
                        {QStringLiteral("--input-file"), &inputFile, &inputGiven},
                        {QStringLiteral("-i"), &inputFile, &inputGiven},
                        {QStringLiteral("--failures"), &failuresFile, &failuresGiven}},
                       {{{QStringLiteral("--dry-run")}, &options.dryRun},
                        {{QStringLiteral("--quiet"), QStringLiteral("-q")}, &options.quiet},
                        {{QStringLiteral("--page")}, &wholePage},
                        {{QStringLiteral("--no-referer")}, &noReferer},
                        {{QStringLiteral("--use-settings")}, &useSettings}});
    if (!parsed.error.isEmpty()) {
        return fail(parsed.error);
    }
    // The window's settings only when asked for, so that a script's run does
    // not depend on what someone last chose in the window.
    HarvestSettings& settings = options.settings;
    if (useSettings) {
        settings = loadStored();
    }
    if (wholePage && keywordGiven) {
        return fail(QStringLiteral("harvest: --keyword is not used with --page"));
    }
    if (wholePage) {
        settings.mode = ReadingMode::WholePage;
    } else if (keywordGiven) {
        settings.mode = ReadingMode::Keyword;
    }
    if (keywordGiven && keyword.isEmpty()) {
        return fail(QStringLiteral("harvest: --keyword needs a keyword"));
    }
    if (!keywordGiven) {
        keyword = QStringLiteral("EMBED");
    }
    options.keyword = keyword;
    if (typesGiven) {
        const ParsedTypes choice = ParseTypeChoice(types);
        if (!choice.error.isEmpty()) {
            return fail(QStringLiteral("harvest: --types: ") + EscapeForTerminal(choice.error));
        }
        settings.types = choice.choice;
        settings.customTypes = choice.customTypes;
    }
    if (!existing.isNull()) {
        if (existing == u"replace") {
            settings.existingFiles = ExistingFiles::Replace;
        } else if (existing == u"skip") {
            settings.existingFiles = ExistingFiles::Skip;
        } else if (existing == u"keep") {
            settings.existingFiles = ExistingFiles::KeepBoth;
        } else {
            return fail(QStringLiteral("harvest: --existing takes replace, skip or keep, not '%1'")
                            .arg(EscapeForTerminal(existing)));
        }
    }
    if (noReferer) {
        settings.sendReferer = false;
    }
    if (!maxPageSize.isNull()) {
        const std::optional<qint64> bytes = ParseByteSize(maxPageSize);
        if (!bytes) {
            return fail(QStringLiteral("harvest: --max-page-size takes a size such as 32M, 512K or "
                                       "1048576, not '%1'")
                            .arg(EscapeForTerminal(maxPageSize)));
        }
        settings.transfer.maxPageBytes = *bytes;
    }
    if (!caFile.isNull()) {
        QFile file(caFile);
        if (!file.open(QIODevice::ReadOnly)) {
            return fail(QStringLiteral("harvest: cannot read the certificate file %1: %2")
                            .arg(caFile, file.errorString()));
        }
        settings.transfer.caFile = QFileInfo(caFile).absoluteFilePath();
    }
    if (!jobs.isNull()) {
        const std::optional<int> n = IntegerOption(jobs, HarvestSettings::kMinParallelTransfers,
                                                   HarvestSettings::kMaxParallelTransfers);
        if (!n) {
            return fail(QStringLiteral("harvest: --jobs takes a number from %1 to %2")
                            .arg(HarvestSettings::kMinParallelTransfers)
                            .arg(HarvestSettings::kMaxParallelTransfers));
        }
        settings.parallelTransfers = *n;
    }
    if (!retries.isNull()) {
        const std::optional<int> n =
            IntegerOption(retries, HarvestSettings::kMinRetries, HarvestSettings::kMaxRetries);
        if (!n) {
            return fail(QStringLiteral("harvest: --retries takes a number from %1 to %2")
                            .arg(HarvestSettings::kMinRetries)
                            .arg(HarvestSettings::kMaxRetries));
        }
        settings.retries = *n;
    }
    if (!maxTime.isNull()) {
        // A day at most: any single file that takes longer is surely stuck.
        const std::optional<int> n = IntegerOption(maxTime, 0, 86400);
        if (!n) {
            return fail(
                QStringLiteral("harvest: --max-time takes seconds from 0 (no limit) to 86400"));
        }
        settings.transfer.maxTransferTime = std::chrono::seconds(*n);
    }

    if (inputGiven) {
        if (!parsed.positional.isEmpty()) {
            return fail(
                QStringLiteral("harvest: give the addresses either with -i or as an "
                               "argument, not both"));
        }
        if (inputFile.isEmpty()) {
            return fail(QStringLiteral("harvest: -i needs a file (or - for standard input)"));
        }
        QString error;
        const std::optional<QStringList> list = ReadAddressList(inputFile, error);
        if (!list) {
            return fail(error);
        }
        if (list->isEmpty()) {
            return fail(QStringLiteral("harvest: %1 holds no address")
                            .arg(inputFile == u'-' ? QStringLiteral("standard input") : inputFile));
        }
        options.addresses = *list;
        options.fromInputFile = true;
    } else if (parsed.positional.isEmpty()) {
        return fail(QStringLiteral("harvest: no address given"));
    } else if (parsed.positional.size() > 1) {
        return fail(QStringLiteral("harvest: takes one address"));
    } else {
        options.addresses = parsed.positional;
    }

    if (failuresGiven) {
        if (failuresFile.isEmpty()) {
            return fail(QStringLiteral("harvest: --failures needs a file"));
        }
        options.failuresFile = failuresFile;
    }

    options.folder = folder.isEmpty() ? QDir::currentPath() : folder;
    options.folder = QDir::toNativeSeparators(QFileInfo(options.folder).absoluteFilePath());
    return result;
}

}  // namespace zamuro::cli
