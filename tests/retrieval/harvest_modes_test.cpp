// Whole runs of the harvest against local servers: addresses resolved as a
// browser resolves them, the whole-page reading, type sets, the Referer, and
// what becomes of files already in the folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>

#include "harvest_job.h"
#include "local_server.h"
#include "qstring_printer.h"
#include "test_certificate.h"
#include "test_files.h"
#include "test_host.h"

namespace zamuro {
namespace {

using testing::Entries;
using testing::LocalServer;
using testing::ReadFile;
using testing::TestCertificate;
namespace fs = std::filesystem;

using testing::WriteFile;

std::string RefererSeen(const LocalServer& server, const std::string& path) {
    for (const LocalServer::Seen& seen : server.Requests()) {
        if (seen.path == path) {
            const auto it = seen.headers.find("Referer");
            return it == seen.headers.end() ? std::string("<none>") : it->second;
        }
    }
    return "<not requested>";
}

// A host that answers from fields and records what it is told.
class Host : public HarvestHost, public HarvestObserver {
public:
    // Returned unchanged by every AddressText call, so a test sets it once before Run and the
    // harvest reads whatever is there.
    QString address;
    // Default keyword is "SRC", which matches the src attributes most pages here use; tests whose
    // pages use embed tags replace it with "EMBED".
    QString keyword = QStringLiteral("SRC");
    QString folder;
    // Counts KeywordText calls; the whole-page test expects zero, proving that mode never asks for
    // the keyword.
    int keywordReads = 0;
    QStringList statuses;
    // Appended in the order FileStarted is called, so tests that compare this list also check the
    // order in which fetches begin.
    QStringList started;  // fetch addresses
    QStringList stored;
    // Each entry is built as the reference, " | ", then the target path; the existing-file tests
    // build their expected list in exactly this shape.
    QStringList skipped;  // "reference | target path"
    std::vector<FileFailure> failures;

    QString AddressText() override { return address; }
    QString KeywordText() override {
        ++keywordReads;
        return keyword;
    }
    QString DownloadFolder() override { return folder; }
    void SetStatusText(const QString& text) override { statuses.append(text); }
    // Nothing here shows a file list, so the refresh request is accepted and dropped.
    void RefreshFileList() override {}
    // The two counts are ignored; only the planned file's fetch address is kept.
    void FileStarted(qsizetype, qsizetype, const PlannedFile& file) override {
        started.append(file.fetchAddress);
    }
    void FileStored(const QString& targetPath) override { stored.append(targetPath); }
    void FileSkipped(const QString& reference, const QString& targetPath) override {
        skipped.append(reference + QStringLiteral(" | ") + targetPath);
    }
    void FileFailed(const FileFailure& failure) override { failures.push_back(failure); }

    // Joins every failure into one line each, "address: cause", and is streamed after assertions
    // so a failing run shows why transfers failed.
    std::string Failures() const {
        QStringList lines;
        for (const FileFailure& f : failures) {
            lines << f.fetchAddress + QStringLiteral(": ") + f.cause;
        }
        return lines.join(u'\n').toStdString();
    }
};

// Retries are set to zero so a failing transfer is reported once rather than repeated. A
// two-second stall timeout stops a hung local transfer from blocking a test for long. The mode
// defaults to the keyword scan.
HarvestSettings Settings(ReadingMode mode = ReadingMode::Keyword) {
    HarvestSettings settings;
    settings.mode = mode;
    settings.retries = 0;
    settings.transfer.stallTimeout = std::chrono::milliseconds(2000);
    return settings;
}

class HarvestModes : public ::testing::Test {
protected:
    // Each fixture gets a fresh temporary folder, and the host downloads into it. All members are
    // constructed before this body runs, so folder_.path() is already valid here.
    HarvestModes() { host_.folder = folder_.path(); }

    // host_ is passed twice because it serves both as the HarvestHost that supplies the address,
    // keyword and folder, and as the HarvestObserver that records events.
    HarvestOutcome Run(const HarvestSettings& settings) {
        return testing::RunHarvest(host_, host_, settings);
    }

    // Returns the full path of a name inside the temporary download folder, matching the target
    // paths the harvest reports.
    QString InFolder(const QString& name) const { return folder_.filePath(name); }

    LocalServer server_;
    LocalServer other_;  // another origin: another port
    QTemporaryDir folder_;
    Host host_;
};

// ------------------------------------------------------------------ the plan

// What a dry run prints comes from the plan: the scan's references, found
// and planned, with their resolved addresses, names and Referer.
TEST(PlanHarvest, KeywordScanResolvesNamesAndLeavesOutWhatIsNotHttp) {
    // Four references: root-relative, mailto:, protocol-relative, and one with an HTML entity. All
    // four count as found, but only the three http(s) ones are planned, so found is 4 and files
    // has 3 entries.
    const QString page = QStringLiteral(
        "<embed src=\"/a/x.gif\"><embed src=\"mailto:m@h.gif\">"
        "<embed src=\"//cdn.example/b/x.gif\"><embed src=\"c&amp;d.gif\">");
    HarvestSettings settings;
    const HarvestPlan plan =
        PlanHarvest(page, QStringLiteral("https://host/dir/page.html"), u"EMBED"_qs, settings);

    EXPECT_EQ(plan.found, 4);
    ASSERT_EQ(plan.files.size(), 3u);
    // The reference keeps the scanned text without its leading slash, while the fetch address
    // still resolves from the root rather than from /dir/.
    EXPECT_EQ(plan.files[0].reference, QStringLiteral("a/x.gif")) << "as the scan lists it";
    EXPECT_EQ(plan.files[0].fetchAddress, QStringLiteral("https://host/a/x.gif"));
    EXPECT_EQ(plan.files[0].referer, QStringLiteral("https://host/dir/page.html"));
    EXPECT_EQ(plan.files[1].fetchAddress, QStringLiteral("https://cdn.example/b/x.gif"));
    // The keyword scan does not number repeated names. Both x.gif references plan the same local
    // name, and the later file overwrites the earlier one.
    EXPECT_EQ(plan.files[1].localName, QStringLiteral("x.gif")) << "later wins, not numbered";
    // The same-origin file gets the full page address as Referer, while this cross-origin one gets
    // only the page's origin with a trailing slash.
    EXPECT_EQ(plan.files[1].referer, QStringLiteral("https://host/"));
    // The entity is decoded for fetching, so "&amp;" becomes "&" in the address. The local name on
    // the next line keeps the raw scanned text.
    EXPECT_EQ(plan.files[2].fetchAddress, QStringLiteral("https://host/dir/c&d.gif"));
    EXPECT_EQ(plan.files[2].localName, QStringLiteral("c&amp;d.gif"));

    // With sendReferer switched off, every planned file has an empty Referer, whatever its origin.
    settings.sendReferer = false;
    for (const PlannedFile& file :
         PlanHarvest(page, QStringLiteral("https://host/dir/page.html"), u"EMBED"_qs, settings)
             .files) {
        EXPECT_TRUE(file.referer.isEmpty()) << file.referer.toStdString();
    }
}

TEST(PlanHarvest, WholePageNumbersNamesAndIgnoresTheKeyword) {
    // Five references, with a/p.jpg appearing twice. The repeat is dropped, and the three
    // remaining p.jpg files are named p.jpg, p (2).jpg and p (3).jpg in page order. The query on
    // c/p.jpg stays in the fetch address but not in the name.
    const QString page = QStringLiteral(
        "<img src=\"a/p.jpg\"><img src=\"b/p.jpg\"><img src=\"a/p.jpg\">"
        "<img src=\"c/p.jpg?x=1\"><embed src=\"d.gif\">");
    HarvestSettings settings;
    settings.mode = ReadingMode::WholePage;
    const HarvestPlan plan =
        PlanHarvest(page, QStringLiteral("http://host/"), u"NOTHING-MATCHES"_qs, settings);

    QStringList names;
    for (const PlannedFile& file : plan.files) {
        names << file.localName;
    }
    EXPECT_EQ(names, (QStringList{"p.jpg", "p (2).jpg", "p (3).jpg", "d.gif"}));
    EXPECT_EQ(plan.files[2].fetchAddress, QStringLiteral("http://host/c/p.jpg?x=1"));
    EXPECT_EQ(plan.leftOut, 0);
}

// ------------------------------------------------------------- keyword scan

TEST_F(HarvestModes, KeywordReferencesResolvedAgainstTheAddressAfterRedirects) {
    // /gallery answers with a redirect to /gallery/: relative references are
    // relative to the folder, not to the root.
    server_.Redirect("/gallery", "/gallery/", 301);
    // Resolution is tested against the address after the redirect. rel.gif resolves to
    // /gallery/rel.gif and ../up/../up.gif collapses to /up.gif. The leading space of the bidi
    // reference is dropped, and its U+202E is percent-encoded as UTF-8 in the fetch address. The
    // mailto: and data: references are neither fetched nor planned.
    const QString page = QStringLiteral(
                             "<img src=\"/img/root.gif\">\n"
                             "<img src=\"//127.0.0.1:%1/cdn/far.gif\">\n"
                             "<img src=\"rel.gif\">\n"
                             "<img src=\"../up/../up.gif\">\n"
                             "<img src=\"Tom&amp;Jerry.gif\">\n"
                             "<img src=\" a\u202Egpj.gif\">\n"
                             "<img src=\"mailto:me@example.gif\">\n"
                             "<img src=\"data:image/gif;base64,R0lGOD.gif\">\n")
                             .arg(other_.port());
    server_.Serve("/gallery/", page.toUtf8(), "text/html; charset=utf-8");
    server_.Serve("/img/root.gif", "root");
    other_.Serve("/cdn/far.gif", "far");
    server_.Serve("/gallery/rel.gif", "rel");
    server_.Serve("/up.gif", "up");
    server_.Serve("/gallery/Tom&Jerry.gif", "tom");
    server_.Serve("/gallery/a\u202Egpj.gif", "bidi");
    // The address has no trailing slash. Only the 301 to /gallery/ makes rel.gif land in /gallery/
    // instead of at the root.
    host_.address = server_.Url("/gallery");

    EXPECT_EQ(Run(Settings()), HarvestOutcome::Finished) << host_.Failures();

    // Exactly one status text is set, the finishing one, with no intermediate status lines in
    // between.
    EXPECT_EQ(host_.statuses, QStringList{QStringLiteral("終了．")});
    EXPECT_EQ(host_.started, (QStringList{server_.Url("/img/root.gif"), other_.Url("/cdn/far.gif"),
                                          server_.Url("/gallery/rel.gif"), server_.Url("/up.gif"),
                                          server_.Url("/gallery/Tom&Jerry.gif"),
                                          server_.Url("/gallery/a%E2%80%AEgpj.gif")}))
        << "mailto: and data: are neither fetched nor counted";
    EXPECT_TRUE(host_.failures.empty()) << host_.Failures();
    // Names are the text after the last "/" as scanned; control and
    // bidirectional characters become "_".
    EXPECT_EQ(Entries(folder_.path()), (QStringList{"Tom&amp;Jerry.gif", "a_gpj.gif", "far.gif",
                                                    "rel.gif", "root.gif", "up.gif"}));
    EXPECT_EQ(ReadFile(InFolder("root.gif")), QByteArray("root"));
    EXPECT_EQ(ReadFile(InFolder("far.gif")), QByteArray("far"));
    EXPECT_EQ(ReadFile(InFolder("Tom&amp;Jerry.gif")), QByteArray("tom"));
    EXPECT_EQ(ReadFile(InFolder("a_gpj.gif")), QByteArray("bidi"));
}

TEST_F(HarvestModes, HostOnlyAddressResolvesAgainstTheRoot) {
    // The attribute value is unquoted; the scan still takes a.gif from it.
    server_.Serve("/", "<embed src=a.gif>", "text/html");
    server_.Serve("/a.gif", "a");
    // With no path at all, the base is the server root, so the relative a.gif is fetched from
    // /a.gif.
    host_.address = server_.Url();  // no path at all
    host_.keyword = QStringLiteral("EMBED");

    EXPECT_EQ(Run(Settings()), HarvestOutcome::Finished) << host_.Failures();
    EXPECT_EQ(host_.started, QStringList{server_.Url("/a.gif")});
    EXPECT_EQ(ReadFile(InFolder("a.gif")), QByteArray("a"));
}

TEST_F(HarvestModes, OnlyReferencesThatAreNotHttpEndWithNoFiles) {
    // Neither javascript: nor ftp: is http(s). No file is planned, the outcome is NoFiles, and the
    // status is the no-files text.
    server_.Serve("/p.html", "<img src=\"javascript:x.gif\"> <img src=\"ftp://h/y.gif\">",
                  "text/html");
    host_.address = server_.Url("/p.html");

    EXPECT_EQ(Run(Settings()), HarvestOutcome::NoFiles);
    EXPECT_EQ(host_.statuses, QStringList{QStringLiteral("ファイルが存在しない．")});
    // Only the page itself is requested; nothing is fetched for the excluded references.
    EXPECT_EQ(server_.Requests().size(), 1u);
}

// --------------------------------------------------------------- whole page

TEST_F(HarvestModes, WholePageTakesEveryPlaceOnceAndNumbersNames) {
    // The page exercises many places a file can come from: an og:image meta tag, a CSS url(),
    // srcset next to src, a repeated src, a lazy data-src with a query and a fragment, a video
    // poster and source, a cross-origin link, a link to an HTML page, a data: image, and an embed.
    const QString page = QStringLiteral(
                             "<html><head><meta property=\"og:image\" content=\"/og/cover.jpg\">"
                             "<style>body { background: url('bg.png') }</style></head><body>"
                             "<img src=\"a/p.jpg\" srcset=\"a/p-small.jpg 320w, a/p.jpg 1024w\">"
                             "<img src=\"b/p.jpg\">"
                             "<img src=\"a/p.jpg\">"
                             "<img data-src=\"lazy.webp?w=800#top\">"
                             "<video poster=\"v/poster.JPG\"><source src=\"v/clip.mp4\"></video>"
                             "<a href=\"//127.0.0.1:%1/full/p.jpg\">big</a>"
                             "<a href=\"about.html\">about</a>"
                             "<img src=\"data:image/png;base64,iVBOR.png\">"
                             "<embed src=\"keyword.swf\">"
                             "</body></html>")
                             .arg(other_.port());
    server_.Serve("/site/index.html", page.toUtf8(), "text/html; charset=utf-8");
    for (const char* path :
         {"/og/cover.jpg", "/site/bg.png", "/site/a/p.jpg", "/site/b/p.jpg", "/site/lazy.webp",
          "/site/v/poster.JPG", "/site/v/clip.mp4", "/site/keyword.swf"}) {
        // Each file's body is its own path, so reading a stored file shows which address ended up
        // under which name.
        server_.Serve(path, QByteArray(path));
    }
    other_.Serve("/full/p.jpg", "full");
    host_.address = server_.Url("/site/index.html");

    EXPECT_EQ(Run(Settings(ReadingMode::WholePage)), HarvestOutcome::Finished) << host_.Failures();

    EXPECT_EQ(host_.keywordReads, 0) << "the keyword is not read in this mode";
    // Fetches start in page order. The lazy image keeps its query but loses its fragment.
    // about.html and the data: image are not among the fetched addresses.
    EXPECT_EQ(host_.started,
              (QStringList{server_.Url("/og/cover.jpg"), server_.Url("/site/bg.png"),
                           server_.Url("/site/a/p.jpg"), server_.Url("/site/b/p.jpg"),
                           server_.Url("/site/lazy.webp?w=800"), server_.Url("/site/v/poster.JPG"),
                           server_.Url("/site/v/clip.mp4"), other_.Url("/full/p.jpg"),
                           server_.Url("/site/keyword.swf")}));
    // a/p.jpg appears in src, in srcset and in a second img, yet it is requested only once.
    EXPECT_EQ(server_.Hits("/site/a/p.jpg"), 1) << "the same address is fetched once";
    // From the srcset, only the 1024w candidate is taken, and that one equals the src; the 320w
    // file is never requested.
    EXPECT_EQ(server_.Hits("/site/a/p-small.jpg"), 0) << "only the largest candidate";
    // Entries are compared sorted. p (2).jpg and p (3).jpg come from b/p.jpg and from other_'s
    // full/p.jpg, numbered in page order.
    EXPECT_EQ(Entries(folder_.path()),
              (QStringList{"bg.png", "clip.mp4", "cover.jpg", "keyword.swf", "lazy.webp",
                           "p (2).jpg", "p (3).jpg", "p.jpg", "poster.JPG"}));
    EXPECT_EQ(ReadFile(InFolder("p.jpg")), QByteArray("/site/a/p.jpg"));
    EXPECT_EQ(ReadFile(InFolder("p (2).jpg")), QByteArray("/site/b/p.jpg"));
    EXPECT_EQ(ReadFile(InFolder("p (3).jpg")), QByteArray("full"));
    EXPECT_EQ(ReadFile(InFolder("lazy.webp")), QByteArray("/site/lazy.webp"));
}

// ------------------------------------------------------------------- types

struct TypesCase {
    // name becomes the test-instance name, and stored is the expected folder listing in sorted
    // order.
    const char* name;
    ReadingMode mode;
    TypeChoice choice;
    QStringList custom;
    QStringList stored;
};

// Prints only the case name, so a failing parameterized test is identified by it instead of by a
// byte dump.
void PrintTo(const TypesCase& c, std::ostream* os) {
    *os << c.name;
}

class TypeSets : public HarvestModes, public ::testing::WithParamInterface<TypesCase> {};

TEST_P(TypeSets, KeepTheFilesOfTheChosenSet) {
    const TypesCase& c = GetParam();
    // Four files with four extensions, one of them upper-case. The src attributes match the host's
    // default SRC keyword, so keyword mode finds all four before the type set filters them.
    server_.Serve("/t/page.html",
                  "<img src=\"a.gif\"><img src=\"b.webp\"><img src=\"c.PDF\"><img src=\"d.mp3\">",
                  "text/html");
    for (const char* name : {"a.gif", "b.webp", "c.PDF", "d.mp3"}) {
        server_.Serve(std::string("/t/") + name, name);
    }
    host_.address = server_.Url("/t/page.html");
    HarvestSettings settings = Settings(c.mode);
    settings.types = c.choice;
    settings.customTypes = c.custom;

    EXPECT_EQ(Run(settings), HarvestOutcome::Finished) << host_.Failures();
    EXPECT_EQ(Entries(folder_.path()), c.stored);
}

// ModeDefault means the classic set in keyword mode, giving only a.gif, and the media set in
// whole-page mode, giving gif, webp and mp3. The PDF is kept only through a custom list. Custom
// entries match case-insensitively with or without a leading dot: "pdf" and ".MP3" keep c.PDF and
// d.mp3.
INSTANTIATE_TEST_SUITE_P(
    Table, TypeSets,
    ::testing::Values(
        TypesCase{"keyword_default_is_classic",
                  ReadingMode::Keyword,
                  TypeChoice::ModeDefault,
                  {},
                  {"a.gif"}},
        TypesCase{"keyword_media",
                  ReadingMode::Keyword,
                  TypeChoice::Media,
                  {},
                  {"a.gif", "b.webp", "d.mp3"}},
        TypesCase{"keyword_custom",
                  ReadingMode::Keyword,
                  TypeChoice::Custom,
                  {"pdf", ".MP3"},
                  {"c.PDF", "d.mp3"}},
        TypesCase{"page_default_is_media",
                  ReadingMode::WholePage,
                  TypeChoice::ModeDefault,
                  {},
                  {"a.gif", "b.webp", "d.mp3"}},
        TypesCase{"page_classic", ReadingMode::WholePage, TypeChoice::Classic, {}, {"a.gif"}},
        TypesCase{"page_custom", ReadingMode::WholePage, TypeChoice::Custom, {"Pdf"}, {"c.PDF"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ Referer

struct RefererCase {
    const char* name;
    ReadingMode mode;
    bool send;
};

void PrintTo(const RefererCase& c, std::ostream* os) {
    *os << c.name;
}

class Referers : public HarvestModes, public ::testing::WithParamInterface<RefererCase> {};

TEST_P(Referers, FullToTheSameOriginOriginToAnotherNoneForThePage) {
    const RefererCase& c = GetParam();
    // The same page is registered under the path with its query and under the bare path, so it is
    // served however the local server matches the query.
    server_.Serve("/r/page.html?q=1",
                  QStringLiteral("<embed src=\"same.gif\"><embed src=\"//127.0.0.1:%1/x/far.gif\">")
                      .arg(other_.port())
                      .toUtf8(),
                  "text/html");
    server_.Serve("/r/page.html",
                  QStringLiteral("<embed src=\"same.gif\"><embed src=\"//127.0.0.1:%1/x/far.gif\">")
                      .arg(other_.port())
                      .toUtf8(),
                  "text/html");
    server_.Serve("/r/same.gif", "same");
    other_.Serve("/x/far.gif", "far");
    // The address carries both a query and a fragment. The expected same-origin Referer below
    // keeps the query and drops the fragment.
    host_.address = server_.Url("/r/page.html?q=1#frag");
    host_.keyword = QStringLiteral("EMBED");
    HarvestSettings settings = Settings(c.mode);
    settings.sendReferer = c.send;

    EXPECT_EQ(Run(settings), HarvestOutcome::Finished) << host_.Failures();

    // The page request itself carries no Referer, in every case.
    EXPECT_EQ(RefererSeen(server_, "/r/page.html"), "<none>");
    EXPECT_EQ(RefererSeen(server_, "/r/same.gif"),
              c.send ? server_.Url("/r/page.html?q=1").toStdString() : "<none>");
    // The cross-origin file gets only the origin of the page's server; with sending switched off,
    // it gets none.
    EXPECT_EQ(RefererSeen(other_, "/x/far.gif"),
              c.send ? server_.Url("/").toStdString() : "<none>");
}

// Both reading modes follow the same Referer rules; the third case switches sending off.
INSTANTIATE_TEST_SUITE_P(Table, Referers,
                         ::testing::Values(RefererCase{"keyword", ReadingMode::Keyword, true},
                                           RefererCase{"whole_page", ReadingMode::WholePage, true},
                                           RefererCase{"switched_off", ReadingMode::Keyword,
                                                       false}),
                         [](const auto& info) { return std::string(info.param.name); });

// An https page: its own files get the full address, a plain http file none.
TEST_F(HarvestModes, NoRefererFromHttpsToHttp) {
    // A separate TLS server with a test certificate. Its PEM is written to a file and passed as
    // caFile, so the client accepts the certificate.
    const TestCertificate certificate;
    httplib::SSLServer tls(certificate.cert(), certificate.key());
    // The handler runs on the server's thread and writes secureReferer, so the write is taken
    // under this mutex. The read happens only after the thread is joined.
    std::mutex mutex;
    std::string secureReferer = "<not requested>";
    const int tlsPort = tls.bind_to_any_port("127.0.0.1");
    tls.Get("/s/page.html", [&](const httplib::Request&, httplib::Response& res) {
        // The second embed is an absolute http address on server_, so the page links from https
        // down to plain http.
        res.set_content(QStringLiteral("<embed src=\"own.gif\"><embed src=\"%1\">")
                            .arg(server_.Url("/plain.gif"))
                            .toStdString(),
                        "text/html");
    });
    tls.Get("/s/own.gif", [&](const httplib::Request& req, httplib::Response& res) {
        const std::lock_guard lock(mutex);
        secureReferer = req.has_header("Referer") ? req.get_header_value("Referer") : "<none>";
        res.set_content("own", "image/gif");
    });
    std::thread thread([&tls] { tls.listen_after_bind(); });
    // Waits until the server thread is listening; otherwise the harvest could connect before the
    // socket accepts requests.
    while (!tls.is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    server_.Serve("/plain.gif", "plain");
    const QString caFile = InFolder(".ca.pem");
    WriteFile(caFile, certificate.Pem());
    HarvestSettings settings = Settings();
    settings.transfer.caFile = caFile;
    host_.keyword = QStringLiteral("EMBED");
    const QString page = QStringLiteral("https://127.0.0.1:%1/s/page.html").arg(tlsPort);
    host_.address = page;

    const HarvestOutcome outcome = Run(settings);
    // The server is stopped and its thread joined before any assertion, so an early failure cannot
    // leave the thread running, and secureReferer is no longer written.
    tls.stop();
    thread.join();

    EXPECT_EQ(outcome, HarvestOutcome::Finished) << host_.Failures();
    // The same-origin https file gets the full page address, while the http file on the next line
    // gets no Referer at all.
    EXPECT_EQ(secureReferer, page.toStdString());
    EXPECT_EQ(RefererSeen(server_, "/plain.gif"), "<none>");
    EXPECT_EQ(ReadFile(InFolder("plain.gif")), QByteArray("plain"));
}

// ----------------------------------------------------------- existing files

struct ExistingCase {
    const char* name;
    ExistingFiles choice;
    // name -> contents afterwards
    std::vector<std::pair<const char*, const char*>> folder;
    QStringList skippedNames;  // target names reported as skipped, in order
    // Both z.gif sources are expected to be requested this many times: once when the file is
    // replaced or kept, and zero times when it is skipped.
    int zHits;                 // requests for each of a/z.gif and b/z.gif
};

void PrintTo(const ExistingCase& c, std::ostream* os) {
    *os << c.name;
}

class ExistingFileChoices : public HarvestModes,
                            public ::testing::WithParamInterface<ExistingCase> {};

// x.gif and z.gif are there before the run; the page names x.gif, two files
// named z.gif and a new one. A file the run stored itself is never "already
// there": of two of one name the later is left, as always.
TEST_P(ExistingFileChoices, DecideBeforeTheTransferAndKeepTheLaterOfOneRun) {
    const ExistingCase& c = GetParam();
    // x.gif and z.gif already exist, with "old" bodies so a test can see whether they survived.
    WriteFile(InFolder("x.gif"), "old x");
    WriteFile(InFolder("z.gif"), "old z");
    server_.Serve("/e/page.html",
                  "<embed src=x.gif><embed src=a/z.gif><embed src=b/z.gif><embed src=new.gif>",
                  "text/html");
    server_.Serve("/e/x.gif", "new x");
    server_.Serve("/e/a/z.gif", "a z");
    server_.Serve("/e/b/z.gif", "b z");
    server_.Serve("/e/new.gif", "new");
    host_.address = server_.Url("/e/page.html");
    host_.keyword = QStringLiteral("EMBED");
    HarvestSettings settings = Settings();
    settings.existingFiles = c.choice;
    // Several at once: the two z.gif still run one after the other.
    settings.parallelTransfers = 4;

    EXPECT_EQ(Run(settings), HarvestOutcome::Finished) << host_.Failures();

    EXPECT_EQ(host_.statuses, QStringList{QStringLiteral("終了．")});
    QStringList names;
    for (const auto& [name, contents] : c.folder) {
        names << QString::fromUtf8(name);
        EXPECT_EQ(ReadFile(InFolder(QString::fromUtf8(name))), QByteArray(contents)) << name;
    }
    names.sort();
    EXPECT_EQ(Entries(folder_.path()), names);
    QStringList skipped;
    for (const QString& name : c.skippedNames) {
        // The expected skip entry is the reference, " | ", and the folder path of its last
        // segment. For example, "a/z.gif" becomes "a/z.gif | <folder>/z.gif".
        skipped << name + QStringLiteral(" | ") + InFolder(name.section(u'/', -1));
    }
    EXPECT_EQ(host_.skipped, skipped);
    EXPECT_EQ(server_.Hits("/e/a/z.gif"), c.zHits);
    EXPECT_EQ(server_.Hits("/e/b/z.gif"), c.zHits);
    // x.gif is requested only when not skipped: the skip decision is made before the transfer
    // starts.
    EXPECT_EQ(server_.Hits("/e/x.gif"), c.choice == ExistingFiles::Skip ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExistingFileChoices,
    ::testing::Values(ExistingCase{"replace",
                                   ExistingFiles::Replace,
                                   {{"x.gif", "new x"}, {"z.gif", "b z"}, {"new.gif", "new"}},
                                   {},
                                   1},
                      ExistingCase{"skip",
                                   ExistingFiles::Skip,
                                   {{"x.gif", "old x"}, {"z.gif", "old z"}, {"new.gif", "new"}},
                                   {"x.gif", "a/z.gif", "b/z.gif"},
                                   0},
                      ExistingCase{"keep_both",
                                   ExistingFiles::KeepBoth,
                                   {{"x.gif", "old x"},
                                    {"x (2).gif", "new x"},
                                    {"z.gif", "old z"},
                                    {"z (2).gif", "b z"},
                                    {"new.gif", "new"}},
                                   {},
                                   1}),
    [](const auto& info) { return std::string(info.param.name); });

struct ReadOnlyCase {
    const char* name;
    ExistingFiles choice;
    HarvestOutcome outcome;
    // The expected sorted folder listing after the run.
    QStringList entries;
};

void PrintTo(const ReadOnlyCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadOnlyFiles : public HarvestModes, public ::testing::WithParamInterface<ReadOnlyCase> {};

// The mode bits decide, not access(2): the tests may run as root, who may
// write anyway.
TEST_P(ReadOnlyFiles, AreNeverReplaced) {
    const ReadOnlyCase& c = GetParam();
    WriteFile(InFolder("x.gif"), "kept");
    // Leaves only read bits, with no write bit for anyone, so the read-only check rests on the
    // mode bits.
    fs::permissions(InFolder("x.gif").toStdString(),
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    server_.Serve("/ro/page.html", "<embed src=x.gif>", "text/html");
    server_.Serve("/ro/x.gif", "new");
    host_.address = server_.Url("/ro/page.html");
    host_.keyword = QStringLiteral("EMBED");
    HarvestSettings settings = Settings();
    settings.existingFiles = c.choice;

    // Replace refuses the read-only file and reports SomeFailed. Skip leaves it and finishes.
    // KeepBoth stores the new copy under x (2).gif.
    EXPECT_EQ(Run(settings), c.outcome);

    // In every case the read-only file keeps its old body.
    EXPECT_EQ(ReadFile(InFolder("x.gif")), QByteArray("kept"));
    EXPECT_EQ(Entries(folder_.path()), c.entries);
    if (c.outcome == HarvestOutcome::SomeFailed) {
        ASSERT_EQ(host_.failures.size(), 1u);
        // The failure's cause mentions read-only and names x.gif as its target. The file is never
        // requested, so the refusal happens before any transfer.
        EXPECT_TRUE(host_.failures[0].cause.contains("read-only")) << host_.Failures();
        EXPECT_EQ(host_.failures[0].targetPath, InFolder("x.gif"));
        EXPECT_EQ(server_.Hits("/ro/x.gif"), 0) << "refused before the transfer";
    } else {
        EXPECT_TRUE(host_.failures.empty()) << host_.Failures();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReadOnlyFiles,
    ::testing::Values(
        ReadOnlyCase{"replace", ExistingFiles::Replace, HarvestOutcome::SomeFailed, {"x.gif"}},
        ReadOnlyCase{"skip", ExistingFiles::Skip, HarvestOutcome::Finished, {"x.gif"}},
        ReadOnlyCase{"keep_both",
                     ExistingFiles::KeepBoth,
                     HarvestOutcome::Finished,
                     {"x (2).gif", "x.gif"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Two runs into one folder at once, keeping both: every file each of them
// fetched is in the folder under a name of its own.
TEST_F(HarvestModes, TwoRunsKeepingBothNeverTakeOneName) {
    // Eight names, the same in both runs; four of them there before.
    QString page;
    // Eight references, f0.gif to f7.gif, identical in both runs.
    for (int i = 0; i < 8; ++i) {
        page += QStringLiteral("<embed src=f%1.gif>").arg(i);
    }
    server_.Serve("/race/page.html", page.toUtf8(), "text/html");
    // Atomic because the handler may run on several server threads at once. Each fetch_add gives
    // every response its own number.
    std::atomic<int> served{0};
    // A regex route answers every f<digit>.gif request. Each body is "path#n" with a fresh n, so
    // no two responses are alike. The 5 ms sleep keeps transfers overlapping between the two runs.
    server_.server().Get(
        R"(/race/f\d\.gif)", [&served](const httplib::Request& req, httplib::Response& res) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            res.set_content(req.path + "#" + std::to_string(served.fetch_add(1)), "image/gif");
        });
    // f0.gif to f3.gif already exist with the same body. KeepBoth must leave them untouched and
    // store the new files under other names.
    for (int i = 0; i < 4; ++i) {
        WriteFile(InFolder(QStringLiteral("f%1.gif").arg(i)), "there before");
    }
    HarvestSettings settings = Settings();
    settings.existingFiles = ExistingFiles::KeepBoth;
    settings.parallelTransfers = 4;
    // A second host with the same address, keyword and folder; only its records are separate, so
    // each run's stored files can be counted.
    Host second;
    second.address = host_.address = server_.Url("/race/page.html");
    second.keyword = host_.keyword = QStringLiteral("EMBED");
    second.folder = host_.folder;

    constexpr int kRounds = 6;
    for (int round = 0; round < kRounds; ++round) {
        // Each round builds its own pools, cancel tokens, clients and jobs, so the two runs share
        // nothing but the folder and the server.
        ConnectionPool poolFirst;
        CancelToken cancelFirst;
        TransferClient firstClient(poolFirst, cancelFirst, settings.transfer);
        ConnectionPool poolSecond;
        CancelToken cancelSecond;
        TransferClient secondClient(poolSecond, cancelSecond, settings.transfer);
        HarvestJob firstJob(firstClient, host_, host_, settings);
        HarvestJob secondJob(secondClient, second, second, settings);
        // Value-initialized so the variable holds something defined before the other thread
        // assigns it; it is read only after join.
        HarvestOutcome firstOutcome{};
        // The first job runs on another thread while the second runs here, so both race for names
        // in the folder; join comes before either outcome is checked.
        std::thread other([&] { firstOutcome = firstJob.Run(); });
        const HarvestOutcome secondOutcome = secondJob.Run();
        other.join();
        ASSERT_EQ(firstOutcome, HarvestOutcome::Finished) << host_.Failures();
        ASSERT_EQ(secondOutcome, HarvestOutcome::Finished) << second.Failures();
    }

    // Every body served is in exactly one file, and the files there before stayed.
    QSet<QByteArray> bodies;
    // Counts the files that kept the pre-run body; every other file must hold a body seen nowhere
    // else.
    int before = 0;
    const QStringList entries = Entries(folder_.path());
    for (const QString& name : entries) {
        const QByteArray bytes = ReadFile(InFolder(name));
        if (bytes == "there before") {
            ++before;
            continue;
        }
        EXPECT_FALSE(bodies.contains(bytes)) << bytes.constData();
        bodies.insert(bytes);
    }
    EXPECT_EQ(before, 4);
    // With six rounds, two runs and eight files, the server answers 96 requests. All 96 bodies
    // must be distinct files, so the folder holds 100 entries counting the four old files, and the
    // two hosts report 96 stores between them.
    EXPECT_EQ(bodies.size(), served.load());
    EXPECT_EQ(served.load(), 2 * kRounds * 8);
    EXPECT_EQ(entries.size(), 4 + 2 * kRounds * 8) << entries.join(u',').toStdString();
    EXPECT_EQ(host_.stored.size() + second.stored.size(), qsizetype(2 * kRounds * 8));
}

}  // namespace
}  // namespace zamuro
