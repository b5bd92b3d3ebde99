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

#include "browser_profiles.h"
#include "cli_common.h"
#include "file_types.h"
#include "local_names.h"
#include "settings_schema.h"
#include "settings_store.h"

namespace zamuro::cli {

namespace {

// The number an option gives for `setting`, or the message saying what it takes.
std::optional<int> NumberOption(const QString& option, const QString& text,
                                const IntSetting& setting, QString& error) {
    const std::optional<int> value = setting.FromText(text);
    if (!value) {
        error = QStringLiteral("harvest: %1 takes a number from %2 to %3")
                    .arg(option)
                    .arg(setting.minimum)
                    .arg(setting.maximum);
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

QString ReadFilterOptions(const FilterTexts& texts, const QString& command, FileFilters& filters) {
    const struct {
        const char* option;
        const QString& text;
        bool given;
        const TextSetting& setting;
    } given[] = {
        {"--accept", texts.accept, texts.acceptGiven, setting::kAccept},
        {"--reject", texts.reject, texts.rejectGiven, setting::kReject},
        {"--accept-regex", texts.acceptRegex, texts.acceptRegexGiven, setting::kAcceptRegex},
        {"--reject-regex", texts.rejectRegex, texts.rejectRegexGiven, setting::kRejectRegex},
    };
    for (const auto& each : given) {
        if (each.given && (each.text.isEmpty() || each.text.size() > each.setting.maxLength)) {
            return QStringLiteral("%1: %2 needs a value of at most %3 characters")
                .arg(command, QLatin1StringView(each.option))
                .arg(each.setting.maxLength);
        }
    }
    QString error;
    for (const auto& [text, list] :
         {std::pair{&texts.accept, &filters.accept}, std::pair{&texts.reject, &filters.reject}}) {
        if (text->isEmpty()) {
            continue;
        }
        const std::optional<QStringList> patterns = ParsePatternList(*text, error);
        if (!patterns) {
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
    if (!FileFilter::Make(filters, error)) {
        return command + QStringLiteral(": ") + EscapeForTerminal(error);
    }
    return {};
}

HarvestSettings LoadUserHarvestSettings() {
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
    QString streams;
    QString userAgent;
    bool userAgentGiven = false;
    QString header;
    QStringList headers;
    // Cookies and politeness.
    QString cookiesFile;
    bool cookiesGiven = false;
    QString saveCookiesFile;
    bool saveCookiesGiven = false;
    QString browser;
    bool browserGiven = false;
    QString wait;
    bool randomWait = false;
    QString limitRate;
    bool noContentDisposition = false;
    QString retries;
    QString maxTime;
    QString renderTime;
    QString types;
    bool typesGiven = false;
    QString existing;
    QString inputFile;
    bool inputGiven = false;
    QString failuresFile;
    bool failuresGiven = false;
    FilterTexts filterTexts;
    QString minSize;
    QString maxSize;
    QString minWidth;
    QString minHeight;
    QString archive;
    bool archiveGiven = false;
    QString folderTemplate;
    bool folderTemplateGiven = false;
    bool wholePage = false;
    bool render = false;
    bool noReferer = false;
    bool noContinue = false;
    bool noServerTimes = false;
    bool useSettings = false;
    bool noDuplicates = false;
    bool follow = false;
    bool followOtherSites = false;
    bool ignoreRobots = false;
    QString followPattern;
    bool followPatternGiven = false;
    QString maxPages;
    QString nextPages;
    bool largestOnly = false;
    const ParsedArguments parsed =
        ParseArguments(args, QStringLiteral("harvest"),
                       {{QStringLiteral("--keyword"), &keyword, &keywordGiven},
                        {QStringLiteral("--dir"), &folder},
                        {QStringLiteral("--max-page-size"), &maxPageSize},
                        {QStringLiteral("--ca-file"), &caFile},
                        {QStringLiteral("--jobs"), &jobs},
                        {QStringLiteral("-j"), &jobs},
                        {QStringLiteral("--streams"), &streams},
                        {QStringLiteral("--user-agent"), &userAgent, &userAgentGiven},
                        {QStringLiteral("--header"), &header, nullptr, &headers},
                        {QStringLiteral("--cookies"), &cookiesFile, &cookiesGiven},
                        {QStringLiteral("--save-cookies"), &saveCookiesFile, &saveCookiesGiven},
                        {QStringLiteral("--cookies-from-browser"), &browser, &browserGiven},
                        {QStringLiteral("--wait"), &wait},
                        {QStringLiteral("--limit-rate"), &limitRate},
                        {QStringLiteral("--retries"), &retries},
                        {QStringLiteral("--max-time"), &maxTime},
                        {QStringLiteral("--render-time"), &renderTime},
                        {QStringLiteral("--types"), &types, &typesGiven},
                        {QStringLiteral("--existing"), &existing},
                        {QStringLiteral("--input-file"), &inputFile, &inputGiven},
                        {QStringLiteral("-i"), &inputFile, &inputGiven},
                        {QStringLiteral("--failures"), &failuresFile, &failuresGiven},
                        {QStringLiteral("--min-size"), &minSize},
                        {QStringLiteral("--max-size"), &maxSize},
                        {QStringLiteral("--min-width"), &minWidth},
                        {QStringLiteral("--min-height"), &minHeight},
                        {QStringLiteral("--archive"), &archive, &archiveGiven},
                        {QStringLiteral("--dir-template"), &folderTemplate, &folderTemplateGiven},
                        {QStringLiteral("--accept"), &filterTexts.accept, &filterTexts.acceptGiven},
                        {QStringLiteral("--reject"), &filterTexts.reject, &filterTexts.rejectGiven},
                        {QStringLiteral("--accept-regex"), &filterTexts.acceptRegex,
                         &filterTexts.acceptRegexGiven},
                        {QStringLiteral("--reject-regex"), &filterTexts.rejectRegex,
                         &filterTexts.rejectRegexGiven},
                        {QStringLiteral("--follow-pattern"), &followPattern, &followPatternGiven},
                        {QStringLiteral("--max-pages"), &maxPages},
                        {QStringLiteral("--next-pages"), &nextPages}},
                       {{{QStringLiteral("--dry-run")}, &options.dryRun},
                        {{QStringLiteral("--quiet"), QStringLiteral("-q")}, &options.quiet},
                        {{QStringLiteral("--page")}, &wholePage},
                        {{QStringLiteral("--render")}, &render},
                        {{QStringLiteral("--no-referer")}, &noReferer},
                        {{QStringLiteral("--no-continue")}, &noContinue},
                        {{QStringLiteral("--no-server-times")}, &noServerTimes},
                        {{QStringLiteral("--random-wait")}, &randomWait},
                        {{QStringLiteral("--no-content-disposition")}, &noContentDisposition},
                        {{QStringLiteral("--use-settings")}, &useSettings},
                        {{QStringLiteral("--no-duplicates")}, &noDuplicates},
                        {{QStringLiteral("--follow")}, &follow},
                        {{QStringLiteral("--follow-other-sites")}, &followOtherSites},
                        {{QStringLiteral("--ignore-robots")}, &ignoreRobots},
                        {{QStringLiteral("--largest-only")}, &largestOnly},
                        {{QStringLiteral("--json")}, &options.json},
                        {{QStringLiteral("--print-addresses")}, &options.printAddresses},
                        {{QStringLiteral("-g")}, &options.printAddresses}});
    if (!parsed.error.isEmpty()) {
        return fail(parsed.error);
    }
    // -g is a dry run that prints the addresses alone.
    if (options.printAddresses) {
        if (options.json) {
            return fail(QStringLiteral("harvest: --print-addresses is not used with --json"));
        }
        if (render) {
            return fail(QStringLiteral("harvest: --print-addresses is not used with --render"));
        }
        options.dryRun = true;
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
    if (render && keywordGiven) {
        return fail(QStringLiteral("harvest: --keyword is not used with --render"));
    }
    if (render && options.dryRun) {
        return fail(QStringLiteral("harvest: --dry-run is not used with --render"));
    }
    if (!render && !renderTime.isNull()) {
        return fail(QStringLiteral("harvest: --render-time is used with --render"));
    }
    // The rendered page is read whole: what its scripts made has no keyword.
    settings.render = render;
    if (wholePage || render) {
        settings.mode = ReadingMode::WholePage;
    } else if (keywordGiven) {
        settings.mode = ReadingMode::Keyword;
    }
    // Only an absent keyword is the default: the empty one takes the value
    // after every "=".
    if (!keywordGiven) {
        keyword = kDefaultKeyword.toString();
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
        const std::optional<ExistingFiles> choice = setting::kExistingFiles.FromText(existing);
        if (!choice) {
            return fail(QStringLiteral("harvest: --existing takes %1, not '%2'")
                            .arg(setting::kExistingFiles.Choices(), EscapeForTerminal(existing)));
        }
        settings.existingFiles = *choice;
    }
    if (noReferer) {
        settings.sendReferer = false;
    }
    if (const QString error =
            ReadFilterOptions(filterTexts, QStringLiteral("harvest"), settings.filters);
        !error.isEmpty()) {
        return fail(error);
    }
    for (const auto& [option, text, limit] :
         {std::tuple{"--min-size", &minSize, &settings.checks.minBytes},
          std::tuple{"--max-size", &maxSize, &settings.checks.maxBytes}}) {
        if (text->isNull()) {
            continue;
        }
        const std::optional<qint64> bytes = ParseByteSize(*text);
        if (!bytes) {
            return fail(QStringLiteral("harvest: %1 takes a size such as 200K, 5M or 1048576, "
                                       "not '%2'")
                            .arg(QLatin1StringView(option), EscapeForTerminal(*text)));
        }
        *limit = *bytes;
    }
    if (settings.checks.minBytes > 0 && settings.checks.maxBytes > 0 &&
        settings.checks.minBytes > settings.checks.maxBytes) {
        return fail(QStringLiteral("harvest: --min-size is larger than --max-size"));
    }
    settings.checks.noDuplicates = noDuplicates;
    if (largestOnly) {
        settings.largestOnly = true;
    }
    if (noContinue) {
        settings.continuePartials = false;
    }
    if (noServerTimes) {
        settings.serverTimes = false;
    }
    // Nothing given here may end a header line and start another.
    const auto breaksLine = [](const QString& text) {
        return text.contains(u'\r') || text.contains(u'\n') || text.contains(QChar(0));
    };
    if (userAgentGiven) {
        if (breaksLine(userAgent)) {
            return fail(QStringLiteral("harvest: --user-agent may not hold a line break"));
        }
        settings.transfer.userAgent = userAgent;
    }
    static const QRegularExpression kHeader(
        QStringLiteral("^[!#$%&'*+.^_`|~0-9A-Za-z-]+:[ \t]*[^\r\n\x00]*$"));
    for (const QString& h : headers) {
        if (breaksLine(h) || !kHeader.match(h).hasMatch()) {
            return fail(QStringLiteral("harvest: --header takes \"Name: value\", not '%1'")
                            .arg(EscapeForTerminal(h)));
        }
        settings.transfer.headers.append(h);
    }
    // Checked now: a cookies file that cannot be read would fail every page.
    if (cookiesGiven) {
        QFile file(cookiesFile);
        if (cookiesFile.isEmpty() || QFileInfo(cookiesFile).isDir() ||
            !file.open(QIODevice::ReadOnly)) {
            return fail(QStringLiteral("harvest: cannot read the cookies file '%1': %2")
                            .arg(EscapeForTerminal(cookiesFile),
                                 cookiesFile.isEmpty() ? QStringLiteral("no file given")
                                                       : file.errorString()));
        }
        settings.transfer.cookiesFile = QFileInfo(cookiesFile).absoluteFilePath();
    }
    // The browser's database is read when the run starts.
    if (browserGiven) {
        if (!ParseBrowserChoice(browser) ||
            browser.size() > setting::kCookiesFromBrowser.maxLength) {
            return fail(QStringLiteral("harvest: --cookies-from-browser takes firefox, chromium "
                                       "or chrome, optionally with :PROFILE, not '%1'")
                            .arg(EscapeForTerminal(browser)));
        }
        settings.transfer.cookiesFromBrowser = browser;
    }
    if (saveCookiesGiven) {
        if (saveCookiesFile.isEmpty() || QFileInfo(saveCookiesFile).isDir()) {
            return fail(QStringLiteral("harvest: --save-cookies needs a file"));
        }
        settings.transfer.saveCookiesFile = QFileInfo(saveCookiesFile).absoluteFilePath();
    }
    if (!wait.isNull()) {
        bool ok = false;
        const double seconds = wait.toDouble(&ok);
        const int most = setting::kWaitMilliseconds.maximum / 1000;
        if (!ok || !(seconds >= 0) || seconds > most) {
            return fail(QStringLiteral("harvest: --wait takes seconds from 0 to %1 (such as 0.5), "
                                       "not '%2'")
                            .arg(most)
                            .arg(EscapeForTerminal(wait)));
        }
        settings.transfer.wait = std::chrono::milliseconds(qRound64(seconds * 1000));
    }
    if (randomWait) {
        if (settings.transfer.wait.count() <= 0) {
            return fail(QStringLiteral("harvest: --random-wait varies --wait, which is not given"));
        }
        settings.transfer.randomWait = true;
    }
    if (!limitRate.isNull()) {
        const std::optional<qint64> rate = ParseByteSize(limitRate);
        if (!rate || *rate <= 0) {
            return fail(QStringLiteral("harvest: --limit-rate takes bytes a second such as 200K "
                                       "or 2M, not '%1'")
                            .arg(EscapeForTerminal(limitRate)));
        }
        settings.transfer.limitRate = *rate;
    }
    if (noContentDisposition) {
        settings.contentDisposition = false;
    }
    QString error;
    for (const auto& [option, text, limit, declared] :
         {std::tuple{"--min-width", &minWidth, &settings.checks.minWidth, &setting::kMinWidth},
          std::tuple{"--min-height", &minHeight, &settings.checks.minHeight,
                     &setting::kMinHeight}}) {
        if (text->isNull()) {
            continue;
        }
        const std::optional<int> n =
            NumberOption(QLatin1StringView(option), *text, *declared, error);
        if (!n) {
            return fail(error + QStringLiteral(" pixels"));
        }
        *limit = *n;
    }
    if (archiveGiven) {
        if (archive.isEmpty()) {
            return fail(QStringLiteral("harvest: --archive needs a file"));
        }
        settings.archiveFile = QFileInfo(archive).absoluteFilePath();
    }
    if (folderTemplateGiven) {
        if (folderTemplate.trimmed().isEmpty() ||
            folderTemplate.size() > setting::kFolderTemplate.maxLength) {
            return fail(QStringLiteral("harvest: --dir-template needs a text of at most %1 "
                                       "characters, such as {host}/{page}")
                            .arg(setting::kFolderTemplate.maxLength));
        }
        settings.folderTemplate = folderTemplate;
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
        const std::optional<int> n =
            NumberOption(QStringLiteral("--jobs"), jobs, setting::kParallelTransfers, error);
        if (!n) {
            return fail(error);
        }
        settings.parallelTransfers = *n;
    }
    if (!streams.isNull()) {
        const std::optional<int> n = NumberOption(QStringLiteral("--streams"), streams,
                                                  setting::kStreamsPerConnection, error);
        if (!n) {
            return fail(error);
        }
        settings.streamsPerConnection = *n;
    }
    if (!retries.isNull()) {
        const std::optional<int> n =
            NumberOption(QStringLiteral("--retries"), retries, setting::kRetries, error);
        if (!n) {
            return fail(error);
        }
        settings.retries = *n;
    }
    if (!renderTime.isNull()) {
        const std::optional<int> n = NumberOption(QStringLiteral("--render-time"), renderTime,
                                                  setting::kRenderTimeSeconds, error);
        if (!n) {
            return fail(error + QStringLiteral(" seconds"));
        }
        settings.renderTimeSeconds = *n;
    }
    if (!maxTime.isNull()) {
        const std::optional<int> n = NumberOption(QStringLiteral("--max-time"), maxTime,
                                                  setting::kMaxTransferSeconds, error);
        if (!n) {
            return fail(error + QStringLiteral(" seconds (0: no limit)"));
        }
        settings.transfer.maxTransferTime = std::chrono::seconds(*n);
    }
    // Linked and next pages.
    // Following may come from the user's settings (--use-settings) too.
    if ((followOtherSites || followPatternGiven) && !follow && !settings.follow) {
        return fail(
            QStringLiteral("harvest: --follow-other-sites and --follow-pattern are used "
                           "with --follow"));
    }
    if (options.dryRun && (follow || !nextPages.isNull())) {
        return fail(
            QStringLiteral("harvest: --dry-run reads one page: not used with --follow or "
                           "--next-pages"));
    }
    settings.follow = settings.follow || follow;
    settings.followOtherSites = settings.followOtherSites || followOtherSites;
    settings.ignoreRobots = settings.ignoreRobots || ignoreRobots;
    if (followPatternGiven) {
        const QRegularExpression expression(followPattern);
        if (followPattern.isEmpty() || followPattern.size() > setting::kFollowPattern.maxLength ||
            !expression.isValid()) {
            return fail(QStringLiteral("harvest: --follow-pattern needs a regular expression of at "
                                       "most %1 characters, not '%2'")
                            .arg(setting::kFollowPattern.maxLength)
                            .arg(EscapeForTerminal(followPattern)));
        }
        settings.followPattern = followPattern;
    }
    if (!maxPages.isNull()) {
        const std::optional<int> n =
            NumberOption(QStringLiteral("--max-pages"), maxPages, setting::kMaxPages, error);
        if (!n) {
            return fail(error);
        }
        settings.maxPages = *n;
    }
    if (!nextPages.isNull()) {
        const std::optional<int> n =
            NumberOption(QStringLiteral("--next-pages"), nextPages, setting::kNextPages, error);
        if (!n) {
            return fail(error);
        }
        settings.nextPages = *n;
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
