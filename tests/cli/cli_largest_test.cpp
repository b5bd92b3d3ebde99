// `--largest-only`: of the versions of one picture the page ties together,
// `harvest` fetches only the largest (the others are not requested at all)
// and `scan --page` prints only that one.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "local_server.h"
#include "run_cli.h"
#include "test_files.h"

namespace zamuro {
namespace {

using testing::Entries;
using testing::LocalServer;
using testing::ReadFile;
using testing::RunCli;

// A linked thumbnail, an img with srcset, data-full beside src, a picture
// element, and a picture with no other version.
constexpr char kPage[] = R"html(<html><body>
<a href="/full/one.jpg"><img src="/thumbs/one.jpg"></a>
<img src="two-s.jpg" srcset="two-m.jpg 640w, two-l.jpg 1280w">
<img src="three.jpg" data-full="three-full.png">
<picture><source srcset="four.webp 2x"><img src="four.jpg"></picture>
<img src="alone.gif">
</body></html>)html";

const QStringList kSmaller = {"/thumbs/one.jpg", "/dir/two-s.jpg", "/dir/three.jpg",
                              "/dir/four.jpg"};

class CliLargest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        server_.Serve("/dir/page.html", kPage, "text/html");
        for (const char* path :
             {"/full/one.jpg", "/thumbs/one.jpg", "/dir/two-s.jpg", "/dir/two-m.jpg",
              "/dir/two-l.jpg", "/dir/three.jpg", "/dir/three-full.png", "/dir/four.webp",
              "/dir/four.jpg", "/dir/alone.gif"}) {
            server_.Serve(path, QByteArray("bytes of ") + path);
        }
    }

    LocalServer server_;
    QTemporaryDir folder_;
};

TEST_F(CliLargest, HarvestRequestsOnlyTheLargestVersions) {
    const auto r = RunCli({"harvest", "--page", "--largest-only", "--dir", folder_.path(),
                           server_.Url("/dir/page.html")});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(Entries(folder_.path()),
              (QStringList{"alone.gif", "four.webp", "one.jpg", "three-full.png", "two-l.jpg"}));
    EXPECT_EQ(ReadFile(folder_.path() + QStringLiteral("/one.jpg")),
              QByteArray("bytes of /full/one.jpg"));
    for (const QString& path : kSmaller) {
        EXPECT_EQ(server_.Hits(path.toStdString()), 0) << path.toStdString();
    }
    EXPECT_EQ(server_.Hits("/dir/two-m.jpg"), 0) << "not the largest srcset candidate";
    EXPECT_TRUE(r.err.contains("/thumbs/one.jpg: skipped, a smaller version of one.jpg\n"))
        << r.err.constData();
    EXPECT_TRUE(r.err.contains("two-s.jpg: skipped, a smaller version of two-l.jpg\n"))
        << r.err.constData();
}

TEST_F(CliLargest, WithoutItEveryVersionIsTaken) {
    const auto r =
        RunCli({"harvest", "--page", "--dir", folder_.path(), server_.Url("/dir/page.html")});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(Entries(folder_.path()).size(), 9);
    for (const QString& path : kSmaller) {
        EXPECT_EQ(server_.Hits(path.toStdString()), 1) << path.toStdString();
    }
}

TEST_F(CliLargest, ScanPrintsWhatAHarvestWouldTake) {
    const auto r = RunCli({"scan", "--page", "--largest-only"}, kPage);
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(r.out,
              QByteArray("/full/one.jpg\ntwo-l.jpg\nthree-full.png\nfour.webp\nalone.gif\n"));
    const auto wrong = RunCli({"scan", "--largest-only"}, kPage);
    EXPECT_EQ(wrong.exitCode, 2);
}

}  // namespace
}  // namespace zamuro
