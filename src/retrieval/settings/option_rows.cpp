// Every option of the settings file, zamuro-cli and the settings window.
// A row names its key, its command-line names, its kind and limits (from the
// typed declaration), its help line, its window row and its field. The
// window's labels and tool tips are Japanese, marked for the translation the
// settings window applies as it shows them (context SettingsDialog).
#include "option_rows.h"

#include <QtGlobal>

#include "file_types.h"

namespace zamuro::rows {

namespace {

using K = OptionKind;
using R = TextRule;
using T = SettingsTab;

// Builds a flag row from a typed boolean declaration, taking the row's settings key and its
// default from it, so the flag cannot disagree with the schema. The name is the command-line name
// and ref is the accessor for the HarvestSettings field. Callers chain Window, Help and Done onto
// the result. A declaration made in place, as no-duplicates does with an empty key and false,
// gives a flag with no key.
template <typename Ref>
Row Flag(const BoolSetting& setting, const char* name, unsigned commands, Ref ref) {
    // Default is set before Field, so every row Flag returns already has its default and its field
    // whatever the caller adds after it.
    return std::move(
        Row(K::Flag, setting.key, name, commands).Default(setting.defaultValue).Field(ref));
}

}  // namespace

// Options with no settings key and no field: the commands read these values themselves around a
// run, so no row here has a Window call or an accessor into HarvestSettings. The command mask
// picks who accepts each option. Encoding and base go to kScanCommand only, while dir, dry-run,
// quiet, print-addresses, input-file, failures and use-settings go to kHarvestCommand, and the
// rest to both. The text rule differs too: the two regex options take Pattern, failures takes
// OutputFile, and the others take Any text up to their length limit.
std::vector<Option> CommandOptions() {
    // Read by the commands themselves: what they do around a run.
    return {
        Row(K::Text, "", "keyword", kBothCommands)
            .Value("K")
            .Default(kDefaultKeyword.toString())
            .Text(R::Any, setting::kMaxStoredText)
            .Help("take the value after each keyword K ('' takes every value after \"=\")")
            .Done(),
        Row(K::Flag, "", "page", kBothCommands)
            .Help("read the page as a browser does and take every file it names instead of the "
                  "values after a keyword")
            .Done(),
        Row(K::Flag, "", "render", kBothCommands)
            .Help("load the page with its scripts in zamuro-render, scroll it to the end, and "
                  "read what it then shows and loaded as --page does")
            .Done(),
        Row(K::Text, "", "encoding", kScanCommand)
            .Value("NAME")
            .Text(R::Any, 64)
            .Help("read the page in the encoding NAME (default: its byte-order mark, <meta> "
                  "charset or a detector)")
            .Done(),
        Row(K::Text, "", "base", kScanCommand)
            .Value("URL")
            .Text(R::Any, setting::kMaxStoredText)
            .Help("with --page, resolve addresses against URL, the page's address")
            .Done(),
        Row(K::Text, "", "dir", kHarvestCommand)
            .Short('d')
            .Value("DIR")
            .Text(R::Any, setting::kMaxStoredText)
            .Help("store the files in DIR (default: the current folder)")
            .Done(),
        Row(K::Flag, "", "dry-run", kHarvestCommand)
            .Short('n')
            .Help("print FETCH_ADDRESS<TAB>TARGET_PATH for each file and fetch nothing else")
            .Done(),
        Row(K::Flag, "", "quiet", kHarvestCommand)
            .Short('q')
            .Help("print only failures on standard error")
            .Done(),
        Row(K::Flag, "", "json", kBothCommands)
            .Help("print JSON Lines on standard output: one object per file as its outcome is "
                  "known, then a summary (fields in README.md); the human lines go to standard "
                  "error (only failures with --quiet)")
            .Done(),
        Row(K::Flag, "", "print-addresses", kHarvestCommand)
            .Short('g')
            .Help("print only the addresses a run would fetch, one per line, and fetch nothing "
                  "else")
            .Done(),
        Row(K::Text, "", "input-file", kHarvestCommand)
            .Short('i')
            .Value("FILE")
            .Text(R::Any, setting::kMaxStoredText)
            .Help("harvest every address in FILE (- for standard input), one per line, each into "
                  "DIR; empty lines and lines starting with # are ignored")
            .Done(),
        Row(K::Text, "", "failures", kHarvestCommand)
            .Value("FILE")
            .Text(R::OutputFile, setting::kMaxStoredText)
            .Help("write each file that failed to FILE as REFERENCE<TAB>FETCH_ADDRESS<TAB>CAUSE")
            .Done(),
        Row(K::Flag, "", "use-settings", kHarvestCommand)
            .Help("take the defaults from the window's settings file (options given here still "
                  "win)")
            .Done(),
        Row(K::Text, "", "accept", kBothCommands)
            .Value("LIST")
            .Text(R::Any, setting::kAccept.maxLength)
            .Help("take only files whose name matches an entry of LIST: comma-separated shell "
                  "patterns (*, ?, [...]), an entry without a wildcard being a suffix")
            .Done(),
        Row(K::Text, "", "reject", kBothCommands)
            .Value("LIST")
            .Text(R::Any, setting::kReject.maxLength)
            .Help("leave out files whose name matches an entry of LIST")
            .Done(),
        Row(K::Text, "", "accept-regex", kBothCommands)
            .Value("RE")
            .Text(R::Pattern, setting::kAcceptRegex.maxLength)
            .Help("take only files whose address RE matches")
            .Done(),
        Row(K::Text, "", "reject-regex", kBothCommands)
            .Value("RE")
            .Text(R::Pattern, setting::kRejectRegex.maxLength)
            .Help("leave out files whose address RE matches")
            .Done(),
    };
}

// Options for which files a run takes and how it fetches them, each tied to a HarvestSettings
// member. Most rows use Field, naming one member. The types row uses Access with a getter and a
// setter of its own, because one piece of text stands for two members, types and customTypes. The
// number and choice rows take their limits and choices from their declarations through Number and
// Choices, and the flags come from Flag with their declarations.
std::vector<Option> FetchOptions() {
    // The types default is the text mode-default, not a TypeChoice, because by the help line the
    // default in effect differs between the keyword scan (classic) and --page or --render (media).
    return {
        Row(K::Types, setting::kTypes.key, "types", kBothCommands)
            .Value("TYPES")
            .Default(QStringLiteral("mode-default"))
            .Access(
                [](const HarvestSettings& s) {
                    // Custom is written back as its extension list, joined with commas and
                    // lower-cased but otherwise as stored, so customTypes {"JPG", ".png"} gives
                    // "jpg,.png". Any other choice is written as the schema's own text for it,
                    // which the setter below reads back through FromText.
                    return OptionValue(s.types == TypeChoice::Custom
                                           ? s.customTypes.join(u',').toLower()
                                           : setting::kTypes.ToText(s.types));
                },
                [](HarvestSettings& s, const OptionValue& v) {
                    // The getter above yields a QString and the setter reads that same
                    // alternative. A value holding another alternative would make std::get throw
                    // std::bad_variant_access.
                    const QString& text = std::get<QString>(v);
                    // The schema's own names are tried first, so text that FromText recognises
                    // sets the choice without going through the list parser.
                    const std::optional<TypeChoice> named = setting::kTypes.FromText(text);
                    // A name that FromText maps to Custom is not taken here, because that choice
                    // means nothing without an extension list. Its text goes on to ParseTypeChoice
                    // like any list.
                    if (named && *named != TypeChoice::Custom) {
                        s.types = *named;
                        // Clearing the list leaves no extensions over from an earlier Custom
                        // value, so the stored pair matches the named choice.
                        s.customTypes.clear();
                        // Returning here keeps ParseTypeChoice from running on a name and setting
                        // both members a second time.
                        return;
                    }
                    // Any other text, such as jpg,png,pdf, goes to ParseTypeChoice. Both members
                    // take its result together, replacing whatever they held, and the choice it
                    // returns is stored as it comes.
                    const ParsedTypes parsed = ParseTypeChoice(text);
                    s.types = parsed.choice;
                    s.customTypes = parsed.customTypes;
                })
            .Help("classic (the default of the keyword scan), media (the default of --page and "
                  "--render) or a list of extensions such as jpg,png,pdf")
            .Done(),
        Row(K::Number, setting::kParallelTransfers.key, "jobs", kHarvestCommand)
            .Short('j')
            .Value("N")
            .Number(setting::kParallelTransfers)
            .Field([](auto& s) -> auto& { return s.parallelTransfers; })
            .Window(T::Fetch, "parallelBox",
                    QT_TRANSLATE_NOOP("SettingsDialog", "同時に取得するファイル数"))
            .Hint("", QT_TRANSLATE_NOOP("SettingsDialog",
                                        "１つのサーバーへの，また全体での接続の数です（HTTP/1.1 "
                                        "では１接続に１ファイル）"))
            .Help("open up to N connections, to one host and in all: over HTTP/1.1, N files at "
                  "once")
            .Done(),
        Row(K::Number, setting::kStreamsPerConnection.key, "streams", kHarvestCommand)
            .Value("M")
            .Number(setting::kStreamsPerConnection)
            .Field([](auto& s) -> auto& { return s.streamsPerConnection; })
            .Window(T::Fetch, "streamsBox",
                    QT_TRANSLATE_NOOP("SettingsDialog", "１つの接続で同時に取得する数（HTTP/2）"))
            .Hint("",
                  QT_TRANSLATE_NOOP(
                      "SettingsDialog",
                      "HTTP/2 "
                      "のサーバーで１つの接続に同時に流すファイルの数です（サーバーの上限まで）"))
            .Help("over HTTP/2, fetch up to M files at once on each connection (fewer when the "
                  "server allows fewer)")
            .Done(),
        Row(K::Number, setting::kRetries.key, "retries", kHarvestCommand)
            .Value("N")
            .Number(setting::kRetries)
            .Field([](auto& s) -> auto& { return s.retries; })
            .Window(T::Fetch, "retriesBox",
                    QT_TRANSLATE_NOOP("SettingsDialog", "失敗したときの再試行の回数"))
            .Help("try a file up to N more times after a transient failure")
            .Done(),
        Row(K::Choice, setting::kExistingFiles.key, "existing", kHarvestCommand)
            .Value("WHAT")
            .Choices(setting::kExistingFiles)
            .Field([](auto& s) -> auto& { return s.existingFiles; })
            .Help("a file already in DIR: replace it, skip its reference, or keep both (the new "
                  "one as \"name (2).ext\")")
            .Done(),
        Flag(
            setting::kContinuePartials, "continue", kHarvestCommand,
            [](auto& s) -> auto& { return s.continuePartials; })
            .Window(
                T::Fetch, "continueBox",
                QT_TRANSLATE_NOOP("SettingsDialog",
                                  "中断した大きなファイル（1 MiB 以上）は次回に続きから取得する"))
            .Help("keep an interrupted file of 1 MiB or more for the next run to continue")
            .Done(),
        Flag(
            setting::kServerTimes, "server-times", kHarvestCommand,
            [](auto& s) -> auto& { return s.serverTimes; })
            .Window(
                T::Fetch, "serverTimesBox",
                QT_TRANSLATE_NOOP("SettingsDialog", "ファイルの更新日時をサーバーが示す日時にする"))
            .Help("give a stored file the server's Last-Modified as its time")
            .Done(),
        Flag(
            setting::kContentDisposition, "content-disposition", kHarvestCommand,
            [](auto& s) -> auto& { return s.contentDisposition; })
            .Window(T::Fetch, "contentDispositionBox",
                    QT_TRANSLATE_NOOP(
                        "SettingsDialog",
                        "サーバーが示すファイル名で保存する（ページ全体から取得するとき）"))
            .Help("with --page, name a file as the server does (Content-Disposition)")
            .Done(),
        Flag(
            setting::kLargestOnly, "largest-only", kBothCommands,
            [](auto& s) -> auto& { return s.largestOnly; })
            .Window(T::Fetch, "largestOnlyBox",
                    QT_TRANSLATE_NOOP("SettingsDialog",
                                      "同じ画像の大きさ違いは一番大きいものだけを取得する"))
            .Help("of the versions of one picture the page ties together, take only the largest")
            .Done(),
    };
}

// Options for picking one variant of a stream, for how long a live one is recorded, and for the
// checks each file meets as it arrives, which fill checks in HarvestSettings. The check rows pass
// an empty settings key even where a declaration supplies their limits or default, and none of
// them has a window row. The size rows convert their declared defaults to qint64. no-duplicates
// makes its declaration in place, with false as its default.
std::vector<Option> StreamAndCheckOptions() {
    // Field lambdas return the member itself by reference, so one accessor serves both reading and
    // writing. A row whose value differs in form from its member, like types above or max-time
    // below, uses Access instead.
    return {
        // The window shows it as a list of its own (the heights it offers).
        Row(K::Text, setting::kStreamQuality.key, "stream-quality", kHarvestCommand)
            .Value("best|worst|HEIGHT")
            .Text(R::StreamQuality, setting::kStreamQuality.maxLength)
            .Default(setting::kStreamQuality.defaultValue.toString())
            .Field([](auto& s) -> auto& { return s.streamQuality; })
            .Window(T::Fetch, "streamQualityBox", "")
            .Help("of a stream (HLS, DASH) with several variants, take the best, the worst, or "
                  "the best at most HEIGHT lines high (720)")
            .Done(),
        Row(K::Number, setting::kLiveTimeSeconds.key, "live-time", kHarvestCommand)
            .Value("SECS")
            .Number(setting::kLiveTimeSeconds)
            .Field([](auto& s) -> auto& { return s.liveTimeSeconds; })
            .Window(T::Fetch, "liveTimeBox",
                    QT_TRANSLATE_NOOP("SettingsDialog", "ライブ配信の録画時間（秒）"))
            .Hint(
                "",
                QT_TRANSLATE_NOOP(
                    "SettingsDialog",
                    "ライブ配信をその時点から，この秒数まで録画します（0：録画せず失敗とします）"))
            .Help("record a live stream from its live edge for up to SECS seconds (0: a live "
                  "stream fails)")
            .Done(),
        Row(K::Size, "", "min-size", kHarvestCommand)
            .Value("SIZE")
            .Default(qint64(setting::kMinSize.defaultValue))
            .Field([](auto& s) -> auto& { return s.checks.minBytes; })
            .Help("leave out files smaller than SIZE (bytes, or with K, M, G)")
            .Done(),
        Row(K::Size, "", "max-size", kHarvestCommand)
            .Value("SIZE")
            .Default(qint64(setting::kMaxSize.defaultValue))
            .Field([](auto& s) -> auto& { return s.checks.maxBytes; })
            .Help("leave out files larger than SIZE, told by Content-Length when the server sends "
                  "it")
            .Done(),
        Row(K::Number, "", "min-width", kHarvestCommand)
            .Value("PX")
            .Number(setting::kMinWidth)
            .Field([](auto& s) -> auto& { return s.checks.minWidth; })
            .Help("leave out pictures narrower than PX, told by the picture's header")
            .Done(),
        Row(K::Number, "", "min-height", kHarvestCommand)
            .Value("PX")
            .Number(setting::kMinHeight)
            .Field([](auto& s) -> auto& { return s.checks.minHeight; })
            .Help("leave out pictures lower than PX")
            .Done(),
        Flag(
            BoolSetting{"", false}, "no-duplicates", kHarvestCommand,
            [](auto& s) -> auto& { return s.checks.noDuplicates; })
            .Help("leave out a file whose bytes equal those of one stored before in this run")
            .Done(),
    };
}

// Options for the connections and requests themselves, mostly filling transfer in HarvestSettings.
// The two timeouts reach their members through SecondsField rather than Field, and max-time
// through Access. The file options differ by rule: cookies and ca-file take ReadableFile,
// save-cookies takes OutputFile, and cookies-from-browser takes the Browser rule. header is a
// Lines row that may repeat up to the declaration's maxCount, each line checked as HeaderLine.
std::vector<Option> ConnectionOptions() {
    // The page-size row keeps the declaration's limits as they are but turns the default from MiB
    // into bytes by shifting left by 20, so a default of 64 becomes 67108864, which is what
    // maxPageBytes receives.
    return {
        SecondsField(
            Row(K::Number, setting::kConnectTimeoutSeconds.key, "connect-timeout", kHarvestCommand)
                .Value("SECS")
                .Number(setting::kConnectTimeoutSeconds),
            [](auto& s) -> auto& { return s.transfer.connectTimeout; })
            .Window(T::Connection, "connectTimeoutBox",
                    QT_TRANSLATE_NOOP("SettingsDialog", "接続を待つ時間"))
            .Help("give up connecting after SECS seconds")
            .Done(),
        SecondsField(
            Row(K::Number, setting::kStallTimeoutSeconds.key, "stall-timeout", kHarvestCommand)
                .Value("SECS")
                .Number(setting::kStallTimeoutSeconds),
            [](auto& s) -> auto& { return s.transfer.stallTimeout; })
            .Window(T::Connection, "stallTimeoutBox",
                    QT_TRANSLATE_NOOP("SettingsDialog", "受信が止まってから待つ時間"))
            .Help("fail a transfer when no byte has come for SECS seconds")
            .Done(),
        Row(K::PageSize, setting::kMaxPageMiB.key, "max-page-size", kHarvestCommand)
            .Value("SIZE")
            .Limits(setting::kMaxPageMiB.minimum, setting::kMaxPageMiB.maximum)
            .Default(qint64(setting::kMaxPageMiB.defaultValue) << 20)
            .Field([](auto& s) -> auto& { return s.transfer.maxPageBytes; })
            .Window(T::Connection, "pageSizeBox",
                    QT_TRANSLATE_NOOP("SettingsDialog", "ページの大きさの上限"))
            .Help("fail when the page is larger than SIZE once decompressed")
            .Done(),
        Row(K::Number, "", "max-time", kHarvestCommand)
            .Value("SECS")
            .Number(setting::kMaxTransferSeconds)
            .Access(
                [](const HarvestSettings& s) {
                    // count() divided by 1000 reads the stored duration as milliseconds, so 90000
                    // gives 90. A part second is cut off, so 1500 gives 1.
                    return OptionValue(qint64(s.transfer.maxTransferTime.count() / 1000));
                },
                [](HarvestSettings& s, const OptionValue& v) {
                    // The option's seconds become a std::chrono::seconds assigned to
                    // maxTransferTime, so 90 comes back as 90 through the getter. 0 stays 0, which
                    // the help calls no limit.
                    s.transfer.maxTransferTime = std::chrono::seconds(std::get<qint64>(v));
                })
            .Help("fail any single transfer that takes longer (0: no limit)")
            .Done(),
        Flag(
            setting::kSendReferer, "referer", kHarvestCommand,
            [](auto& s) -> auto& { return s.sendReferer; })
            .Window(T::Connection, "refererBox",
                    QT_TRANSLATE_NOOP("SettingsDialog", "ページのアドレスをRefererとして送る"))
            .Help("send the page's address as Referer")
            .Done(),
        Row(K::Text, setting::kUserAgent.key, "user-agent", kHarvestCommand)
            .Value("TEXT")
            .Text(R::OneLine, setting::kUserAgent.maxLength)
            .Field([](auto& s) -> auto& { return s.transfer.userAgent; })
            .Window(T::Connection, "userAgentEdit", "User-Agent")
            .Hint(QT_TRANSLATE_NOOP("SettingsDialog", "空欄：ZAMURO/バージョン"))
            .Help("send TEXT as User-Agent (default: ZAMURO/VERSION)")
            .Done(),
        Row(K::Lines, setting::kHeaders.key, "header", kHarvestCommand)
            .Value("\"Name: value\"")
            .Text(R::HeaderLine, setting::kMaxStoredText)
            .Count(setting::kHeaders.maxCount)
            .Field([](auto& s) -> auto& { return s.transfer.headers; })
            .Window(T::Connection, "headersEdit", "")
            .Help("send this header too, with the page and every file; may be given more than "
                  "once")
            .Done(),
        Row(K::Text, setting::kCookiesFile.key, "cookies", kHarvestCommand)
            .Value("FILE")
            .Text(R::ReadableFile, setting::kCookiesFile.maxLength)
            .Field([](auto& s) -> auto& { return s.transfer.cookiesFile; })
            .Window(T::Connection, "cookiesFileEdit", "")
            .Help("send the cookies of the Netscape cookies file FILE to their hosts and paths; "
                  "FILE is only read")
            .Done(),
        Row(K::Text, "", "save-cookies", kHarvestCommand)
            .Value("FILE")
            .Text(R::OutputFile, setting::kSaveCookiesFile.maxLength)
            .Field([](auto& s) -> auto& { return s.transfer.saveCookiesFile; })
            .Help("write the run's cookies to FILE at the end, readable by its owner only")
            .Done(),
        Row(K::Text, setting::kCookiesFromBrowser.key, "cookies-from-browser", kHarvestCommand)
            .Value("BROWSER[:PROFILE]")
            .Text(R::Browser, setting::kCookiesFromBrowser.maxLength)
            .Field([](auto& s) -> auto& { return s.transfer.cookiesFromBrowser; })
            .Window(T::Connection, "browserCookiesBox", "")
            .Help("send the cookies of the user's browser (firefox, chromium or chrome; PROFILE "
                  "a profile folder, else the default one) to the hosts the run asks; the "
                  "browser's files are only read, through a private copy; --cookies wins for the "
                  "same cookie")
            .Done(),
        Row(K::Seconds, setting::kWaitMilliseconds.key, "wait", kHarvestCommand)
            .Value("SECONDS")
            .Number(setting::kWaitMilliseconds)
            .Field([](auto& s) -> auto& { return s.transfer.wait; })
            .Window(T::Connection, "waitBox",
                    QT_TRANSLATE_NOOP("SettingsDialog", "同じサーバーへの要求の間隔"))
            .Help("pause SECONDS (such as 0.5) between two requests to the same host")
            .Done(),
        Flag(
            setting::kRandomWait, "random-wait", kHarvestCommand,
            [](auto& s) -> auto& { return s.transfer.randomWait; })
            .Window(T::Connection, "randomWaitBox",
                    QT_TRANSLATE_NOOP("SettingsDialog", "間隔を 0.5 倍から 1.5 倍の間で変える"))
            .Help("vary each pause between 0.5 and 1.5 times --wait")
            .Done(),
        Row(K::Size, setting::kLimitRate.key, "limit-rate", kHarvestCommand)
            .Value("RATE")
            .Default(qint64(setting::kLimitRate.defaultValue))
            .Field([](auto& s) -> auto& { return s.transfer.limitRate; })
            .Window(T::Connection, "limitRateEdit", "")
            .Help("download at most RATE bytes a second in all (200K, 2M; 0: no limit)")
            .Done(),
        Row(K::Text, "", "ca-file", kHarvestCommand)
            .Value("FILE")
            .Text(R::ReadableFile, setting::kMaxStoredText)
            .Field([](auto& s) -> auto& { return s.transfer.caFile; })
            .Help("trust the certificates in the PEM file FILE instead of the system's")
            .Done(),
    };
}

// Options for how the page is read and which further pages are read with it. The mode row has no
// command name and kNoCommand. The render rows go to both commands, and the follow and next-page
// rows to kHarvestCommand only. render-time has a settings key and a command name but no window
// row.
std::vector<Option> ReadingOptions() {
    // follow-pattern takes the Pattern rule, the same rule the accept-regex and reject-regex rows
    // use, and its placeholder hint reads an empty field as every page.
    return {
        // The window shows it as a check box of its own.
        Row(K::Choice, setting::kMode.key, "", kNoCommand)
            .Choices(setting::kMode)
            .Field([](auto& s) -> auto& { return s.mode; })
            .Done(),
        // Chromium's sandbox goes only when the user says so.
        Flag(
            setting::kRenderNoSandbox, "render-no-sandbox", kBothCommands,
            [](auto& s) -> auto& { return s.renderNoSandbox; })
            .Window(T::Fetch, "renderNoSandboxBox",
                    QT_TRANSLATE_NOOP("SettingsDialog",
                                      "サンドボックスなしでスクリプトを実行する（root のとき）"))
            .Help("with --render, run the page's scripts without Chromium's sandbox, which does "
                  "not start as root")
            .Done(),
        Row(K::Number, setting::kRenderTimeSeconds.key, "render-time", kBothCommands)
            .Value("SECS")
            .Number(setting::kRenderTimeSeconds)
            .Field([](auto& s) -> auto& { return s.renderTimeSeconds; })
            .Help("with --render, at most SECS for loading, scrolling and the report")
            .Done(),
        Flag(
            setting::kFollow, "follow", kHarvestCommand, [](auto& s) -> auto& { return s.follow; })
            .Window(T::Reading, "followBox",
                    QT_TRANSLATE_NOOP("SettingsDialog", "リンク先のページも読む"))
            .Hint("", QT_TRANSLATE_NOOP(
                          "SettingsDialog",
                          "ページがリンクしているページも読み，そこにあるファイルも取得します"))
            .Help("also read each page the page links to on its site, and take its files too")
            .Done(),
        Flag(
            setting::kFollowOtherSites, "follow-other-sites", kHarvestCommand,
            [](auto& s) -> auto& { return s.followOtherSites; })
            .Window(T::Reading, "followOtherSitesBox",
                    QT_TRANSLATE_NOOP("SettingsDialog", "ほかのサイトのページも読む"))
            .Help("with --follow, follow links to other sites as well")
            .Done(),
        Row(K::Text, setting::kFollowPattern.key, "follow-pattern", kHarvestCommand)
            .Value("RE")
            .Text(R::Pattern, setting::kFollowPattern.maxLength)
            .Field([](auto& s) -> auto& { return s.followPattern; })
            .Window(T::Reading, "followPatternEdit",
                    QT_TRANSLATE_NOOP("SettingsDialog", "読むページのアドレスの条件（正規表現）"))
            .Hint(QT_TRANSLATE_NOOP("SettingsDialog", "空欄：すべて（例：/photo/）"),
                  QT_TRANSLATE_NOOP("SettingsDialog",
                                    "アドレスのどこかがこの正規表現に合うページだけを読みます"))
            .Help("with --follow, follow only links whose address RE matches")
            .Done(),
        Row(K::Number, setting::kMaxPages.key, "max-pages", kHarvestCommand)
            .Value("N")
            .Number(setting::kMaxPages)
            .Field([](auto& s) -> auto& { return s.maxPages; })
            .Window(T::Reading, "maxPagesBox",
                    QT_TRANSLATE_NOOP("SettingsDialog", "読むページの数の上限"))
            .Help("read at most N pages in all")
            .Done(),
        Row(K::Number, setting::kNextPages.key, "next-pages", kHarvestCommand)
            .Value("N")
            .Number(setting::kNextPages)
            .Field([](auto& s) -> auto& { return s.nextPages; })
            .Window(T::Reading, "nextPagesBox",
                    QT_TRANSLATE_NOOP("SettingsDialog", "次のページをたどる数（rel=\"next\"）"))
            .Hint("", QT_TRANSLATE_NOOP(
                          "SettingsDialog",
                          "ページが rel=\"next\" "
                          "で示す次のページを，この数だけたどって取得します（0：たどらない）"))
            .Help("also read up to N pages along rel=\"next\"")
            .Done(),
        Flag(
            setting::kIgnoreRobots, "ignore-robots", kHarvestCommand,
            [](auto& s) -> auto& { return s.ignoreRobots; })
            .Window(T::Reading, "ignoreRobotsBox",
                    QT_TRANSLATE_NOOP("SettingsDialog", "たどったページでも robots.txt に従わない"))
            .Help("read linked and next pages even where their site's robots.txt says not to")
            .Done(),
    };
}

// Options for where files go and whether stored addresses are remembered. The archive is split
// into two rows. archiveBox has no command name and kNoCommand and sets only useArchive. --archive
// has no settings key and sets archiveFile directly, so on the command line the user names the
// file itself.
std::vector<Option> StoringOptions() {
    // --archive takes the OutputFile rule, like failures and save-cookies, since by its help the
    // run adds to it. cookies and ca-file, which are only read, take ReadableFile.
    return {
        Flag(
            setting::kUseArchive, "", kNoCommand, [](auto& s) -> auto& { return s.useArchive; })
            .Window(T::Storing, "archiveBox",
                    QT_TRANSLATE_NOOP("SettingsDialog", "取得済みのファイルを記録して次回は省く"))
            .Hint("", QT_TRANSLATE_NOOP(
                          "SettingsDialog",
                          "取得したファイルのアドレスを記録し，次からはそのアドレスを取得しません"))
            .Done(),
        Row(K::Text, "", "archive", kHarvestCommand)
            .Value("FILE")
            .Text(R::OutputFile, setting::kMaxStoredText)
            .Field([](auto& s) -> auto& { return s.archiveFile; })
            .Help("leave out every address listed in FILE and add each one stored to it")
            .Done(),
        Row(K::Text, setting::kFolderTemplate.key, "dir-template", kHarvestCommand)
            .Value("TEXT")
            .Text(R::FolderTemplate, setting::kFolderTemplate.maxLength)
            .Field([](auto& s) -> auto& { return s.folderTemplate; })
            .Window(T::Storing, "folderTemplateEdit",
                    QT_TRANSLATE_NOOP("SettingsDialog", "保存先のサブフォルダ"))
            .Hint(QT_TRANSLATE_NOOP("SettingsDialog", "空欄：分けない（例：{host}/{page}）"))
            .Help("store into a subfolder of DIR named by TEXT: {host}, {page} (the title), {date} "
                  "and \"/\" between folders ({host}/{page})")
            .Done(),
    };
}

}  // namespace zamuro::rows
