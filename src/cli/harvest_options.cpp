/*
 * Turns the arguments after "harvest" into HarvestOptions without fetching anything.
 * ParseHarvestOptions has the option table parse the line and apply each option to the settings,
 * starting from the stored window settings only when asked. It then runs three checks in a fixed
 * order: ReadingChoices for options that exclude or need each other and for the reading mode,
 * Couplings for filters, size bounds, waits and following, and Addresses for the address or the
 * input file. The first non-empty error string stops the parse and becomes the usage error.
 * ReadFilterOptions takes the command's name as a parameter, so its errors carry the name of
 * whichever command calls it.
 */
#include "harvest_options.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

#include "cli_common.h"
#include "command_line.h"
#include "file_types.h"
#include "local_names.h"
#include "settings_schema.h"
#include "settings_store.h"
#include "terminal_text.h"

namespace zamuro::cli {

namespace {

// The addresses of an input file: one per line, blanks around it ignored,
// and so are empty lines and lines that begin with "#".
std::optional<QStringList> ReadAddressList(const QString& path, QString& error) {
    QFile file;
    bool opened = false;
    // A lone "-" means standard input; comparing with one character matches only the one-character
    // string, so "-x" is opened as a file name.
    if (path == u'-') {
        opened = file.open(stdin, QIODevice::ReadOnly);
    } else {
        file.setFileName(path);
        opened = file.open(QIODevice::ReadOnly);
    }
    // Nothing is read when the open failed; the check below covers both a failed open and any
    // error the read left on the device.
    const QByteArray bytes = opened ? file.readAll() : QByteArray();
    if (!opened || file.error() != QFileDevice::NoError) {
        // For "-" the message says "standard input" instead of the path, and errorString describes
        // whichever step failed.
        error =
            QStringLiteral("harvest: cannot read %1: %2")
                .arg(path == u'-' ? QStringLiteral("standard input") : path, file.errorString());
        return std::nullopt;
    }
    QStringList addresses;
    for (const QString& line : QString::fromUtf8(bytes).split(u'\n')) {
        const QString address = line.trimmed();
        // A "#" counts only at the start of the trimmed line, so an address with a fragment later
        // in it is kept.
        if (!address.isEmpty() && !address.startsWith(u'#')) {
            addresses.append(address);
        }
    }
    // The list may be empty; the caller turns an empty list into its own usage error.
    return addresses;
}

}  // namespace

// Returns the first usage error as "COMMAND: ..." text, or an empty string with `filters` filled.
// Options given with an empty value are reported before any pattern is parsed, because below an
// empty text counts as not given and would otherwise pass without a word.
QString ReadFilterOptions(const FilterTexts& texts, const QString& command, FileFilters& filters) {
    // Binds each option's name to its text and its given flag, so that one loop can check all
    // four.
    const struct {
        const char* option;
        const QString& text;
        bool given;
    } given[] = {
        {"--accept", texts.accept, texts.acceptGiven},
        {"--reject", texts.reject, texts.rejectGiven},
        {"--accept-regex", texts.acceptRegex, texts.acceptRegexGiven},
        {"--reject-regex", texts.rejectRegex, texts.rejectRegexGiven},
    };
    for (const auto& each : given) {
        // For example --reject given with an empty value reaches here with rejectGiven true and an
        // empty text, and gives "harvest: --reject needs a value".
        if (each.given && each.text.isEmpty()) {
            return QStringLiteral("%1: %2 needs a value")
                .arg(command, QLatin1StringView(each.option));
        }
    }
    QString error;
    // Pairs each glob text with the list it fills; only --accept and --reject are glob lists,
    // while the two regular expressions are passed on as text.
    for (const auto& [text, list] :
         {std::pair{&texts.accept, &filters.accept}, std::pair{&texts.reject, &filters.reject}}) {
        // An option not given leaves its list as `filters` already holds it.
        if (text->isEmpty()) {
            continue;
        }
        const std::optional<QStringList> patterns = ParsePatternList(*text, error);
        if (!patterns) {
            // Which option failed is found by comparing the text pointer, since both pairs share
            // this loop; the parser's message goes through EscapeForTerminal before it is printed.
            return QStringLiteral("%1: %2: %3")
                .arg(
                    command,
                    text == &texts.accept ? QStringLiteral("--accept") : QStringLiteral("--reject"),
                    EscapeForTerminal(error));
        }
        *list = *patterns;
    }
    filters.acceptRegex = texts.acceptRegex;
    filters.rejectRegex = texts.rejectRegex;
    // The finished filters are checked together here, and this is the only place the two regular
    // expressions are checked; only the success of Make is used.
    if (!FileFilter::Make(filters, error)) {
        return command + QStringLiteral(": ") + EscapeForTerminal(error);
    }
    return {};
}

// Reads the stored settings, then points the archive and the cookie jar into the user data folder.
// The archive file is set only when the stored settings use an archive, while the cookie jar is
// set in every case.
HarvestSettings LoadUserHarvestSettings() {
    // Held by this unique_ptr until the function returns; the loaded settings are returned by
    // value, so they do not depend on it.
    const std::unique_ptr<QSettings> stored = OpenUserSettings();
    HarvestSettings settings = SettingsStore(*stored).LoadHarvestSettings();
    // The window's archive, shared with the window's runs (--archive still
    // wins). Should the folder not be made, opening the archive says why.
    if (settings.useArchive) {
        QDir().mkpath(UserDataFolder());
        settings.archiveFile = ArchiveFileIn(UserDataFolder());
    }
    // The login window's cookies go with the runs that take the window's settings.
    settings.transfer.cookieJarFile = CookieJarIn(UserDataFolder());
    return settings;
}

namespace {

// What couples options to each other, and the command's own options; the
// table has checked and applied each option by itself already.
QString ReadingChoices(const CommandLine& line, HarvestOptions& options) {
    // Returns the first conflict found as a usage error; otherwise it sets render, the reading
    // mode, dryRun for -g and the keyword.
    HarvestSettings& settings = options.settings;
    const bool wholePage = line.flag(QStringLiteral("page"));
    const bool render = line.flag(QStringLiteral("render"));
    const bool keywordGiven = line.given(QStringLiteral("keyword"));
    // -g is a dry run that prints the addresses alone.
    if (options.printAddresses) {
        if (options.json) {
            return QStringLiteral("harvest: --print-addresses is not used with --json");
        }
        if (render) {
            return QStringLiteral("harvest: --print-addresses is not used with --render");
        }
        // Set here, after ParseHarvestOptions has read --dry-run, so that -g alone also counts as
        // a dry run in Couplings, which runs next and refuses --follow with it.
        options.dryRun = true;
    }
    if (wholePage && keywordGiven) {
        return QStringLiteral("harvest: --keyword is not used with --page");
    }
    if (render && keywordGiven) {
        return QStringLiteral("harvest: --keyword is not used with --render");
    }
    if (!render && line.flag(QStringLiteral("render-no-sandbox"))) {
        return QStringLiteral("harvest: --render-no-sandbox is used with --render");
    }
    if (!render && line.given(QStringLiteral("render-time"))) {
        return QStringLiteral("harvest: --render-time is used with --render");
    }
    // The rendered page is read whole: what its scripts made has no keyword.
    settings.render = render;
    // --render forces whole-page reading even without --page; with none of --page, --render or
    // --keyword, the mode keeps the value from stored settings or the default.
    if (wholePage || render) {
        settings.mode = ReadingMode::WholePage;
    } else if (keywordGiven) {
        settings.mode = ReadingMode::Keyword;
    }
    // Only an absent keyword is the default: the empty one takes the value
    // after every "=".
    options.keyword =
        keywordGiven ? line.value(QStringLiteral("keyword")) : kDefaultKeyword.toString();
    return {};
}

// Checks the options that depend on each other once the table has applied each one; the filter
// texts are read first, so their errors come before the size and wait checks.
QString Couplings(const CommandLine& line, HarvestOptions& options) {
    HarvestSettings& settings = options.settings;
    if (const QString error =
            ReadFilterOptions(FilterTextsOf(line), QStringLiteral("harvest"), settings.filters);
        !error.isEmpty()) {
        return error;
    }
    // A zero bound means no bound, so the comparison applies only when both are set: --min-size 2M
    // --max-size 1M fails, while --min-size 2M alone passes.
    if (settings.checks.minBytes > 0 && settings.checks.maxBytes > 0 &&
        settings.checks.minBytes > settings.checks.maxBytes) {
        return QStringLiteral("harvest: --min-size is larger than --max-size");
    }
    // Any multiple of a zero wait is still zero, so --random-wait needs a positive --wait to vary.
    if (settings.transfer.randomWait && settings.transfer.wait.count() <= 0) {
        return QStringLiteral("harvest: --random-wait varies --wait, which is not given");
    }
    // Following may come from the user's settings (--use-settings) too.
    if ((line.flag(QStringLiteral("follow-other-sites")) ||
         line.given(QStringLiteral("follow-pattern"))) &&
        !settings.follow) {
        return QStringLiteral(
            "harvest: --follow-other-sites and --follow-pattern are used with --follow");
    }
    // Here the flags on the line are checked, not settings.follow, so a dry run is not refused
    // when following is switched on only in the stored settings.
    if (options.dryRun &&
        (line.flag(QStringLiteral("follow")) || line.given(QStringLiteral("next-pages")))) {
        return QStringLiteral(
            "harvest: --dry-run reads one page: not used with --follow or --next-pages");
    }
    return {};
}

// Fills options.addresses either from the input file or from the single positional argument;
// giving both, giving neither, or giving more than one positional argument is a usage error.
QString Addresses(const CommandLine& line, HarvestOptions& options) {
    const QStringList& positional = line.positional();
    if (line.given(QStringLiteral("input-file"))) {
        const QString inputFile = line.value(QStringLiteral("input-file"));
        // Checked before the file is read, so standard input is not consumed for a line that is
        // refused anyway.
        if (!positional.isEmpty()) {
            return QStringLiteral(
                "harvest: give the addresses either with -i or as an argument, not both");
        }
        // Catches -i given with an empty value.
        if (inputFile.isEmpty()) {
            return QStringLiteral("harvest: -i needs a file (or - for standard input)");
        }
        QString error;
        const std::optional<QStringList> list = ReadAddressList(inputFile, error);
        if (!list) {
            return error;
        }
        // A file holding only blank lines and "#" lines ends up here, not as a read error.
        if (list->isEmpty()) {
            return QStringLiteral("harvest: %1 holds no address")
                .arg(inputFile == u'-' ? QStringLiteral("standard input") : inputFile);
        }
        options.addresses = *list;
        options.fromInputFile = true;
    } else if (positional.isEmpty()) {
        return QStringLiteral("harvest: no address given");
    } else if (positional.size() > 1) {
        return QStringLiteral("harvest: takes one address");
    } else {
        options.addresses = positional;
    }
    return {};
}

}  // namespace

// Copies both the value and the given state, because the value alone cannot tell an absent option
// from one given empty, and ReadFilterOptions needs that difference to refuse an option with no
// value.
FilterTexts FilterTextsOf(const CommandLine& line) {
    FilterTexts texts;
    texts.accept = line.value(QStringLiteral("accept"));
    texts.reject = line.value(QStringLiteral("reject"));
    texts.acceptRegex = line.value(QStringLiteral("accept-regex"));
    texts.rejectRegex = line.value(QStringLiteral("reject-regex"));
    texts.acceptGiven = line.given(QStringLiteral("accept"));
    texts.rejectGiven = line.given(QStringLiteral("reject"));
    texts.acceptRegexGiven = line.given(QStringLiteral("accept-regex"));
    texts.rejectRegexGiven = line.given(QStringLiteral("reject-regex"));
    return texts;
}

ParsedHarvestOptions ParseHarvestOptions(const QStringList& args,
                                         const std::function<HarvestSettings()>& loadStored) {
    ParsedHarvestOptions result;
    HarvestOptions& options = result.options;
    const CommandLine line = CommandLine::Parse(args, kHarvestCommand, QStringLiteral("harvest"));
    // Help is returned before the parse error is looked at, so a line that asks for help and also
    // has an error only shows help, and nothing else is read or checked.
    if (line.helpAsked()) {
        result.helpAsked = true;
        return result;
    }
    if (!line.error().isEmpty()) {
        result.error = line.error();
        return result;
    }
    // The window's settings only when asked for, so that a script's run does
    // not depend on what someone last chose in the window.
    if (line.flag(QStringLiteral("use-settings"))) {
        // Loaded before ApplyTo, so options on the line override the stored values and the stored
        // values fill only what the line leaves out.
        options.settings = loadStored();
    }
    options.dryRun = line.flag(QStringLiteral("dry-run"));
    options.quiet = line.flag(QStringLiteral("quiet"));
    options.json = line.flag(QStringLiteral("json"));
    options.printAddresses = line.flag(QStringLiteral("print-addresses"));
    // The table applies each option to the settings on its own; the steps below check what couples
    // the options.
    if (const QString error = line.ApplyTo(options.settings); !error.isEmpty()) {
        result.error = error;
        return result;
    }
    // The steps run in this order and stop at the first error: ReadingChoices may turn on dryRun,
    // which Couplings then tests, and Addresses runs last so that an input file is read only once
    // every other option has passed.
    for (const auto& step : {ReadingChoices, Couplings, Addresses}) {
        if (const QString error = step(line, options); !error.isEmpty()) {
            result.error = error;
            return result;
        }
    }
    // Left empty when the option is absent.
    if (line.given(QStringLiteral("failures"))) {
        options.failuresFile = line.value(QStringLiteral("failures"));
    }
    // An empty or absent --dir means the current folder, and a relative one is made absolute
    // against it: "out" run from /home/u becomes /home/u/out, shown with backslashes on Windows.
    const QString folder = line.value(QStringLiteral("dir"));
    options.folder = QDir::toNativeSeparators(
        QFileInfo(folder.isEmpty() ? QDir::currentPath() : folder).absoluteFilePath());
    return result;
}

}  // namespace zamuro::cli
