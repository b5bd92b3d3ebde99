/*
 * Runs the zamuro-cli program through RunCli and checks what `scan` prints from standard input or
 * from a file, in keyword mode and in whole-page mode, under the type, accept, reject and base
 * options. Two parameterised suites each push many command lines through a single test body. Every
 * refused line must give exit code 2, an empty standard output and exactly one line on standard
 * error. Every accepted line must give exit code 0, the exact expected output and an empty
 * standard error. The name lambda and PrintTo label each instantiated case by its name field.
 */
#include <gtest/gtest.h>

#include <QStringEncoder>
#include <QTemporaryDir>

#include "run_cli.h"

namespace zamuro {
namespace {

using testing::RunCli;

TEST(CliScan, PrintsLinksFromStandardInputWithDefaultKeyword) {
    // With no --keyword the tag EMBED is used, matched without regard to case: both EMBED tags
    // give a.mid and c/d.wav, and the IMG tag between them is skipped.
    const auto r = RunCli({"scan"}, "<EMBED SRC=a.mid><IMG SRC=b.gif><embed src=\"c/d.wav\">");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, QByteArray("a.mid\nc/d.wav\n"));
    EXPECT_TRUE(r.err.isEmpty());
}

TEST(CliScan, ReadsFileWithKeywordAndPrintsUtf8) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("page.html"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The page is stored in Shift_JIS and declares that charset in a meta tag, so getting UTF-8
    // output shows that scan decoded the bytes by the declared charset and printed the result as
    // UTF-8.
    QStringEncoder sjis("Shift_JIS");
    file.write(sjis.encode(QString::fromUtf8("<meta charset=Shift_JIS><img src=\"画像/猫.JPG\">")));
    file.close();

    // A path argument takes the place of standard input, and the lowercase keyword still finds the
    // page's src value.
    const auto r = RunCli({"scan", "--keyword", "src", path});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, QString::fromUtf8("画像/猫.JPG\n").toUtf8());
}

TEST(CliScan, ForcedEncodingIsUsed) {
    QStringEncoder euc("EUC-JP");
    // This page declares no charset, so only --encoding tells scan that the bytes are EUC-JP; the
    // --keyword=SRC spelling covers the inline form of a value.
    const QByteArray page = euc.encode(QString::fromUtf8("<img src=音.wav>"));
    const auto r = RunCli({"scan", "--keyword=SRC", "--encoding", "EUC-JP"}, page);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, QString::fromUtf8("音.wav\n").toUtf8());
}

// One refused command line; name becomes the test's name.
struct ErrorCase {
    const char* name;
    QStringList args;
};

// Makes gtest show a failing case by its name instead of dumping the struct.
void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.name;
}

class CliErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(CliErrors, OneLineOnStandardErrorAndExit2) {
    const auto r = RunCli(GetParam().args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.out.isEmpty());
    // Exactly one newline: the refusal is a single line, with nothing else printed before or after
    // it.
    EXPECT_EQ(r.err.count('\n'), 1) << r.err.constData();
}

// Each case is a usage error: a missing or unknown command or option, an unreadable file, an
// option left without its value, an empty type or accept list or an empty entry in one, a type
// written as a pattern, a base that is not an http address or is given without --page, --keyword
// together with --page, and a regular expression that does not compile.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliErrors,
    ::testing::Values(ErrorCase{"no_command", {}}, ErrorCase{"unknown_command", {"fly"}},
                      ErrorCase{"missing_file", {"scan", "/nonexistent/page.html"}},
                      ErrorCase{"keyword_without_value", {"scan", "--keyword"}},
                      ErrorCase{"unknown_option", {"scan", "--bogus"}},
                      ErrorCase{"unknown_encoding", {"scan", "--encoding", "nope-42"}},
                      ErrorCase{"empty_types", {"scan", "--types", ""}},
                      ErrorCase{"empty_types_inline", {"scan", "--types="}},
                      ErrorCase{"bad_type", {"scan", "--types", "jpg,*.png"}},
                      ErrorCase{"empty_type_entry", {"scan", "--page", "--types", "jpg,,png"}},
                      ErrorCase{"base_not_http", {"scan", "--page", "--base", "ftp://h/"}},
                      ErrorCase{"base_not_an_address", {"scan", "--page", "--base", "page.html"}},
                      ErrorCase{"base_without_page", {"scan", "--base", "http://h/"}},
                      ErrorCase{"keyword_with_page", {"scan", "--page", "--keyword", "SRC"}},
                      ErrorCase{"accept_empty", {"scan", "--accept="}},
                      ErrorCase{"accept_empty_entry", {"scan", "--accept", "jpg,,png"}},
                      ErrorCase{"reject_regex_invalid", {"scan", "--reject-regex", "("}}),
    [](const auto& info) { return std::string(info.param.name); });

// page is fed to standard input; out is the exact standard output expected.
struct OutputCase {
    const char* name;
    QStringList args;
    const char* page;
    const char* out;
};

void PrintTo(const OutputCase& c, std::ostream* os) {
    *os << c.name;
}

class CliScanOutput : public ::testing::TestWithParam<OutputCase> {};

TEST_P(CliScanOutput, PrintsOneLinePerFile) {
    const auto r = RunCli(GetParam().args, QByteArray(GetParam().page));
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(r.out, QByteArray(GetParam().out));
    EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();
}

// One page holding newer markup: an icon link, srcset, data-src with a protocol-relative address,
// a video with a poster and a source, an entity inside an href, a repeated a.gif and a mailto
// link, which none of the cases print.
constexpr char kModernPage[] =
    "<link rel=icon href=/favicon.ico><img src=\"a.gif\" srcset=\"a2.webp 2x\">"
    "<img data-src=\"//cdn.example/b.JPG?w=1\"><video poster=p.jpg src=\"m.mp4\"></video>"
    "<a href=\"Tom&amp;Jerry.gif\">x</a><img src=a.gif><a href=\"mailto:x@y\">m</a>";

INSTANTIATE_TEST_SUITE_P(
    Cases, CliScanOutput,
    ::testing::Values(
        OutputCase{
            "keyword_scan_unchanged", {"scan", "--keyword", "SRC"}, kModernPage, "a.gif\na.gif\n"},
        OutputCase{"keyword_scan_media_types",
                   {"scan", "--keyword", "SRC", "--types", "media"},
                   kModernPage,
                   "a.gif\na2.webp\nm.mp4\na.gif\n"},
        OutputCase{"keyword_scan_own_list",
                   {"scan", "--keyword=SRC", "--types", ".webp"},
                   kModernPage,
                   "a2.webp\n"},
        OutputCase{"page_with_base",
                   {"scan", "--page", "--base", "http://host/dir/page.html"},
                   kModernPage,
                   "http://host/favicon.ico\nhttp://host/dir/a.gif\nhttp://host/dir/a2.webp\n"
                   "http://cdn.example/b.JPG?w=1\nhttp://host/dir/p.jpg\nhttp://host/dir/m.mp4\n"
                   "http://host/dir/Tom&Jerry.gif\n"},
        OutputCase{"page_without_base",
                   {"scan", "--page"},
                   kModernPage,
                   "/favicon.ico\na.gif\na2.webp\n//cdn.example/b.JPG?w=1\np.jpg\nm.mp4\n"
                   "Tom&Jerry.gif\n"},
        OutputCase{"page_classic_types",
                   {"scan", "--page", "--types", "classic"},
                   kModernPage,
                   "a.gif\n//cdn.example/b.JPG?w=1\np.jpg\nTom&Jerry.gif\n"},
        OutputCase{"page_escapes_controls",
                   {"scan", "--page"},
                   "<img src=\"cod\xe2\x80\xaegnp.jpg\">",
                   "cod\\u202egnp.jpg\n"},
        OutputCase{"keyword_scan_accept_and_reject",
                   {"scan", "--keyword", "SRC", "--types", "media", "--accept", "GIF,webp",
                    "--reject=a2*"},
                   kModernPage,
                   "a.gif\na.gif\n"},
        OutputCase{"page_address_filters",
                   {"scan", "--page", "--base", "http://host/dir/page.html", "--reject-regex",
                    "cdn\\.|\\.ico$", "--accept-regex", "^http://host/"},
                   kModernPage,
                   "http://host/dir/a.gif\nhttp://host/dir/a2.webp\nhttp://host/dir/p.jpg\n"
                   "http://host/dir/m.mp4\nhttp://host/dir/Tom&Jerry.gif\n"},
        OutputCase{"empty_keyword_takes_every_value",
                   {"scan", "--keyword", ""},
                   "<A HREF=x.gif><B C=y.wav>",
                   "x.gif\ny.wav\n"},
        OutputCase{"empty_keyword_written_with_equals",
                   {"scan", "--keyword="},
                   "<A HREF=x.gif><B C=y.wav>",
                   "x.gif\ny.wav\n"},
        OutputCase{"no_keyword_is_embed", {"scan"}, "<A HREF=x.gif><EMBED SRC=y.wav>", "y.wav\n"},
        OutputCase{"keyword_scan_escapes_controls",
                   {"scan", "--keyword", "SRC"},
                   "<img src=\"cod\xe2\x80\xaegnp\x7f\xc2\x9b.jpg\">",
                   "cod\\u202egnp\\x7f\\x9b.jpg\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The version line is compared whole, so it must match the exact version string the program
// prints.
TEST(Cli, HelpAndVersion) {
    const auto help = RunCli({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains("scan"));
    const auto version = RunCli({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, QByteArray("zamuro-cli 2.01\n"));
}

}  // namespace
}  // namespace zamuro
