/*
 * Calls ParseHarvestOptions directly, without running the program, and checks how a harvest
 * command line becomes either HarvestOptions or an error message that starts with "harvest: ".
 * Parse hands the parser a loader that returns StoredSettings, and that loader's values count only
 * when --use-settings is given; otherwise the HarvestSettings defaults apply. Each accepted case
 * carries a check that runs on the parsed options once the error is known to be empty. Each
 * refused case checks the message's prefix and one expected part of it. Help is tested on its own,
 * because it wins over every other argument.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <string>

#include "harvest_options.h"

namespace zamuro::cli {
namespace {

// Stored settings that differ from the defaults in every field a case reads.
HarvestSettings StoredSettings() {
    // Each field here differs from its default in HarvestSettings, so a case can tell where a
    // value came from: a stored retries of 7, a given --retries 1, or the default.
    HarvestSettings stored;
    stored.mode = ReadingMode::WholePage;
    stored.parallelTransfers = 3;
    stored.retries = 7;
    stored.existingFiles = ExistingFiles::Skip;
    stored.sendReferer = false;
    // 5 << 20 is 5242880 bytes (5 MiB), which the stored-settings case expects to survive
    // unchanged.
    stored.transfer.maxPageBytes = qint64(5) << 20;
    stored.follow = true;
    // follow and ignoreRobots are stored as true so that --no-follow and --no-ignore-robots can be
    // seen overriding a stored choice.
    stored.ignoreRobots = true;
    // 2 << 20 is 2097152; the opposites case expects --limit-rate=0 to clear it.
    stored.transfer.limitRate = 2 << 20;
    return stored;
}

// The parser receives a loader rather than settings, and Parse passes it in every case; the
// stored_settings_not_read_unasked case shows that the stored values still do not apply without
// --use-settings.
ParsedHarvestOptions Parse(const QStringList& args) {
    return ParseHarvestOptions(args, [] { return StoredSettings(); });
}

// check reads the parsed options; name labels the instantiated test.
struct AcceptedCase {
    const char* name;
    QStringList args;
    std::function<void(const HarvestOptions&)> check;
};

void PrintTo(const AcceptedCase& c, std::ostream* os) {
    *os << c.name;
}

class HarvestOptionsAccepted : public ::testing::TestWithParam<AcceptedCase> {};

TEST_P(HarvestOptionsAccepted, GiveTheSettings) {
    const ParsedHarvestOptions parsed = Parse(GetParam().args);
    // ASSERT, not EXPECT, so a refused line ends the case before check reads options that were
    // never filled in.
    ASSERT_TRUE(parsed.error.isEmpty()) << parsed.error.toStdString();
    GetParam().check(parsed.options);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HarvestOptionsAccepted,
    ::testing::Values(
        AcceptedCase{"stream_options",
                     {"--stream-quality", "720", "--live-time", "90", "http://a/"},
                     [](const HarvestOptions& o) {
                         // The stream quality is kept as the text given ("720"), not turned into a
                         // number.
                         EXPECT_EQ(o.settings.streamQuality, "720");
                         EXPECT_EQ(o.settings.liveTimeSeconds, 90);
                     }},
        AcceptedCase{"defaults",
                     {"http://a/"},
                     [](const HarvestOptions& o) {
                         // A default-built HarvestSettings supplies the expected
                         // parallelTransfers, so this case does not fix that number.
                         const HarvestSettings defaults;
                         EXPECT_EQ(o.addresses, QStringList{"http://a/"});
                         // With no --keyword the keyword is EMBED and the mode is Keyword, as with
                         // scan.
                         EXPECT_EQ(o.keyword, "EMBED");
                         EXPECT_EQ(o.settings.mode, ReadingMode::Keyword);
                         EXPECT_EQ(o.settings.parallelTransfers, defaults.parallelTransfers);
                         EXPECT_EQ(o.settings.existingFiles, ExistingFiles::Replace);
                         EXPECT_TRUE(o.settings.sendReferer);
                         EXPECT_FALSE(o.dryRun || o.quiet || o.fromInputFile);
                         EXPECT_TRUE(o.failuresFile.isEmpty());
                         // The folder defaults to the working directory, written with native
                         // separators.
                         EXPECT_EQ(o.folder, QDir::toNativeSeparators(QDir::currentPath()));
                     }},
        AcceptedCase{"keyword_and_flags",
                     {"--keyword=src", "--dry-run", "-q", "--no-referer", "http://a/"},
                     [](const HarvestOptions& o) {
                         EXPECT_EQ(o.keyword, "src");
                         EXPECT_EQ(o.settings.mode, ReadingMode::Keyword);
                         EXPECT_TRUE(o.dryRun);
                         EXPECT_TRUE(o.quiet);
                         EXPECT_FALSE(o.settings.sendReferer);
                     }},
        AcceptedCase{"empty_keyword_is_a_keyword",
                     {"--keyword", "", "http://a/"},
                     [](const HarvestOptions& o) {
                         // An empty --keyword is still a keyword: the mode stays Keyword and does
                         // not turn into whole-page reading.
                         EXPECT_TRUE(o.keyword.isEmpty());
                         EXPECT_EQ(o.settings.mode, ReadingMode::Keyword);
                     }},
        AcceptedCase{"whole_page_media_types",
                     {"--page", "--types", "jpg,.PNG", "http://a/"},
                     [](const HarvestOptions& o) {
                         EXPECT_EQ(o.settings.mode, ReadingMode::WholePage);
                         EXPECT_EQ(o.settings.types, TypeChoice::Custom);
                         // Type entries are upper-cased and lose a leading dot: jpg becomes JPG
                         // and .PNG becomes PNG; giving them makes the choice Custom.
                         EXPECT_EQ(o.settings.customTypes, (QStringList{"JPG", "PNG"}));
                     }},
        AcceptedCase{"existing_keep_is_keep_both",
                     {"--existing", "keep", "http://a/"},
                     [](const HarvestOptions& o) {
                         // "keep" is accepted as a short spelling of keep-both.
                         EXPECT_EQ(o.settings.existingFiles, ExistingFiles::KeepBoth);
                     }},
        AcceptedCase{"existing_as_the_settings_file_says",
                     {"--existing=keep-both", "http://a/"},
                     [](const HarvestOptions& o) {
                         // keep-both, as the settings file spells it, gives the same value as
                         // keep.
                         EXPECT_EQ(o.settings.existingFiles, ExistingFiles::KeepBoth);
                     }},
        AcceptedCase{"numbers_at_their_limits",
                     {"-j", "32", "--retries=0", "--max-time", "86400", "--max-page-size", "2K",
                      "http://a/"},
                     [](const HarvestOptions& o) {
                         // Every bound given here is accepted: 32 jobs is the largest allowed, 0
                         // retries the smallest, 86400 seconds is exactly 24 hours, and 2K is 2048
                         // bytes.
                         EXPECT_EQ(o.settings.parallelTransfers, 32);
                         EXPECT_EQ(o.settings.retries, 0);
                         EXPECT_EQ(o.settings.transfer.maxTransferTime, std::chrono::hours(24));
                         EXPECT_EQ(o.settings.transfer.maxPageBytes, 2048);
                     }},
        AcceptedCase{"sizes_and_duplicates",
                     {"--min-size", "2K", "--max-size=5M", "--no-duplicates", "http://a/"},
                     [](const HarvestOptions& o) {
                         // Sizes count in units of 1024: 2K is 2048 and 5M is 5 << 20, which is
                         // 5242880.
                         EXPECT_EQ(o.settings.checks.minBytes, 2048);
                         EXPECT_EQ(o.settings.checks.maxBytes, qint64(5) << 20);
                         EXPECT_TRUE(o.settings.checks.noDuplicates);
                     }},
        AcceptedCase{"no_checks_unasked",
                     {"http://a/"},
                     [](const HarvestOptions& o) { EXPECT_TRUE(o.settings.checks.isEmpty()); }},
        AcceptedCase{
            "connections_streams_and_transfer_choices",
            {"-j", "2", "--streams", "256", "--no-continue", "--no-server-times", "--user-agent",
             "Probe/1", "--header", "X-One: 1", "--header=X-Two:two", "http://a/"},
            [](const HarvestOptions& o) {
                // -j 2 sets the parallel transfers, and --streams sets the streams per connection;
                // 256 is the top of its 1 to 256 range.
                EXPECT_EQ(o.settings.parallelTransfers, 2);
                EXPECT_EQ(o.settings.streamsPerConnection, 256);
                EXPECT_FALSE(o.settings.continuePartials);
                EXPECT_FALSE(o.settings.serverTimes);
                EXPECT_EQ(o.settings.transfer.userAgent, QStringLiteral("Probe/1"));
                // Both forms of --header are kept in the order given and as written, so no space
                // is needed after the colon.
                EXPECT_EQ(o.settings.transfer.headers, (QStringList{"X-One: 1", "X-Two:two"}));
            }},
        AcceptedCase{"cookies_and_politeness",
                     {"--save-cookies", "out.txt", "--wait", "0.5", "--random-wait", "--limit-rate",
                      "200K", "--no-content-disposition", "http://a/"},
                     [](const HarvestOptions& o) {
                         // The cookie file to save is made absolute against the working directory.
                         EXPECT_EQ(o.settings.transfer.saveCookiesFile,
                                   QDir::current().absoluteFilePath("out.txt"));
                         // --wait 0.5 means 500 ms, and 200K for --limit-rate means 204800.
                         EXPECT_EQ(o.settings.transfer.wait, std::chrono::milliseconds(500));
                         EXPECT_TRUE(o.settings.transfer.randomWait);
                         EXPECT_EQ(o.settings.transfer.limitRate, 200 * 1024);
                         EXPECT_FALSE(o.settings.contentDisposition);
                     }},
        AcceptedCase{"transfer_choices_default_on",
                     {"http://a/"},
                     [](const HarvestOptions& o) {
                         // When nothing is given there are 100 streams per connection, and
                         // continuing partial files, server times and content-disposition are all
                         // on.
                         EXPECT_EQ(o.settings.streamsPerConnection, 100);
                         EXPECT_TRUE(o.settings.continuePartials);
                         EXPECT_TRUE(o.settings.serverTimes);
                         EXPECT_TRUE(o.settings.transfer.userAgent.isEmpty());
                         EXPECT_TRUE(o.settings.transfer.headers.isEmpty());
                         EXPECT_TRUE(o.settings.transfer.cookiesFile.isEmpty());
                         EXPECT_EQ(o.settings.transfer.wait.count(), 0);
                         EXPECT_FALSE(o.settings.transfer.randomWait);
                         EXPECT_EQ(o.settings.transfer.limitRate, 0);
                         EXPECT_TRUE(o.settings.contentDisposition);
                     }},
        AcceptedCase{"stored_settings_under_given_options",
                     {"--use-settings", "--retries", "1", "http://a/"},
                     [](const HarvestOptions& o) {
                         // The given --retries 1 beats the stored 7, while every stored value not
                         // named on the line stays in force.
                         EXPECT_EQ(o.settings.retries, 1);
                         EXPECT_EQ(o.settings.parallelTransfers, 3);
                         EXPECT_EQ(o.settings.existingFiles, ExistingFiles::Skip);
                         EXPECT_FALSE(o.settings.sendReferer);
                         EXPECT_EQ(o.settings.transfer.maxPageBytes, qint64(5) << 20);
                     }},
        AcceptedCase{
            "keyword_overrides_stored_whole_page",
            {"--use-settings", "--keyword", "SRC", "http://a/"},
            [](const HarvestOptions& o) { EXPECT_EQ(o.settings.mode, ReadingMode::Keyword); }},
        AcceptedCase{"stored_settings_not_read_unasked",
                     {"http://a/"},
                     [](const HarvestOptions& o) {
                         // Without --use-settings the defaults apply, even though Parse passes the
                         // loader here too.
                         EXPECT_EQ(o.settings.retries, HarvestSettings().retries);
                         EXPECT_EQ(o.settings.mode, ReadingMode::Keyword);
                     }},
        AcceptedCase{"render_reads_the_whole_rendered_page",
                     {"--render", "--render-time", "12", "http://a/"},
                     [](const HarvestOptions& o) {
                         EXPECT_TRUE(o.settings.render);
                         EXPECT_EQ(o.settings.renderTimeSeconds, 12);
                         // --render switches to whole-page reading by itself, without --page.
                         EXPECT_EQ(o.settings.mode, ReadingMode::WholePage);
                     }},
        AcceptedCase{"render_time_default",
                     {"--render", "http://a/"},
                     [](const HarvestOptions& o) {
                         EXPECT_TRUE(o.settings.render);
                         // The render time defaults to 30 seconds.
                         EXPECT_EQ(o.settings.renderTimeSeconds, 30);
                         EXPECT_FALSE(o.settings.renderNoSandbox);  // only when asked
                     }},
        AcceptedCase{"render_without_sandbox_as_a_dry_run",
                     {"--render", "--render-no-sandbox", "--dry-run", "http://a/"},
                     [](const HarvestOptions& o) {
                         // --render-no-sandbox is accepted together with --dry-run.
                         EXPECT_TRUE(o.settings.renderNoSandbox);
                         EXPECT_TRUE(o.dryRun);
                     }},
        AcceptedCase{"follow_links_and_next_pages",
                     {"--follow", "--follow-other-sites", "--follow-pattern", "/photo/[0-9]+$",
                      "--max-pages", "7", "--next-pages=3", "--ignore-robots", "http://a/"},
                     [](const HarvestOptions& o) {
                         // Each follow option is kept as given; the pattern is stored as text.
                         EXPECT_TRUE(o.settings.follow);
                         EXPECT_TRUE(o.settings.followOtherSites);
                         EXPECT_EQ(o.settings.followPattern, QStringLiteral("/photo/[0-9]+$"));
                         EXPECT_EQ(o.settings.maxPages, 7);
                         EXPECT_EQ(o.settings.nextPages, 3);
                         EXPECT_TRUE(o.settings.ignoreRobots);
                     }},
        AcceptedCase{"one_page_unasked",
                     {"http://a/"},
                     [](const HarvestOptions& o) {
                         EXPECT_FALSE(o.settings.follow);
                         EXPECT_EQ(o.settings.nextPages, 0);
                         // max pages defaults to 50 even while following is off.
                         EXPECT_EQ(o.settings.maxPages, 50);
                         EXPECT_FALSE(o.settings.ignoreRobots);
                     }},
        AcceptedCase{"opposites_turn_stored_choices_around",
                     {"--use-settings", "--no-follow", "--no-ignore-robots", "--limit-rate=0",
                      "--referer", "http://a/"},
                     [](const HarvestOptions& o) {
                         // Each opposite option clears a choice that came from StoredSettings, and
                         // --referer turns back on the stored sendReferer of false.
                         EXPECT_FALSE(o.settings.follow);
                         EXPECT_FALSE(o.settings.ignoreRobots);
                         EXPECT_EQ(o.settings.transfer.limitRate, 0);
                         EXPECT_TRUE(o.settings.sendReferer);
                     }},
        AcceptedCase{"the_last_of_two_opposites_wins",
                     {"--follow", "--no-follow", "--no-continue", "--continue", "http://a/"},
                     [](const HarvestOptions& o) {
                         // When an option and its opposite both appear, the later one wins,
                         // whichever direction that is.
                         EXPECT_FALSE(o.settings.follow);
                         EXPECT_TRUE(o.settings.continuePartials);
                     }},
        AcceptedCase{"values_after_equals_and_double_dash_ends_options",
                     {"--jobs=4", "-j5", "--", "-page"},
                     [](const HarvestOptions& o) {
                         // -j5 comes after --jobs=4, so it wins with 5. After --, "-page" is an
                         // address and not the --page option, so the mode stays Keyword.
                         EXPECT_EQ(o.settings.parallelTransfers, 5);
                         EXPECT_EQ(o.addresses, QStringList{"-page"});
                         EXPECT_EQ(o.settings.mode, ReadingMode::Keyword);
                     }},
        AcceptedCase{"relative_folder_made_absolute",
                     {"--dir", "out/sub", "--failures", "f.tsv", "http://a/"},
                     [](const HarvestOptions& o) {
                         // A relative --dir is made absolute against the working directory and
                         // written with native separators, while --failures is kept exactly as
                         // given.
                         EXPECT_EQ(o.folder, QDir::toNativeSeparators(
                                                 QDir::current().absoluteFilePath("out/sub")));
                         EXPECT_EQ(o.failuresFile, "f.tsv");
                     }}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusedCase {
    const char* name;
    QStringList args;
    // The test looks for this text anywhere in the error message.
    const char* says;  // a part of the message
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class HarvestOptionsRefused : public ::testing::TestWithParam<RefusedCase> {};

// Help wins over every other check: -h still counts with the out-of-range --jobs 99, and so does
// the unknown --bogus placed before it, with no error in either case.
TEST(HarvestOptionsHelp, IsAskedBeforeAnythingIsChecked) {
    for (const QStringList& args :
         {QStringList{"--help"}, QStringList{"-h", "--jobs", "99"}, QStringList{"--bogus", "-h"}}) {
        const ParsedHarvestOptions parsed = Parse(args);
        EXPECT_TRUE(parsed.helpAsked) << args.join(' ').toStdString();
        EXPECT_TRUE(parsed.error.isEmpty()) << parsed.error.toStdString();
    }
}

TEST_P(HarvestOptionsRefused, SayWhy) {
    const ParsedHarvestOptions parsed = Parse(GetParam().args);
    // Every refusal names the command first.
    EXPECT_TRUE(parsed.error.startsWith("harvest: ")) << parsed.error.toStdString();
    EXPECT_TRUE(parsed.error.contains(QString::fromUtf8(GetParam().says)))
        << parsed.error.toStdString();
}

// The ranges checked are jobs 1 to 32, retries 0 to 10, max-time up to 86400, max-pages 1 to
// 10000, next-pages 0 to 1000, streams 1 to 256, render-time 1 to 3600, wait 0 to 3600 and
// live-time 0 to 86400. The dependencies checked are that a follow pattern and other sites need
// --follow, --random-wait needs --wait, and the render options need --render; --keyword clashes
// with --page and --render, and --follow clashes with --dry-run. A misspelled option gets the
// nearest known spelling suggested.
INSTANTIATE_TEST_SUITE_P(
    Cases, HarvestOptionsRefused,
    ::testing::Values(
        RefusedCase{"no_address", {}, "no address"},
        RefusedCase{"follow_pattern_invalid",
                    {"--follow", "--follow-pattern", "pic([", "http://a/"},
                    "regular expression"},
        RefusedCase{
            "follow_pattern_without_follow", {"--follow-pattern", "pic", "http://a/"}, "--follow"},
        RefusedCase{
            "other_sites_without_follow", {"--follow-other-sites", "http://a/"}, "--follow"},
        RefusedCase{"max_pages_zero", {"--max-pages", "0", "http://a/"}, "1 to 10000"},
        RefusedCase{"next_pages_negative", {"--next-pages=-1", "http://a/"}, "0 to 1000"},
        RefusedCase{"follow_dry_run", {"--follow", "--dry-run", "http://a/"}, "--dry-run"},
        RefusedCase{"two_addresses", {"http://a/", "http://b/"}, "one address"},
        RefusedCase{"unknown_option", {"--fast", "http://a/"}, "--fast"},
        RefusedCase{"page_with_keyword", {"--page", "--keyword=SRC", "http://a/"}, "--keyword"},
        RefusedCase{"too_many_jobs", {"--jobs=33", "http://a/"}, "1 to 32"},
        RefusedCase{"retries_not_a_number", {"--retries", "two", "http://a/"}, "0 to 10"},
        RefusedCase{"max_time_over_a_day", {"--max-time", "86401", "http://a/"}, "86400"},
        RefusedCase{"page_size_zero", {"--max-page-size", "0", "http://a/"}, "'0'"},
        RefusedCase{"existing_unknown",
                    {"--existing", "overwrite", "http://a/"},
                    "replace, skip, keep-both or keep, not 'overwrite'"},
        RefusedCase{"types_pattern", {"--types=*.jpg", "http://a/"}, "*.jpg"},
        RefusedCase{"ca_file_missing",
                    {"--ca-file", "/nonexistent/ca.pem", "http://a/"},
                    "/nonexistent/ca.pem"},
        RefusedCase{"input_and_address", {"-i", "list.txt", "http://a/"}, "not both"},
        RefusedCase{"input_missing", {"-i", "/nonexistent/list.txt"}, "/nonexistent/list.txt"},
        RefusedCase{"failures_empty", {"--failures=", "http://a/"}, "needs a file"},
        RefusedCase{"max_size_not_a_size", {"--max-size", "big", "http://a/"}, "'big'"},
        RefusedCase{"min_over_max",
                    {"--min-size=2M", "--max-size=1M", "http://a/"},
                    "larger than --max-size"},
        RefusedCase{"streams_zero", {"--streams", "0", "http://a/"}, "1 to 256"},
        RefusedCase{"header_without_colon", {"--header", "X-One 1", "http://a/"}, "Name: value"},
        RefusedCase{"header_with_line_break",
                    {"--header", "X-One: 1\r\nX-Two: 2", "http://a/"},
                    "Name: value"},
        RefusedCase{"agent_with_line_break", {"--user-agent", "A\nB", "http://a/"}, "line break"},
        RefusedCase{"render_with_keyword", {"--render", "--keyword=SRC", "http://a/"}, "--keyword"},
        RefusedCase{"render_time_without_render", {"--render-time=5", "http://a/"}, "--render"},
        RefusedCase{"render_time_zero", {"--render", "--render-time=0", "http://a/"}, "1 to 3600"},
        RefusedCase{"render_no_sandbox_without_render",
                    {"--render-no-sandbox", "http://a/"},
                    "--render-no-sandbox is used with --render"},
        RefusedCase{"cookies_missing",
                    {"--cookies", "/nonexistent/cookies.txt", "http://a/"},
                    "--cookies cannot read '/nonexistent/cookies.txt'"},
        RefusedCase{"save_cookies_empty", {"--save-cookies=", "http://a/"}, "needs a file"},
        RefusedCase{"wait_negative", {"--wait=-1", "http://a/"}, "'-1'"},
        RefusedCase{"wait_not_a_number", {"--wait", "soon", "http://a/"}, "'soon'"},
        RefusedCase{"wait_over_an_hour", {"--wait", "3601", "http://a/"}, "0 to 3600"},
        RefusedCase{"random_wait_alone", {"--random-wait", "http://a/"}, "--wait"},
        RefusedCase{"unknown_option_names_the_nearest",
                    {"--jbos", "3", "http://a/"},
                    "unknown option --jbos (did you mean --jobs?)"},
        RefusedCase{"unknown_opposite_names_the_nearest",
                    {"--no-folow", "http://a/"},
                    "(did you mean --no-follow?)"},
        RefusedCase{"template_with_an_unknown_field",
                    {"--dir-template", "{title}", "http://a/"},
                    "--dir-template takes folders"},
        RefusedCase{"limit_rate_unknown_unit", {"--limit-rate", "2X", "http://a/"}, "'2X'"},
        RefusedCase{"stream_quality_unknown",
                    {"--stream-quality", "high", "http://a/"},
                    "best, worst or a height"},
        RefusedCase{"live_time_over_a_day", {"--live-time", "86401", "http://a/"}, "0 to 86400"}),
    [](const auto& info) { return std::string(info.param.name); });

// Lines are trimmed, blank lines and # comments are skipped, and a CRLF ending is accepted, so two
// of the four lines give addresses, kept in file order.
TEST(HarvestOptions, InputFileGivesItsAddressesInOrder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("list.txt");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("  http://a/  \n\n# a comment\nhttp://b/\r\n");
    file.close();
    const ParsedHarvestOptions parsed = Parse({"-i", path});
    ASSERT_TRUE(parsed.error.isEmpty()) << parsed.error.toStdString();
    EXPECT_EQ(parsed.options.addresses, (QStringList{"http://a/", "http://b/"}));
    // fromInputFile records that the addresses came from -i and not from the command line.
    EXPECT_TRUE(parsed.options.fromInputFile);

    // The same file is cut down to comments and blank lines only, which must be refused as holding
    // no address.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("# nothing but comments\n\n");
    file.close();
    EXPECT_TRUE(Parse({"-i", path}).error.contains("holds no address"));
}

}  // namespace
}  // namespace zamuro::cli
