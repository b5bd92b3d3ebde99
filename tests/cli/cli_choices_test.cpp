// The choices of `zamuro-cli harvest` that decide where files go and
// which are left out: the archive, folder templates and picture sizes.
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <atomic>
#include <memory>
#include <string>

#include "local_server.h"
#include "run_cli.h"
#include "test_files.h"
#include "test_pictures.h"

namespace zamuro {
namespace {

using testing::Entries;
using testing::LocalServer;
using testing::Picture;
using testing::ReadFile;
using testing::RunCli;

// A GIF of one colour: 3-bit codes, a clear code before every two pixels
// so the code width never grows.
QByteArray Gif(int width, int height) {
    // Splits a value into two bytes, low byte first, as GIF stores its numbers: 640 gives 0x80
    // then 0x02, since 640 = 2 × 256 + 128.
    const auto le16 = [](int v) {
        QByteArray two;
        two += char(v & 0xff);
        two += char((v >> 8) & 0xff);
        return two;
    };
    QByteArray gif("GIF89a");
    // The screen size written here, and again in the image descriptor below, is the size a reader
    // of the header alone finds; the bytes after it are the same for every picture this makes.
    gif += le16(width) + le16(height) + QByteArray("\x80\x00\x00", 3) + QByteArray(6, '\0');
    // ',' opens the image descriptor, placed at 0,0 with the picture's full size; the last byte is
    // the starting code size that makes the first codes three bits wide.
    gif += ',' + le16(0) + le16(0) + le16(width) + le16(height) + QByteArray("\x00\x02", 2);
    QByteArray codes;
    // bits holds code bits not yet written out, count how many of them there are; codes collects
    // the finished bytes.
    quint32 bits = 0;
    int count = 0;
    // Packs each 3-bit code above the pending bits, low bit first, and writes out every full byte:
    // after three calls count is 9, one byte leaves and count drops to 1.
    const auto put = [&](int code) {
        bits |= quint32(code) << count;
        count += 3;
        while (count >= 8) {
            codes += char(bits & 0xff);
            bits >>= 8;
            count -= 8;
        }
    };
    // Each turn covers two pixels, or one when only one is left: for 3 pixels the codes are 4 0 0,
    // then 4 0, then the closing 5 after the loop.
    for (int left = width * height; left > 0; left -= 2) {
        put(4);
        put(0);
        if (left > 1) {
            put(0);
        }
    }
    put(5);
    // The last partial byte goes out with its unused high bits zero.
    if (count > 0) {
        codes += char(bits & 0xff);
    }
    // The code bytes go out in blocks of at most 255, each after its length byte: 600 bytes make
    // blocks of 255, 255 and 90.
    for (qsizetype i = 0; i < codes.size(); i += 255) {
        const QByteArray block = codes.mid(i, 255);
        gif += char(block.size()) + block;
    }
    // A zero-length block ends the image data and ';' ends the file.
    gif += QByteArray("\x00;", 2);
    return gif;
}

// A JPEG of `width` x `height` whose Exif segment, ahead of the picture,
// holds a thumbnail JPEG of another size.
QByteArray JpegWithThumbnail(int width, int height, int thumbWidth, int thumbHeight) {
    // main is the picture whose size must decide; thumb is the picture placed ahead of it.
    const QByteArray main = Picture(width, height, "jpeg");
    const QByteArray thumb = Picture(thumbWidth, thumbHeight, "jpeg");
    // The whole thumbnail JPEG follows the Exif identifier, markers and all, so the first frame
    // header in the file is the thumbnail's; only a reader that skips whole segments by their
    // length reaches the main picture's.
    const QByteArray payload = QByteArray("Exif\0\0", 6) + thumb;
    // The length is big-endian and counts its own two bytes, hence the +2: a 706-byte payload
    // gives 708, written as 0x02 then 0xC4. The payload must stay under 65534 bytes to fit.
    const int length = int(payload.size()) + 2;
    QByteArray app1("\xff\xe1", 2);
    app1 += char(length >> 8);
    app1 += char(length & 0xff);
    app1 += payload;
    // The segment goes right after the main JPEG's first two bytes, its start-of-image marker, and
    // before every other segment of it.
    return main.left(2) + app1 + main.mid(2);
}

// Fixture for the tests here: a local server the program fetches from, and a temporary folder it
// writes into, deleted when the fixture ends.
class CliChoices : public ::testing::Test {
protected:
    // Stops the test at once if the temporary folder could not be made, since every test writes
    // into it.
    void SetUp() override { ASSERT_TRUE(folder_.isValid()); }
    // Serves an HTML page with one <embed> per reference, each written as given, so relative
    // references resolve against path; head goes first, such as the <title> the folder templates
    // read.
    void ServePage(const std::string& path, const QStringList& references,
                   const QString& head = QString()) {
        QString page = head;
        for (const QString& r : references) {
            page += QStringLiteral("<embed src=\"%1\">\n").arg(r);
        }
        server_.Serve(path, page.toUtf8(), "text/html; charset=utf-8");
    }

    LocalServer server_;
    // Parent of every download folder, so a test can check that nothing lands beside them.
    QTemporaryDir folder_;
};

// Two runs at once add to one archive: every line whole, every address
// once; a later run leaves them all out, fetching none.
TEST_F(CliChoices, ArchiveIsSharedByConcurrentRunsAndSkipsOnTheNextRun) {
    // 60 files per page and two pages give 120 archive lines.
    constexpr int kFiles = 60;
    // Long names make torn or interleaved lines likely if writes were split.
    const QString padding(180, u'x');
    QStringList first;
    QStringList second;
    QSet<QString> expected;
    for (int i = 0; i < kFiles; ++i) {
        // Both pages use the same 60 names, under /p1/ and /p2/, so only the full address tells
        // the two files apart in the archive.
        for (auto [list, dir] : {std::pair{&first, "p1"}, std::pair{&second, "p2"}}) {
            const QString name = QStringLiteral("%1-%2.gif").arg(padding).arg(i);
            const std::string path = std::string("/") + dir + "/" + name.toStdString();
            server_.Serve(path, QByteArray("gif ") + dir);
            *list << name;
            // The archive is expected to hold each address exactly as the server gives it.
            expected.insert(server_.Url(QString::fromStdString(path)));
        }
    }
    ServePage("/p1/page.html", first);
    ServePage("/p2/page.html", second);
    const QString archive = folder_.filePath("archive.txt");
    // Separate folders, so the two runs never compete for one file name.
    QDir(folder_.path()).mkpath("one");
    QDir(folder_.path()).mkpath("two");

    QProcess a;
    QProcess b;
    // Starts a run without waiting for it, so the two runs overlap; -j 8 puts several transfers of
    // each run in flight at once.
    const auto start = [&](QProcess& p, const char* dir, const char* page) {
        p.start(QStringLiteral(ZAMURO_CLI_PATH),
                {"harvest", "-j", "8", "--archive", archive, "--dir", folder_.filePath(dir),
                 server_.Url(page)});
    };
    start(a, "one", "/p1/page.html");
    start(b, "two", "/p2/page.html");
    // Each run gets 60 seconds; the exit codes are read only after both have ended.
    ASSERT_TRUE(a.waitForFinished(60000));
    ASSERT_TRUE(b.waitForFinished(60000));
    EXPECT_EQ(a.exitCode(), 0) << a.readAllStandardError().constData();
    EXPECT_EQ(b.exitCode(), 0) << b.readAllStandardError().constData();

    const QByteArray text = ReadFile(archive);
    // A last line cut short would leave the file without its final newline.
    ASSERT_TRUE(text.endsWith('\n'));
    const QStringList lines = QString::fromUtf8(text).split(u'\n', Qt::SkipEmptyParts);
    // A torn or merged line would change this count or give a line that is not in expected; a line
    // written twice would push the count past 120.
    EXPECT_EQ(lines.size(), 2 * kFiles);
    EXPECT_EQ(QSet<QString>(lines.begin(), lines.end()), expected);

    // The rerun fetches the page only.
    QTemporaryDir again;
    ASSERT_TRUE(again.isValid());
    // The requests made so far, so the count can show what the rerun adds.
    const size_t before = server_.Requests().size();
    const auto r = RunCli(
        {"harvest", "--archive", archive, "--dir", again.path(), server_.Url("/p1/page.html")});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(r.out, QByteArray("終了．\n"));
    // Every file is already in the archive, so the new folder stays empty.
    EXPECT_TRUE(Entries(again.path()).isEmpty());
    EXPECT_TRUE(r.err.contains((first[0] + QStringLiteral(": skipped, 取得済み\n")).toUtf8()))
        << r.err.constData();
    // Exactly one new request, for the page itself; no file is fetched again.
    EXPECT_EQ(server_.Requests().size(), before + 1);
    // The rerun writes nothing, so the archive stays byte for byte as it was.
    EXPECT_EQ(ReadFile(archive), text) << "nothing added twice";
}

// The folder a template names, hostile titles included: it always stays
// inside the download folder, one safe name per level.
struct TemplateCase {
    // Used as the test's name and printed by PrintTo.
    const char* name;
    const char* head;  // ahead of the page's references
    // Passed to --dir-template.
    const char* folderTemplate;
    const char* folder;  // under the download folder; "{date}" is today
};

// gtest prints a failing case by its name instead of by the raw bytes of the struct.
void PrintTo(const TemplateCase& c, std::ostream* os) {
    *os << c.name;
}

// Runs the fixture once for each TemplateCase.
class CliFolderTemplate : public CliChoices, public ::testing::WithParamInterface<TemplateCase> {};

TEST_P(CliFolderTemplate, StoresIntoASafeSubfolder) {
    server_.Serve("/dir/a.gif", "gif bytes");
    ServePage("/dir/page.html", {"a.gif"}, QString::fromUtf8(GetParam().head));
    // Downloads go into dl inside the temporary folder, so the check below can see anything made
    // beside it.
    const QString download = folder_.filePath("dl");
    const auto r =
        RunCli({"harvest", "--dir-template", QString::fromUtf8(GetParam().folderTemplate), "--dir",
                download, server_.Url("/dir/page.html")});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    QString folder = QString::fromUtf8(GetParam().folder);
    // For the date case, the expected folder is built from today's date in the yyyy-MM-dd form.
    folder.replace("{date}", QDate::currentDate().toString("yyyy-MM-dd"));
    EXPECT_EQ(ReadFile(download + u'/' + folder + "/a.gif"), QByteArray("gif bytes"))
        << r.err.constData();
    EXPECT_EQ(Entries(folder_.path()), QStringList{"dl"}) << "nothing outside the folder";
    EXPECT_EQ(Entries(download), QStringList{folder.section(u'/', 0, 0)});
}

// The title's character reference is decoded, so "Cats &amp; Dogs" gives "Cats & Dogs"; a missing
// or blank title falls back to the page's file name. A slash inside a title becomes "_", and so
// does a leading dot, so "../../x" gives "_._.._x". The template's own slash still makes a level,
// though its ".." becomes "_.". A title reading "{host}" stays text and is not filled in again.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliFolderTemplate,
    ::testing::Values(
        TemplateCase{"host_and_title", "<title>Cats &amp; Dogs</title>", "{host}/{page}",
                     "127.0.0.1/Cats & Dogs"},
        TemplateCase{"no_title", "", "{page}", "page.html"},
        TemplateCase{"blank_title", "<title>  </title>", "{page}", "page.html"},
        TemplateCase{"date", "", "{date}-{host}", "{date}-127.0.0.1"},
        TemplateCase{"title_dot_dot", "<title>..</title>", "{page}", "_."},
        TemplateCase{"title_climbs", "<title>../../x</title>", "{page}/y", "_._.._x/y"},
        TemplateCase{"title_absolute", "<title>/etc</title>", "{page}", "_etc"},
        // The HTML parser drops a reference to a control character; a raw
        // one is made safe.
        TemplateCase{"title_control", "<title>a&#1;b\x7f</title>", "{page}", "ab_"},
        TemplateCase{"title_names_a_field", "<title>{host}</title>", "{page}", "{host}"},
        TemplateCase{"template_climbs", "", "../{host}", "_./127.0.0.1"}),
    [](const auto& info) { return std::string(info.param.name); });

// Pictures smaller than --min-width/--min-height are left out, by the size
// in their header; what is not a picture passes.
struct PixelCase {
    const char* name;
    // Builds the bytes to serve; it is a function so each case makes them only when it runs.
    QByteArray (*bytes)();
    const char* file;
    // Whether the file is expected in the folder afterwards.
    bool stored;
};

void PrintTo(const PixelCase& c, std::ostream* os) {
    *os << c.name;
}

class CliPixels : public CliChoices, public ::testing::WithParamInterface<PixelCase> {};

TEST_P(CliPixels, LeaveOutSmallPictures) {
    const QString file = QString::fromUtf8(GetParam().file);
    server_.Serve("/dir/" + file.toStdString(), GetParam().bytes());
    ServePage("/dir/page.html", {file});
    // bin among --types lets the file that is no picture through to the size check; the limits are
    // 200 pixels wide and 150 high.
    const auto r =
        RunCli({"harvest", "--types", "png,jpg,gif,webp,bin", "--min-width", "200", "--min-height",
                "150", "--dir", folder_.path(), server_.Url("/dir/page.html")});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(Entries(folder_.path()), GetParam().stored ? QStringList{file} : QStringList{})
        << r.err.constData();
    // A file left out is reported on standard error as skipped, with the reason.
    if (!GetParam().stored) {
        EXPECT_TRUE(r.err.contains((file + ": skipped, smaller than ").toUtf8()))
            << r.err.constData();
    }
}

// A picture passes only when it meets both limits: 199 × 500 fails on width and 500 × 149 on
// height. With an Exif thumbnail only the main picture counts, whichever way round. A PNG cut
// after its header still shows 100 × 100 and is left out. One cut to 12 bytes ends before its
// size, so nothing is known and it is stored, like bytes that are no picture whatever their name.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliPixels,
    ::testing::Values(
        PixelCase{"png_large", [] { return Picture(300, 200, "png"); }, "a.png", true},
        PixelCase{"png_narrow", [] { return Picture(199, 500, "png"); }, "a.png", false},
        PixelCase{"png_low", [] { return Picture(500, 149, "png"); }, "a.png", false},
        PixelCase{"jpeg_large", [] { return Picture(400, 300, "jpeg"); }, "a.jpg", true},
        PixelCase{"jpeg_small", [] { return Picture(100, 80, "jpeg"); }, "a.jpg", false},
        PixelCase{"jpeg_small_thumbnail_large_picture",
                  [] { return JpegWithThumbnail(400, 300, 64, 48); }, "a.jpg", true},
        PixelCase{"jpeg_large_thumbnail_small_picture",
                  [] { return JpegWithThumbnail(64, 48, 400, 300); }, "a.jpg", false},
        PixelCase{"gif_large", [] { return Gif(640, 480); }, "a.gif", true},
        PixelCase{"gif_small", [] { return Gif(16, 16); }, "a.gif", false},
        PixelCase{"webp_large", [] { return Picture(300, 300, "webp"); }, "a.webp", true},
        PixelCase{"webp_small", [] { return Picture(120, 300, "webp"); }, "a.webp", false},
        PixelCase{"truncated_after_header", [] { return Picture(100, 100, "png").chopped(10); },
                  "a.png", false},
        PixelCase{"truncated_in_header", [] { return Picture(100, 100, "png").left(12); }, "a.png",
                  true},
        PixelCase{"not_a_picture", [] { return QByteArray(5000, 'z'); }, "a.bin", true},
        PixelCase{"text_named_as_picture", [] { return QByteArray("hello"); }, "a.gif", true}),
    [](const auto& info) { return std::string(info.param.name); });

// The header decides: a small picture's transfer stops as soon as its
// header has arrived, long before its end.
TEST_F(CliChoices, MinWidthStopsTheTransferAtTheHeader) {
    // 256 MiB declared (268435456 bytes); the check below allows less than 32 MiB of it to be
    // sent.
    constexpr size_t kDeclared = size_t(256) << 20;
    // The first 64 bytes of a 50 × 50 PNG: its header, showing a width well under the 200-pixel
    // limit.
    const QByteArray header = Picture(50, 50, "png").left(64);
    // Written on the server's thread and read here afterwards, so it is atomic, and shared so each
    // copy of the lambdas keeps it alive.
    auto sent = std::make_shared<std::atomic<size_t>>(0);
    server_.Route("/dir/big.png", [sent, header](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(
            kDeclared, "image/png",
            [sent, header](size_t offset, size_t length, httplib::DataSink& sink) {
                // At most 64 KiB per call, all filler except where the header goes.
                std::string bytes(std::min<size_t>(64 * 1024, length), 'p');
                if (offset == 0) {
                    // Only the first chunk carries the header; the rest is filler the program
                    // never needs.
                    bytes.replace(0, size_t(header.size()), header.toStdString());
                }
                // Records how far the server got: the end offset of the last chunk written.
                sent->store(offset + bytes.size());
                // The write's result is returned, so the transfer ends once a write fails.
                return sink.write(bytes.data(), bytes.size());
            });
    });
    ServePage("/dir/page.html", {"big.png"});
    const auto r = RunCli({"harvest", "--types", "png", "--min-width", "200", "--dir",
                           folder_.path(), server_.Url("/dir/page.html")});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(r.err.contains("big.png: skipped, smaller than 200 px\n")) << r.err.constData();
    EXPECT_TRUE(Entries(folder_.path()).isEmpty());
    // Far less than the declared 256 MiB goes out, because the header alone shows the picture is
    // 50 pixels wide.
    EXPECT_LT(sent->load(), size_t(32) << 20) << "the server sent most of the file";
}

}  // namespace
}  // namespace zamuro
