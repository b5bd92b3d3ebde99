#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "harvest_settings.h"

namespace zamuro::cli {

// What `zamuro-cli harvest` is told: the settings of its runs and what the
// command itself does around them.
struct HarvestOptions {
    HarvestSettings settings;
    QString keyword;
    // Absolute, with the system's separators.
    QString folder;
    // The pages to harvest, in order.
    QStringList addresses;
    // The addresses came from an input file: each closing status is printed
    // after its address, and each run begins with a line of its own.
    bool fromInputFile = false;
    bool dryRun = false;
    bool quiet = false;
    // JSON Lines on standard output (--json); only the addresses a dry run
    // would fetch (-g).
    bool json = false;
    bool printAddresses = false;
    // Where to write the files that failed; empty: nowhere.
    QString failuresFile;
};

struct ParsedHarvestOptions {
    HarvestOptions options;
    // The usage error ("harvest: ..."), empty when the arguments were fine.
    QString error;
    // --help: nothing else was read.
    bool helpAsked = false;
};

// The texts of --accept, --reject, --accept-regex and --reject-regex read
// into `filters`; the usage error ("COMMAND: ...") or empty.
struct FilterTexts {
    QString accept;
    QString reject;
    QString acceptRegex;
    QString rejectRegex;
    bool acceptGiven = false;
    bool rejectGiven = false;
    bool acceptRegexGiven = false;
    bool rejectRegexGiven = false;
};
QString ReadFilterOptions(const FilterTexts& texts, const QString& command, FileFilters& filters);
class CommandLine;
FilterTexts FilterTextsOf(const CommandLine& line);

// The window program's harvest settings, read for --use-settings.
HarvestSettings LoadUserHarvestSettings();

// Reads the arguments after "harvest". Nothing is fetched; an input file
// (-i) is read and a certificate file is opened to see that it can be.
// `loadStored` gives the stored settings when --use-settings asks for them.
ParsedHarvestOptions ParseHarvestOptions(
    const QStringList& args,
    const std::function<HarvestSettings()>& loadStored = LoadUserHarvestSettings);

}  // namespace zamuro::cli
