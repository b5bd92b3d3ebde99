// `zamuro-cli harvest --follow` and `--next-pages` over a gallery written
// for the test: index pages of thumbnails, each linking to a page that holds
// the full-size picture, a second and third index along rel="next", a
// robots.txt that keeps us from one picture page, a page that is missing,
// and a link to another site (a second server, on another port).
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <string>

#include "local_server.h"
#include "run_cli.h"
#include "test_files.h"

namespace zamuro {
namespace {

using testing::Entries;
using testing::LocalServer;
using testing::ReadFile;
using testing::RunCli;

// Each body names its file, so stored bytes show which address they came from: Bytes("p1") is
// "bytes of p1".
QByteArray Bytes(const std::string& path) {
    return QByteArray("bytes of ") + QByteArray::fromStdString(path);
}

struct FollowCase {
    const char* name;
    // Options added after --page and --dir, before the address.
    QStringList options;
    QStringList stored;  // file names in the folder
    // The expected standard output of the run, compared after trimming.
    const char* closing;
    int refusedHits;  // requests for the page robots.txt forbids
};

void PrintTo(const FollowCase& c, std::ostream* os) {
    *os << c.name;
}

// Builds the gallery before each test: site_ holds the gallery and its robots.txt, other_ holds
// the page of the other site.
class Gallery : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        const QString other = other_.Url(QStringLiteral("/elsewhere.html"));
        // Only pic3.html is forbidden, so every --follow case can reach pic1 and pic2 but is
        // refused pic3.
        site_.Serve("/robots.txt", "User-agent: *\nDisallow: /gallery/pic3.html\n", "text/plain");
        // The first index links to itself through "#top", which must not make it a second page;
        // missing.html is never served.
        Page("/gallery/index.html", "<link rel=next href=index2.html>" + Thumb(1) + Thumb(2) +
                                        Thumb(3) + "<a href='missing.html'>gone</a><a href='" +
                                        other.toStdString() +
                                        "'>another site</a><a href='index.html#top'>top</a>");
        // index2 names its next page with <a rel='next'>, while the first index uses <link
        // rel=next>; it also links back to pic1, already reached from the first index.
        Page("/gallery/index2.html", "<a rel='next' href='index3.html'>next</a>" + Thumb(4) +
                                         "<a href='pic1.html'>again</a>");
        Page("/gallery/index3.html", Thumb(5));
        for (int i = 1; i <= 5; ++i) {
            const std::string n = std::to_string(i);
            // The thumbnail again on its page: fetched once all the same.
            Page("/gallery/pic" + n + ".html",
                 "<img src='full/p" + n + ".jpg'><img src='thumbs/t" + n + ".jpg'>");
            site_.Serve("/gallery/thumbs/t" + n + ".jpg", Bytes("t" + n), "image/jpeg");
            site_.Serve("/gallery/full/p" + n + ".jpg", Bytes("p" + n), "image/jpeg");
        }
        other_.Serve("/elsewhere.html", "<img src='/b.jpg'>", "text/html");
        other_.Serve("/b.jpg", Bytes("b"), "image/jpeg");
    }

    // One index entry: a link to picture page i wrapped around its thumbnail, so Thumb(2) links
    // pic2.html around thumbs/t2.jpg.
    static std::string Thumb(int i) {
        const std::string n = std::to_string(i);
        return "<a href='pic" + n + ".html'><img src='thumbs/t" + n + ".jpg'></a>";
    }

    void Page(const std::string& path, const std::string& body) {
        site_.Serve(path, QByteArray::fromStdString("<!doctype html><body>" + body), "text/html");
    }

    LocalServer site_;
    LocalServer other_;
    QTemporaryDir folder_;
};

class CliFollow : public Gallery, public ::testing::WithParamInterface<FollowCase> {};

TEST_P(CliFollow, HarvestsEachFileOnceFromThePagesChosen) {
    const FollowCase& c = GetParam();
    QStringList args{QStringLiteral("harvest"), QStringLiteral("--page"), QStringLiteral("--dir"),
                     folder_.path()};
    // The case's options come after the fixed ones, and the address comes last.
    args += c.options;
    args.append(site_.Url(QStringLiteral("/gallery/index.html")));
    const auto r = RunCli(args);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(r.out).trimmed(), QString::fromUtf8(c.closing));

    QStringList stored = Entries(folder_.path());
    stored.sort();
    QStringList expected = c.stored;
    expected.sort();
    EXPECT_EQ(stored, expected);
    for (const QString& name : stored) {
        const std::string file = name.toStdString();
        // Only b.jpg comes from the other site; other names are mapped by their first letter, "t"
        // to thumbs and the rest to full.
        const bool elsewhere = name == u"b.jpg";
        const std::string path =
            elsewhere ? "/b.jpg"
                      : (name.startsWith(u't') ? "/gallery/thumbs/" : "/gallery/full/") + file;
        // The name without its four-character ".jpg" gives the expected body: "p2.jpg" must hold
        // Bytes("p2").
        EXPECT_EQ(ReadFile(folder_.filePath(name)), Bytes(file.substr(0, file.size() - 4)));
        // Fetched exactly once, although each thumbnail is named both on an index and on its
        // picture page.
        EXPECT_EQ((elsewhere ? other_ : site_).Hits(path), 1) << path;
    }
    // No page is read twice, whatever links to it.
    for (const auto& seen : site_.Requests()) {
        if (seen.path.ends_with(".html") || seen.path == "/robots.txt") {
            EXPECT_LE(site_.Hits(seen.path), 1) << seen.path;
        }
    }
    // pic3.html is requested only in the case that ignores robots.txt.
    EXPECT_EQ(site_.Hits("/gallery/pic3.html"), c.refusedHits);
    // The refusal appears on standard error exactly when the closing line counts a page left
    // unread because of robots.txt.
    EXPECT_EQ(r.err.contains("pic3.html: not read, robots.txt"),
              QString::fromUtf8(c.closing).contains(u"robots.txt"))
        << r.err.toStdString();
}

// The file a picture page names goes with that page as Referer.
TEST_F(Gallery, RefererIsThePageThatNamedTheFile) {
    const auto r = RunCli({QStringLiteral("harvest"), QStringLiteral("--page"),
                           QStringLiteral("--follow"), QStringLiteral("--dir"), folder_.path(),
                           site_.Url(QStringLiteral("/gallery/index.html"))});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    for (const auto& seen : site_.Requests()) {
        // p1.jpg is named only on pic1.html, so that page must be its Referer.
        if (seen.path == "/gallery/full/p1.jpg") {
            const auto referer = seen.headers.find("Referer");
            ASSERT_NE(referer, seen.headers.end());
            EXPECT_EQ(referer->second,
                      site_.Url(QStringLiteral("/gallery/pic1.html")).toStdString());
        } else if (seen.path == "/gallery/thumbs/t1.jpg") {
            const auto referer = seen.headers.find("Referer");
            ASSERT_NE(referer, seen.headers.end());
            EXPECT_EQ(referer->second,
                      site_.Url(QStringLiteral("/gallery/index.html")).toStdString());
        }
    }
    // missing.html, which --follow tries, is reported as not read.
    EXPECT_TRUE(r.err.contains("missing.html: not read")) << r.err.toStdString();
}

// The three thumbnails of the first index, stored in every case.
const QStringList kIndex1{"t1.jpg", "t2.jpg", "t3.jpg"};

// Follow reads index, pic1 and pic2 (3 pages) and is refused pic3; ignoring robots.txt adds pic3
// (4). Other sites add elsewhere.html and b.jpg (4). The pattern keeps to pic1 and pic2, so pic3
// is never tried and no refusal is reported. --max-pages 2 reads only index and pic1. With
// --next-pages 5 the chain ends at index3, giving 3 indexes and 4 picture pages (7). Under
// --max-pages 4, only index2, pic1 and pic2 join the first index.
INSTANTIATE_TEST_SUITE_P(
    Gallery, CliFollow,
    ::testing::Values(
        FollowCase{"OnePage", {}, kIndex1, "終了．", 0},
        FollowCase{"Follow",
                   {"--follow"},
                   kIndex1 + QStringList{"p1.jpg", "p2.jpg"},
                   "終了．3ページを読みました．robots.txt により1ページを読みませんでした．",
                   0},
        FollowCase{"IgnoreRobots",
                   {"--follow", "--ignore-robots"},
                   kIndex1 + QStringList{"p1.jpg", "p2.jpg", "p3.jpg"},
                   "終了．4ページを読みました．",
                   1},
        FollowCase{"OtherSites",
                   {"--follow", "--follow-other-sites"},
                   kIndex1 + QStringList{"p1.jpg", "p2.jpg", "b.jpg"},
                   "終了．4ページを読みました．robots.txt により1ページを読みませんでした．",
                   0},
        FollowCase{"Pattern",
                   {"--follow", "--follow-pattern", "pic[12]\\.html$"},
                   kIndex1 + QStringList{"p1.jpg", "p2.jpg"},
                   "終了．3ページを読みました．",
                   0},
        FollowCase{"MaxPages",
                   {"--follow", "--max-pages", "2"},
                   kIndex1 + QStringList{"p1.jpg"},
                   "終了．2ページを読みました．",
                   0},
        FollowCase{"NextPage",
                   {"--next-pages", "1"},
                   kIndex1 + QStringList{"t4.jpg"},
                   "終了．2ページを読みました．",
                   0},
        FollowCase{
            "NextPagesAndFollow",
            {"--next-pages", "5", "--follow"},
            kIndex1 + QStringList{"t4.jpg", "t5.jpg", "p1.jpg", "p2.jpg", "p4.jpg", "p5.jpg"},
            "終了．7ページを読みました．robots.txt により1ページを読みませんでした．",
            0},
        FollowCase{"NextPagesWithinMaxPages",
                   {"--next-pages", "5", "--follow", "--max-pages", "4"},
                   kIndex1 + QStringList{"t4.jpg", "p1.jpg", "p2.jpg"},
                   "終了．4ページを読みました．robots.txt により1ページを読みませんでした．",
                   0}),
    [](const ::testing::TestParamInfo<FollowCase>& info) { return info.param.name; });

}  // namespace
}  // namespace zamuro
