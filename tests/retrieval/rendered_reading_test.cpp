// The rendered reading: pages built by their scripts, served on 127.0.0.1,
// rendered by zamuro-render offscreen, and the report turned into the files
// to harvest. Skipped when the renderer is not built (no Qt WebEngine).
#include <gtest/gtest.h>
#include <unistd.h>

#include "../support/local_server.h"
#include "../support/qstring_printer.h"
#include "../support/render_program.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <thread>

#include "file_types.h"
#include "rendered_reading.h"
#include "renderer_stderr.h"
#include "retrieval_error.h"

namespace zamuro {
namespace {

using namespace std::chrono_literals;
using testing::RenderProgram;

// A picture of 3×2 pixels; browsers judge pictures by their bytes, so it
// serves for every name and extension.
const unsigned char kGif[] = {
    0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x03, 0x00, 0x02, 0x00, 0xf0, 0x00, 0x00, 0xff, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x21, 0xf9, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00,
    0x00, 0x00, 0x03, 0x00, 0x02, 0x00, 0x00, 0x02, 0x02, 0x84, 0x5f, 0x00, 0x3b,
};

// Builds numbered names with two-digit zero padding. For example, Names("a", 3, "jpg") gives
// a01.jpg, a02.jpg and a03.jpg.
QStringList Names(const char* prefix, int count, const char* extension) {
    QStringList names;
    for (int i = 1; i <= count; ++i) {
        names.append(QStringLiteral("%1%2.%3")
                         .arg(QString::fromUtf8(prefix))
                         .arg(i, 2, 10, QLatin1Char('0'))
                         .arg(QString::fromUtf8(extension)));
    }
    return names;
}

// A page of tests/data/rendered, served as /NAME.html, and the files a browser loads from it after
// scrolling to the end.
struct RenderCase {
    // expectedPaths are server paths; the test turns them into full addresses before it compares.
    const char* name;
    QStringList expectedPaths;
};

void PrintTo(const RenderCase& c, std::ostream* os) {
    *os << c.name;
}

// Puts a directory path in front of each name, e.g. "/pics/inline/" + "a01.jpg".
QStringList Prefixed(const QString& prefix, const QStringList& names) {
    QStringList paths;
    for (const QString& n : names) {
        paths.append(prefix + n);
    }
    return paths;
}

class RenderedReadingTest : public ::testing::Test {
protected:
    // The whole fixture is skipped when RenderProgram gives no executable. Otherwise every /pics/
    // path answers with the same small GIF, so any picture name a page makes up loads. The server
    // also answers a JSON list of ten pictures, a paged feed, a ping, and each test page read from
    // ZAMURO_RENDERED_PAGES_DIR.
    void SetUp() override {
        program_ = RenderProgram();
        if (program_.isEmpty() || !QFileInfo(program_).isExecutable()) {
            GTEST_SKIP() << "zamuro-render is not built (no Qt WebEngine)";
        }
        const std::string gif(reinterpret_cast<const char*>(kGif), sizeof kGif);
        // The route is a pattern, so a single handler covers every path under /pics/.
        server_.server().Get(R"(/pics/.+)", [gif](const httplib::Request&, httplib::Response& res) {
            res.set_content(gif, "image/gif");
        });
        server_.Serve("/media/clip.mp4", QByteArray(4096, '\0'), "video/mp4");
        // Builds {"items":[{"url":"/pics/json/j01.png"},…]}, with a comma before every item but
        // the first.
        QByteArray list = "{\"items\":[";
        for (int i = 1; i <= 10; ++i) {
            list += QStringLiteral("%1{\"url\":\"/pics/json/j%2.png\"}")
                        .arg(i == 1 ? "" : ",")
                        .arg(i, 2, 10, QLatin1Char('0'))
                        .toUtf8();
        }
        list += "]}";
        server_.Serve("/api/pictures.json", list, "application/json");
        // Pages 1 to 5 each give ten names of the form "page-i.jpg", e.g. "3-7.jpg"; page 6 and
        // later give an empty array, so an endlessly scrolling page ends after 50 names. A missing
        // page parameter counts as 1.
        server_.Route("/api/feed", [](const httplib::Request& req, httplib::Response& res) {
            const int page = std::stoi(req.has_param("page") ? req.get_param_value("page") : "1");
            std::string items = "[";
            if (page <= 5) {
                for (int i = 1; i <= 10; ++i) {
                    items += (i == 1 ? "\"" : ",\"") + std::to_string(page) + "-" +
                             std::to_string(i) + ".jpg\"";
                }
            }
            items += "]";
            res.set_content(items, "application/json");
        });
        server_.Serve("/api/ping", "pong", "text/plain");
        // A page file that cannot be opened fails SetUp through ASSERT_TRUE, with the page's name
        // in the message.
        for (const char* name :
             {"inline", "fetch", "observer", "infinite", "backgrounds", "plain", "busy"}) {
            QFile page(QStringLiteral(ZAMURO_RENDERED_PAGES_DIR "/%1.html").arg(name));
            ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << name;
            server_.Serve("/" + std::string(name) + ".html", page.readAll(), "text/html");
        }
    }

    // renderTime defaults to 20 s; the timeout and cancel tests pass 5 s and 60 s.
    RenderOptions Options(std::chrono::seconds renderTime = 20s) const {
        RenderOptions options;
        options.program = program_;
        options.renderTime = renderTime;
        // Chromium's sandbox will not start as root (it needs an unprivileged
        // user namespace); the tests run as root in the build container.
        options.noSandbox = ::geteuid() == 0;
        return options;
    }

    QString program_;
    testing::LocalServer server_;
    // The token is shared with RenderPage, and the cancel test triggers it from another thread.
    CancelToken cancel_;
};

class RenderedPagesTest : public RenderedReadingTest,
                          public ::testing::WithParamInterface<RenderCase> {};

// The final address must equal the requested one, and rendering must settle before the render time
// runs out. The sorted addresses RenderedPageFiles finds must equal the case's addresses. The last
// check requires that no address is reported twice.
TEST_P(RenderedPagesTest, FindsWhatTheBrowserLoaded) {
    const RenderCase& c = GetParam();
    const QUrl address(
        server_.Url(QStringLiteral("/") + QString::fromUtf8(c.name) + QStringLiteral(".html")));
    const RenderedPage page = RenderPage(address, Options(), cancel_);
    EXPECT_EQ(page.finalAddress, address);
    EXPECT_FALSE(page.timedOut);
    const PageFiles found = RenderedPageFiles(page, FileTypeSet::Media());
    QStringList addresses;
    for (const PageFile& f : found.files) {
        addresses.append(f.address);
    }
    QStringList expected;
    for (const QString& path : c.expectedPaths) {
        expected.append(server_.Url(path));
    }
    // Every file the browser took, and nothing else (no script, style or
    // JSON request).
    QStringList sortedFound = addresses;
    sortedFound.sort();
    expected.sort();
    EXPECT_EQ(sortedFound, expected);
    EXPECT_EQ(addresses.size(), QSet<QString>(addresses.begin(), addresses.end()).size());
}

// infinite expects 5 pages × 10 = 50 paths, /pics/feed/1-1.jpg to /pics/feed/5-10.jpg. backgrounds
// expects a video among its pictures.
INSTANTIATE_TEST_SUITE_P(
    Pages, RenderedPagesTest,
    ::testing::Values(RenderCase{"inline", Prefixed("/pics/inline/", Names("a", 10, "jpg"))},
                      RenderCase{"fetch", Prefixed("/pics/json/", Names("j", 10, "png"))},
                      RenderCase{"observer", Prefixed("/pics/lazy/", Names("l", 20, "webp"))},
                      RenderCase{
                          "infinite",
                          [] {
                              QStringList paths;
                              for (int page = 1; page <= 5; ++page) {
                                  for (int i = 1; i <= 10; ++i) {
                                      paths.append(
                                          QStringLiteral("/pics/feed/%1-%2.jpg").arg(page).arg(i));
                                  }
                              }
                              return paths;
                          }()},
                      RenderCase{"backgrounds",
                                 {"/pics/bg/hero.jpg", "/pics/bg/tile1.png", "/pics/bg/tile2.png",
                                  "/pics/bg/tile3.png", "/pics/bg/tile4.png", "/pics/bg/tile5.png",
                                  "/pics/bg/poster.jpg", "/media/clip.mp4", "/pics/bg/after.gif"}},
                      RenderCase{"plain", Prefixed("/pics/plain/", Names("p", 10, "gif"))}),
    [](const auto& info) { return std::string(info.param.name); });

// All ten pictures of plain.html are the 3×2 GIF, so every reported natural size is 3 by 2. The
// dom field must hold the rendered document, which contains a link to /other.html.
TEST_F(RenderedReadingTest, ReportsEachPicturesNaturalSize) {
    const RenderedPage page =
        RenderPage(QUrl(server_.Url(QStringLiteral("/plain.html"))), Options(), cancel_);
    ASSERT_EQ(page.pictures.size(), 10);
    for (const RenderedPicture& p : page.pictures) {
        EXPECT_TRUE(p.address.startsWith(server_.Url(QStringLiteral("/pics/plain/"))))
            << p.address.toStdString();
        EXPECT_EQ(p.width, 3);
        EXPECT_EQ(p.height, 2);
    }
    EXPECT_TRUE(page.dom.contains(QStringLiteral("/other.html")));
}

// Neither address gives a page: one is a port freed by destroying a server, the other serves a
// binary file. Each must throw a RetrievalError of kind Network, not caused by a timeout, with a
// cause text. A normal return is a failure.
TEST_F(RenderedReadingTest, WhatIsNoPageIsANetworkError) {
    // A port that was just free: nothing answers there.
    int port = 0;
    {
        testing::LocalServer closed;
        port = closed.port();
    }
    server_.Serve("/file.bin", QByteArray(64, 'x'));
    const QUrl addresses[] = {QUrl(QStringLiteral("http://127.0.0.1:%1/x.html").arg(port)),
                              QUrl(server_.Url(QStringLiteral("/file.bin")))};
    for (const QUrl& address : addresses) {
        QElapsedTimer clock;
        clock.start();
        try {
            RenderPage(address, Options(), cancel_);
            ADD_FAILURE() << "no error for " << address.toString().toStdString();
        } catch (const RetrievalError& e) {
            EXPECT_EQ(e.kind(), RetrievalError::Kind::Network);
            EXPECT_NE(e.reason(), RetrievalError::Reason::TimedOut) << e.what();
            EXPECT_FALSE(e.cause().isEmpty());
        }
    }
}

// A thread cancels after 3 s while busy.html renders under a 60 s cap. sinceCancel starts just
// before Cancel, so the time read in the catch is how long RenderPage took to throw after the
// cancel, which must be under 1.5 s.
TEST_F(RenderedReadingTest, CancelEndsTheRendererPromptly) {
    QElapsedTimer sinceCancel;
    std::thread canceller([&] {
        std::this_thread::sleep_for(3s);
        sinceCancel.start();
        cancel_.Cancel();
    });
    try {
        RenderPage(QUrl(server_.Url(QStringLiteral("/busy.html"))), Options(60s), cancel_);
        // Joining before FAIL keeps the thread from outliving the test when no error comes. In the
        // catch, the elapsed time is read before the join, so waiting for the thread does not
        // count.
        canceller.join();
        FAIL() << "no error";
    } catch (const RetrievalError& e) {
        const qint64 ms = sinceCancel.elapsed();
        canceller.join();
        EXPECT_EQ(e.kind(), RetrievalError::Kind::Cancelled);
        EXPECT_LT(ms, 1500);
    }
}

// Under a 5 s cap, busy.html never settles, and the page is still returned rather than thrown.
// timedOut is set, and the DOM still contains the page's setInterval script.
TEST_F(RenderedReadingTest, RenderTimeCapsAPageThatNeverSettles) {
    const RenderedPage page =
        RenderPage(QUrl(server_.Url(QStringLiteral("/busy.html"))), Options(5s), cancel_);
    EXPECT_TRUE(page.timedOut);
    EXPECT_TRUE(page.dom.contains(QStringLiteral("setInterval")));
}

// A 200-byte limit is less than plain.html's report, so RenderPage must throw with reason TooLarge
// instead of returning a page.
TEST_F(RenderedReadingTest, AReportPastTheLimitIsRefused) {
    RenderOptions options = Options();
    options.maxReportBytes = 200;
    try {
        RenderPage(QUrl(server_.Url(QStringLiteral("/plain.html"))), options, cancel_);
        FAIL() << "no error";
    } catch (const RetrievalError& e) {
        EXPECT_EQ(e.reason(), RetrievalError::Reason::TooLarge);
    }
}

// As root, Chromium will not start with its sandbox: the error says so and
// names the way out, instead of a report cut short.
TEST_F(RenderedReadingTest, AsRootTheSandboxFailureIsSaid) {
    // The sandbox refuses to start only as root; otherwise this test is skipped.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "not root: the sandbox starts";
    }
    RenderOptions options = Options();
    // Overrides the value Options() sets for root, so Chromium is started as root with its sandbox
    // on.
    options.noSandbox = false;
    try {
        RenderPage(QUrl(server_.Url(QStringLiteral("/plain.html"))), options, cancel_);
        FAIL() << "rendered as root with the sandbox on";
    } catch (const RetrievalError& e) {
        EXPECT_EQ(e.reason(), RetrievalError::Reason::SandboxAsRoot) << e.what();
        EXPECT_TRUE(e.cause().contains(QStringLiteral("--render-no-sandbox"))) << e.what();
    }
}

// A playlist its script fetched is reported once, known by its answer's
// type, with every address it names, however many.
TEST_F(RenderedReadingTest, ReportsAFetchedPlaylistWithAllItNames) {
    // The playlist names a key and 2500 segments by absolute path. The page fetches it twice, yet
    // it must be reported once, with 2501 names resolved against the server: the key first, the
    // last segment last.
    constexpr int kSegments = 2500;
    QByteArray playlist = "#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"/keys/k1\"\n";
    for (int i = 0; i < kSegments; ++i) {
        playlist += "#EXTINF:1,\n/seg/" + QByteArray::number(i) + ".ts\n";
    }
    playlist += "#EXT-X-ENDLIST\n";
    // The address has no playlist name, so only the answer's HLS content type can mark it as a
    // playlist.
    server_.Serve("/api/stream", playlist, "application/x-mpegURL");
    server_.Serve("/player.html",
                  "<!DOCTYPE html><html><body><script>"
                  "fetch('/api/stream').then(r => r.text())"
                  ".then(() => fetch('/api/stream'));"
                  "</script></body></html>",
                  "text/html");
    const RenderedPage page =
        RenderPage(QUrl(server_.Url(QStringLiteral("/player.html"))), Options(), cancel_);
    ASSERT_EQ(page.playlists.size(), 1);
    const RenderedPlaylist& p = page.playlists[0];
    EXPECT_EQ(p.address, server_.Url(QStringLiteral("/api/stream")));
    EXPECT_FALSE(p.dash);
    ASSERT_EQ(p.names.size(), kSegments + 1);
    EXPECT_EQ(p.names.first(), server_.Url(QStringLiteral("/keys/k1")));
    EXPECT_EQ(p.names.last(), server_.Url(QStringLiteral("/seg/%1.ts").arg(kSegments - 1)));
}

// The renderer's last words, bounded, and what they say of the sandbox.
struct StderrCase {
    const char* name;
    QByteArray written;
    // found, asRoot and message are what FindSandboxFailure must return; message is UTF-8 and
    // empty when nothing is found.
    bool found;
    bool asRoot;
    const char* message;
};

class RendererStderr : public ::testing::TestWithParam<StderrCase> {};

// The output is fed in 7-byte slices, so lines are split across Feed calls. Every kept line must
// fit kMaxLineBytes, and there may be at most kMaxLines + 1 lines.
TEST_P(RendererStderr, TellsTheSandboxFailure) {
    const StderrCase& c = GetParam();
    StderrTail tail;
    // Written in pieces, as a pipe delivers it.
    for (qsizetype i = 0; i < c.written.size(); i += 7) {
        tail.Feed(
            QByteArrayView(c.written).sliced(i, std::min<qsizetype>(7, c.written.size() - i)));
    }
    const QStringList lines = tail.Lines();
    EXPECT_LE(lines.size(), StderrTail::kMaxLines + 1);
    for (const QString& line : lines) {
        EXPECT_LE(line.size(), StderrTail::kMaxLineBytes);
    }
    const std::optional<SandboxFailure> failure = FindSandboxFailure(lines);
    ASSERT_EQ(failure.has_value(), c.found);
    if (failure) {
        EXPECT_EQ(failure->asRoot, c.asRoot);
        EXPECT_EQ(failure->message, QString::fromUtf8(c.message));
    }
}

// Each noise line is "js: ", 3000 'n' characters and a newline, far longer than a line the tail
// keeps.
QByteArray Noise(int lines) {
    QByteArray noise;
    for (int i = 0; i < lines; ++i) {
        noise += "js: " + QByteArray(3000, 'n') + "\n";
    }
    return noise;
}

// The returned message is the sandbox text after the bracketed prefix. The "Running as root" text
// sets asRoot, "No usable sandbox" does not. Five noise lines after the message leave it found,
// while thirty push it out of the tail. A flag list that merely names sandbox flags is no failure.
INSTANTIATE_TEST_SUITE_P(
    Cases, RendererStderr,
    ::testing::Values(
        StderrCase{"as_root",
                   "[1:1:1214/030000.1:ERROR:zygote_host_impl_linux.cc(100)] Running as root "
                   "without --no-sandbox is not supported. See https://crbug.com/638180.\n",
                   true, true,
                   "Running as root without --no-sandbox is not supported. See "
                   "https://crbug.com/638180."},
        StderrCase{"no_user_namespaces",
                   "[9:9:1214/030000.1:FATAL:credentials.cc(127)] Check failed: . : Operation "
                   "not permitted\n[9:9:1214/030000.1:FATAL:zygote_host_impl_linux.cc(201)] "
                   "No usable sandbox! Update your kernel or enable user namespaces.\n",
                   true, false, "No usable sandbox! Update your kernel or enable user namespaces."},
        StderrCase{"said_before_a_flood", "No usable sandbox!\n" + Noise(5), true, false,
                   "No usable sandbox!"},
        StderrCase{"pushed_out_by_a_flood", "No usable sandbox!\n" + Noise(30), false, false, ""},
        StderrCase{"nothing_of_it", "js: hello\nQt: offscreen\n", false, false, ""},
        StderrCase{"flags_it_starts_with",
                   "Chromium flags:\n  *  disable-setuid-sandbox  \n  *  no-sandbox  \n", false,
                   false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Without the renderer: how a report becomes the files to harvest.
TEST(RenderedPageFiles, DocumentFirstThenWhatLoadedOfAKeptType) {
    // The expected order shows that what the document names comes first (a.jpg, then b.png from
    // its data-bg). Loaded resources of a kept type come next, then backgrounds. Scripts, JSON,
    // data: and blob: addresses are dropped, and c.webp appears once with its fragment gone.
    RenderedPage page;
    page.finalAddress = QUrl(QStringLiteral("http://host/dir/page.html"));
    page.dom = QStringLiteral(
        "<html><body><img src=a.jpg><div data-bg=b.png></div><a href=next.html>n</a>"
        "</body></html>");
    page.resources = {
        QStringLiteral("http://host/dir/a.jpg"),      QStringLiteral("http://host/app.js"),
        QStringLiteral("http://host/api/list.json"),  QStringLiteral("http://cdn/c.webp#x"),
        QStringLiteral("http://cdn/c.webp"),          QStringLiteral("data:image/png;base64,AA"),
        QStringLiteral("blob:http://host/1234-5678"), QStringLiteral("http://host/v.mp4"),
    };
    page.backgrounds = {QStringLiteral("http://host/dir/b.png"),
                        QStringLiteral("http://host/bg.jpg")};
    const PageFiles found = RenderedPageFiles(page, FileTypeSet::Media());
    QStringList addresses;
    for (const PageFile& f : found.files) {
        addresses.append(f.address);
    }
    EXPECT_EQ(addresses,
              (QStringList{"http://host/dir/a.jpg", "http://host/dir/b.png", "http://cdn/c.webp",
                           "http://host/v.mp4", "http://host/bg.jpg"}));
    ASSERT_EQ(found.files.size(), 5);
    // localName comes from the address's path: c.webp, without the fragment.
    EXPECT_EQ(found.files[2].localName, QStringLiteral("c.webp"));

    // A limit of 3 keeps the first three in the same order, and leftOut counts the other two.
    const PageFiles limited = RenderedPageFiles(page, FileTypeSet::Media(), 3);
    EXPECT_EQ(limited.files.size(), 3);
    EXPECT_EQ(limited.leftOut, 2);
}

// A stream a player fetched: its playlists become one stream file, whatever
// they name (variants, segments, init sections) is part of it.
struct PlaylistCase {
    const char* name;
    QString dom;
    QList<RenderedPlaylist> playlists;
    QStringList resources;
    FileTypeSet types;
    QStringList expected;  // addresses in order, "stream " before a stream's
};

void PrintTo(const PlaylistCase& c, std::ostream* os) {
    *os << c.name;
}

class RenderedPlaylists : public ::testing::TestWithParam<PlaylistCase> {};

// Each found address is prefixed with "stream " when it is a stream, so order and kind are checked
// together in one list.
TEST_P(RenderedPlaylists, AreOneStreamEach) {
    const PlaylistCase& c = GetParam();
    RenderedPage page;
    page.finalAddress = QUrl(QStringLiteral("http://host/watch/page.html"));
    page.dom = QStringLiteral("<html><body>") + c.dom + QStringLiteral("</body></html>");
    page.playlists = c.playlists;
    page.resources = c.resources;
    QStringList found;
    for (const PageFile& f : RenderedPageFiles(page, c.types).files) {
        found.append((f.stream ? QStringLiteral("stream ") : QString()) + f.address);
    }
    EXPECT_EQ(found, c.expected);
}

// Everything a player loaded: the master, a variant and its parts, an audio rendition and its
// segment, and a poster.
const QStringList kPlayerResources = {
    QStringLiteral("http://host/play/master"), QStringLiteral("http://cdn/v/720.m3u8"),
    QStringLiteral("http://cdn/v/init.mp4"),   QStringLiteral("http://cdn/v/1.m4s"),
    QStringLiteral("http://cdn/a/en.m3u8"),    QStringLiteral("http://cdn/a/1.aac"),
    QStringLiteral("http://host/poster.jpg")};

// A master known by its answer's type (no playlist name), a variant and an
// audio rendition it names, each with an init section or segments of a kept
// type.
const QList<RenderedPlaylist> kHlsPlayer = {
    {QStringLiteral("http://host/play/master"),
     false,
     {QStringLiteral("http://cdn/v/720.m3u8"), QStringLiteral("http://cdn/a/en.m3u8")}},
    {QStringLiteral("http://cdn/v/720.m3u8"),
     false,
     {QStringLiteral("init.mp4"), QStringLiteral("1.m4s")}},
    {QStringLiteral("http://cdn/a/en.m3u8"), false, {QStringLiteral("http://cdn/a/1.aac")}}};

// In hls_master_by_type, the master, variant, audio rendition, init section and segments all
// become one stream for the master, placed after the document's poster. In
// document_names_a_variant, the master's stream takes the variant's place in the document, before
// the poster. With types that keep no playlist, only the poster remains, even though mp4 and aac
// are kept types.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenderedPlaylists,
    ::testing::Values(PlaylistCase{"hls_master_by_type",
                                   QStringLiteral("<video src=\"blob:http://host/5e1\"></video>"
                                                  "<img src=/poster.jpg>"),
                                   kHlsPlayer,
                                   kPlayerResources,
                                   FileTypeSet::Media(),
                                   {"http://host/poster.jpg", "stream http://host/play/master"}},
                      // A media playlist alone (no master was fetched) is the stream.
                      PlaylistCase{"media_playlist_alone",
                                   {},
                                   {kHlsPlayer[1]},
                                   {"http://cdn/v/720.m3u8", "http://cdn/v/init.mp4"},
                                   FileTypeSet::Media(),
                                   {"stream http://cdn/v/720.m3u8"}},
                      // The document names the variant, the page fetched its master.
                      PlaylistCase{"document_names_a_variant",
                                   QStringLiteral("<video><source src=\"http://cdn/v/720.m3u8\" "
                                                  "type=\"application/x-mpegURL\"></video>"),
                                   kHlsPlayer,
                                   kPlayerResources,
                                   FileTypeSet::Media(),
                                   {"stream http://host/play/master", "http://host/poster.jpg"}},
                      PlaylistCase{"dash_by_type_and_base_addresses",
                                   {},
                                   {{QStringLiteral("http://host/api/manifest?id=7"),
                                     true,
                                     {QStringLiteral("http://cdn/d/video.mp4"),
                                      QStringLiteral("http://cdn/d/audio.m4a")}}},
                                   {"http://host/api/manifest?id=7", "http://cdn/d/video.mp4",
                                    "http://cdn/d/audio.m4a"},
                                   FileTypeSet::Media(),
                                   {"stream http://host/api/manifest?id=7"}},
                      // Types that keep no playlist keep no stream, nor its parts.
                      PlaylistCase{
                          "types_without_playlists",
                          {},
                          kHlsPlayer,
                          kPlayerResources,
                          FileTypeSet::FromExtensions({QStringLiteral("mp4"), QStringLiteral("aac"),
                                                       QStringLiteral("jpg")}),
                          {"http://host/poster.jpg"}},
                      // A playlist that names itself is still a stream.
                      PlaylistCase{"names_itself",
                                   {},
                                   {{QStringLiteral("http://host/s.m3u8"),
                                     false,
                                     {QStringLiteral("s.m3u8"), QStringLiteral("seg.mp4")}}},
                                   {"http://host/s.m3u8", "http://host/seg.mp4"},
                                   FileTypeSet::Media(),
                                   {"stream http://host/s.m3u8"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zamuro
