#include <gtest/gtest.h>

#include <QStringEncoder>
#include <QTemporaryDir>

#include "run_cli.h"

namespace zamuro {
namespace {

using testing::RunCli;

TEST(CliScan, PrintsLinksFromStandardInputWithDefaultKeyword) {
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
    QStringEncoder sjis("Shift_JIS");
    file.write(sjis.encode(QString::fromUtf8("<meta charset=Shift_JIS><img src=\"画像/猫.JPG\">")));
    file.close();

    const auto r = RunCli({"scan", "--keyword", "src", path});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, QString::fromUtf8("画像/猫.JPG\n").toUtf8());
}

TEST(CliScan, ForcedEncodingIsUsed) {
    QStringEncoder euc("EUC-JP");
    const QByteArray page = euc.encode(QString::fromUtf8("<img src=音.wav>"));
    const auto r = RunCli({"scan", "--keyword=SRC", "--encoding", "EUC-JP"}, page);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, QString::fromUtf8("音.wav\n").toUtf8());
}

struct ErrorCase {
    const char* name;
    QStringList args;
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.name;
}

class CliErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(CliErrors, OneLineOnStandardErrorAndExit2) {
    const auto r = RunCli(GetParam().args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_EQ(r.err.count('\n'), 1) << r.err.constData();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliErrors,
    ::testing::Values(ErrorCase{"no_command", {}}, ErrorCase{"unknown_command", {"fly"}},
                      ErrorCase{"missing_file", {"scan", "/nonexistent/page.html"}},
                      ErrorCase{"keyword_without_value", {"scan", "--keyword"}},
                      ErrorCase{"unknown_option", {"scan", "--bogus"}},
                      ErrorCase{"unknown_encoding", {"scan", "--encoding", "nope-42"}}),
    [](const auto& info) { return std::string(info.param.name); });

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
