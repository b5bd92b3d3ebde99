// --json and -g: JSON Lines a script reads, and the addresses alone.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <algorithm>

#include "json_lines.h"
#include "local_server.h"
#include "run_cli.h"
#include "test_pictures.h"

namespace zamuro {
namespace {

using testing::LocalServer;
using testing::Picture;
using testing::RunCli;

// Every line of `out` as an object; a line that is not one fails the test.
std::vector<QJsonObject> Objects(const QByteArray& out) {
    // Blank lines are skipped, which includes the empty last piece that split() yields after
    // output's final newline.
    std::vector<QJsonObject> objects;
    for (const QByteArray& line : out.split('\n')) {
        if (line.isEmpty()) {
            continue;
        }
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        // EXPECT rather than ASSERT, so a bad line is reported and still pushed;
        // QJsonDocument::object() then gives an empty object, and the line still counts toward the
        // size checks callers make.
        EXPECT_EQ(error.error, QJsonParseError::NoError) << line.constData();
        EXPECT_TRUE(document.isObject()) << line.constData();
        objects.push_back(document.object());
    }
    return objects;
}

// The object whose reference is `reference`, or an empty one.
QJsonObject Named(const std::vector<QJsonObject>& objects, const QString& reference) {
    // Returns the first match, so a duplicated reference would hide the later object. A miss gives
    // an empty object whose values read as empty strings and zeros, so callers' comparisons fail
    // instead of crashing.
    for (const QJsonObject& o : objects) {
        if (o.value(QStringLiteral("reference")).toString() == reference) {
            return o;
        }
    }
    return {};
}

// Each test gets a fresh fixture, so a new temporary folder and server; only runs inside one test
// share the folder.
class CliJson : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // The gallery below references a.png and b.png through img src and c.gif through a CSS
        // url. Because c.gif answers 404, a run can produce each outcome once when b.png is
        // rejected.
        server_.Serve("/a.png", png_, "image/png");
        server_.Serve("/b.png", Picture(4, 4, "png"), "image/png");
        server_.ServeStatus("/c.gif", 404);
        server_.Serve("/gallery.html",
                      "<html><body><img src=\"a.png\"><img src=\"b.png\">"
                      "<div style=\"background: url(c.gif)\"></div></body></html>",
                      "text/html");
    }

    QStringList Args(const QStringList& more) const {
        // Builds "harvest --page --dir <temp>", then the test's own options, and always puts the
        // page address last.
        return QStringList{QStringLiteral("harvest"), QStringLiteral("--page"),
                           QStringLiteral("--dir"), dir_.path()} +
               more + QStringList{server_.Url(QStringLiteral("/gallery.html"))};
    }

    // Declared before dir_ and server_, so it is built first; its 12 by 7 size is what the width
    // and height checks expect.
    const QByteArray png_ = Picture(12, 7, "png");
    QTemporaryDir dir_;
    LocalServer server_;
};

TEST_F(CliJson, EveryFileHasItsLineAndTheSummaryCounts) {
    const auto r = RunCli(
        Args({QStringLiteral("--json"), QStringLiteral("--reject"), QStringLiteral("b.png")}));
    // With one failed file the run is expected to exit 1, and the summary below repeats that code
    // in its "exit" field.
    ASSERT_EQ(r.exitCode, 1) << r.err.constData();
    const std::vector<QJsonObject> objects = Objects(r.out);
    // Four objects: one per referenced file plus the summary.
    ASSERT_EQ(objects.size(), 4u) << r.out.constData();
    const QString page = server_.Url(QStringLiteral("/gallery.html"));

    const QJsonObject stored = Named(objects, QStringLiteral("a.png"));
    EXPECT_EQ(stored.value("type").toString(), "file");
    EXPECT_EQ(stored.value("status").toString(), "stored");
    EXPECT_EQ(stored.value("address").toString(), server_.Url(QStringLiteral("/a.png")));
    EXPECT_EQ(stored.value("page").toString(), page);
    EXPECT_EQ(stored.value("origin").toString(), "img src");
    EXPECT_EQ(stored.value("path").toString(), dir_.filePath(QStringLiteral("a.png")));
    // Only a.png is stored, so its byte count also equals the summary's "bytes".
    EXPECT_EQ(stored.value("bytes").toInteger(), png_.size());
    EXPECT_EQ(stored.value("width").toInt(), 12);
    EXPECT_EQ(stored.value("height").toInt(), 7);
    EXPECT_EQ(stored.value("sha256").toString(),
              QCryptographicHash::hash(png_, QCryptographicHash::Sha256).toHex());
    EXPECT_FALSE(stored.contains("reason"));

    const QJsonObject skipped = Named(objects, QStringLiteral("b.png"));
    EXPECT_EQ(skipped.value("status").toString(), "skipped");
    EXPECT_FALSE(skipped.value("reason").toString().isEmpty());
    EXPECT_FALSE(skipped.contains("sha256"));

    const QJsonObject failed = Named(objects, QStringLiteral("c.gif"));
    EXPECT_EQ(failed.value("status").toString(), "failed");
    EXPECT_EQ(failed.value("origin").toString(), "css url");
    EXPECT_TRUE(failed.value("reason").toString().contains("404"))
        << failed.value("reason").toString().toStdString();

    // The summary is expected to be the last line, after every file line.
    const QJsonObject summary = objects.back();
    EXPECT_EQ(summary.value("type").toString(), "summary");
    EXPECT_EQ(summary.value("version").toInt(), 1);
    EXPECT_EQ(summary.value("pages").toInt(), 1);
    EXPECT_EQ(summary.value("stored").toInt(), 1);
    EXPECT_EQ(summary.value("skipped").toInt(), 1);
    EXPECT_EQ(summary.value("failed").toInt(), 1);
    EXPECT_EQ(summary.value("bytes").toInteger(), png_.size());
    EXPECT_EQ(summary.value("exit").toInt(), 1);
    // The closing status is a human line: standard error.
    EXPECT_TRUE(r.err.contains("終了．")) << r.err.constData();
}

TEST_F(CliJson, AFileAlreadyThereIsSkippedWithItsPath) {
    const auto first = RunCli(Args({QStringLiteral("--json")}));
    // The first run stored a.png in the same folder, so this run finds it already there.
    const auto again = RunCli(Args({QStringLiteral("--json"), QStringLiteral("--existing"),
                                    QStringLiteral("skip"), QStringLiteral("--quiet")}));
    const QJsonObject skipped = Named(Objects(again.out), QStringLiteral("a.png"));
    EXPECT_EQ(skipped.value("status").toString(), "skipped");
    EXPECT_EQ(skipped.value("reason").toString(), "already in the folder");
    EXPECT_EQ(skipped.value("path").toString(), dir_.filePath(QStringLiteral("a.png")));
    // Quiet: nothing but failures on standard error.
    EXPECT_FALSE(again.err.contains("終了．")) << again.err.constData();
}

TEST_F(CliJson, TwoRunsPrintTheSameLines) {
    // Sorting makes the check ignore the order of lines and compare only their content, so any
    // field that changes between runs would fail it.
    const auto sorted = [](const QByteArray& out) {
        QList<QByteArray> lines = out.split('\n');
        std::sort(lines.begin(), lines.end());
        return lines;
    };
    const auto first = RunCli(Args({QStringLiteral("--json")}));
    const auto second = RunCli(Args({QStringLiteral("--json")}));
    ASSERT_EQ(Objects(first.out).size(), 4u) << first.out.constData();
    EXPECT_EQ(sorted(first.out), sorted(second.out));
}

TEST_F(CliJson, DryRunPlansAndGPrintsAddressesOnly) {
    const auto planned = RunCli(Args({QStringLiteral("--json"), QStringLiteral("--dry-run")}));
    const std::vector<QJsonObject> objects = Objects(planned.out);
    ASSERT_EQ(objects.size(), 4u) << planned.out.constData();
    // Stops one short of the end to leave out the summary line.
    for (size_t i = 0; i + 1 < objects.size(); ++i) {
        EXPECT_EQ(objects[i].value("status").toString(), "planned");
        EXPECT_TRUE(objects[i].value("path").toString().startsWith(dir_.path()));
    }
    // Expected to be 0 even though c.gif answers 404 when fetched.
    EXPECT_EQ(objects.back().value("exit").toInt(), 0);

    const auto addresses = RunCli(Args({QStringLiteral("-g")}));
    EXPECT_EQ(addresses.exitCode, 0);
    // Each Url() call gets a path with a trailing newline, so the expected output is one address
    // per line, in page order: a.png, b.png, c.gif.
    EXPECT_EQ(addresses.out,
              (server_.Url(QStringLiteral("/a.png\n")) + server_.Url(QStringLiteral("/b.png\n")) +
               server_.Url(QStringLiteral("/c.gif\n")))
                  .toUtf8());
    // Asking for bare addresses and JSON together is expected to be refused with exit code 2.
    EXPECT_EQ(RunCli(Args({QStringLiteral("-g"), QStringLiteral("--json")})).exitCode, 2);
}

TEST(JsonLine, NoCharacterATerminalActsOnIsLeftRaw) {
    // Mixes an escape sequence, DEL, a C1 control, a direction override and a newline, none of
    // which may reach the terminal as raw characters.
    const QString reference =
        QStringLiteral("a\x1b[2J\x7f") + QChar(0x9b) + QChar(0x202e) + QStringLiteral("gpj.exe\n");
    const QByteArray line = cli::JsonLine(QJsonObject{{QStringLiteral("reference"), reference}});
    ASSERT_TRUE(line.endsWith('\n'));
    EXPECT_EQ(line.count('\n'), 1);
    // chopped(1) drops the closing newline. Every other byte must be printable ASCII, which also
    // forces every non-ASCII character to be written as an escape.
    for (const char c : line.chopped(1)) {
        EXPECT_TRUE(uchar(c) >= 0x20 && uchar(c) < 0x7f) << int(uchar(c));
    }
    // The escaping must still round-trip: parsing the line gives back the exact original string.
    EXPECT_EQ(QJsonDocument::fromJson(line).object().value("reference").toString(), reference);
}

TEST(JsonScan, FoundFilesWithTheirOrigin) {
    const QByteArray page = "<img srcset=\"x.jpg 2x\" src=\"y.jpg\">";
    const auto r =
        RunCli({QStringLiteral("scan"), QStringLiteral("--page"), QStringLiteral("--base"),
                QStringLiteral("http://127.0.0.1/p/"), QStringLiteral("--json")},
               page);
    const std::vector<QJsonObject> objects = Objects(r.out);
    // Two found files plus the summary; the "2x" descriptor in srcset must not become a separate
    // reference.
    ASSERT_EQ(objects.size(), 3u) << r.out.constData();
    EXPECT_EQ(Named(objects, "y.jpg").value("origin").toString(), "img src");
    EXPECT_EQ(Named(objects, "x.jpg").value("origin").toString(), "img srcset");
    EXPECT_EQ(Named(objects, "x.jpg").value("address").toString(), "http://127.0.0.1/p/x.jpg");
    EXPECT_EQ(Named(objects, "x.jpg").value("status").toString(), "found");
    EXPECT_EQ(objects.back().value("type").toString(), "summary");
}

}  // namespace
}  // namespace zamuro
