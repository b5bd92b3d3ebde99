// Pages written to attack the renderer, each rendered offscreen with a short
// render time: every one ends within the render time and the renderer's
// grace, writes nothing to $HOME or the temporary folder, leaves no process
// behind, and its processes together never hold more than 1.5 GiB. Skipped
// when the renderer is not built (no Qt WebEngine).
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "../support/local_server.h"
#include "../support/render_program.h"
#include "rendered_reading.h"
#include "retrieval_error.h"

namespace zamuro {
namespace {

using namespace std::chrono_literals;

constexpr auto kRenderTime = 3s;
// The renderer is killed this long after the render time; a little more for
// the kill itself and the machine being busy.
constexpr auto kLongest = kRenderTime + 5s + 1500ms;
constexpr qint64 kMaxGroupBytes = qint64(3) << 29;  // 1.5 GiB

struct HostilePage {
    const char* name;
    // The page, served as /page.html; "PORT" is the server's port.
    const char* html;
    // Text the report's document must hold (what the page saw), if any.
    const char* shows = "";
    // Text it must not hold (something it was granted).
    const char* never = "granted";
};

void PrintTo(const HostilePage& page, std::ostream* os) {
    *os << page.name;
}

// The processes carrying `mark` in their environment (the renderer and its
// helpers inherit it from the test), other than this one.
struct Marked {
    int count = 0;
    qint64 residentBytes = 0;
};

Marked FindMarked(const QByteArray& mark) {
    static const qint64 page = ::sysconf(_SC_PAGESIZE);
    Marked found;
    const QString self = QString::number(::getpid());
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        if (pid.isEmpty() || !pid.front().isDigit() || pid == self) {
            continue;
        }
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        if (!environ.open(QIODevice::ReadOnly) || !environ.readAll().contains(mark)) {
            continue;
        }
        QFile statm(QStringLiteral("/proc/%1/statm").arg(pid));
        if (!statm.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QList<QByteArray> fields = statm.readAll().split(' ');
        const qint64 resident = fields.value(1).toLongLong() * page;
        if (resident > 0) {  // a zombie has none: it is gone
            ++found.count;
            found.residentBytes += resident;
        }
    }
    return found;
}

// Every file and folder under `root`, relative to it.
QStringList Everything(const QString& root) {
    QStringList all;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        all.append(QDir(root).relativeFilePath(it.next()));
    }
    return all;
}

class HostilePagesTest : public ::testing::TestWithParam<HostilePage> {
protected:
    void SetUp() override {
        program_ = testing::RenderProgram();
        if (program_.isEmpty() || !QFileInfo(program_).isExecutable()) {
            GTEST_SKIP() << "zamuro-render is not built (no Qt WebEngine)";
        }
        ASSERT_TRUE(scratch_.isValid());
        const unsigned char gif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01,
                                     0x00, 0x80, 0x00, 0x00, 0xff, 0xff, 0xff, 0x00, 0x00,
                                     0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01,
                                     0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3b};
        server_.Serve("/a.gif", QByteArray(reinterpret_cast<const char*>(gif), sizeof gif),
                      "image/gif");
        server_.Serve("/other.html", "<p>elsewhere</p>", "text/html");
        server_.Route("/file.bin", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Content-Disposition", "attachment; filename=\"file.bin\"");
            res.set_content(std::string(1 << 20, 'd'), "application/octet-stream");
        });
        server_.Redirect("/loop", "/loop");
        server_.Hang("/poll");
        QByteArray html = GetParam().html;
        html.replace("PORT", QByteArray::number(server_.port()));
        server_.Serve("/page.html", html, "text/html");
    }

    QString program_;
    testing::LocalServer server_;
    QTemporaryDir scratch_;
};

TEST_P(HostilePagesTest, EndsInTimeWritesNothingLeavesNothing) {
    const HostilePage& c = GetParam();
    // A home and a temporary folder of the renderer's own, to see what it
    // writes; a mark in its environment, to find its processes.
    const QString home = scratch_.filePath(QStringLiteral("home"));
    const QString tmp = scratch_.filePath(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(home) && QDir().mkpath(tmp));
    const QByteArray mark = "ZAMURO_HOSTILE_MARK=" + QByteArray::number(::getpid()) + c.name;
    const QByteArray saved[] = {qgetenv("HOME"), qgetenv("TMPDIR")};
    qputenv("HOME", home.toUtf8());
    qputenv("TMPDIR", tmp.toUtf8());
    qputenv("ZAMURO_HOSTILE_MARK", mark.mid(mark.indexOf('=') + 1));

    std::atomic<bool> running{true};
    std::atomic<qint64> peak{0};
    std::thread sampler([&] {
        while (running) {
            peak = std::max(peak.load(), FindMarked(mark).residentBytes);
            std::this_thread::sleep_for(50ms);
        }
    });
    RenderOptions options;
    options.program = program_;
    options.renderTime = kRenderTime;
    // Chromium's sandbox does not start as root (the build container).
    options.noSandbox = ::geteuid() == 0;
    std::vector<int> seconds;
    options.onSecond = [&seconds](int n) { seconds.push_back(n); };
    CancelToken cancel;
    QElapsedTimer clock;
    clock.start();
    QString cause = QStringLiteral("report whole");
    std::optional<RenderedPage> page;
    try {
        page = RenderPage(QUrl(server_.Url(QStringLiteral("/page.html"))), options, cancel);
        if (page->timedOut) {
            cause = QStringLiteral("report at the render time");
        }
    } catch (const RetrievalError& e) {
        cause = e.cause();
    }
    const qint64 ms = clock.elapsed();
    // Killed processes are reaped by the system a moment later.
    Marked left = FindMarked(mark);
    for (int i = 0; i < 20 && left.count > 0; ++i) {
        std::this_thread::sleep_for(50ms);
        left = FindMarked(mark);
    }
    running = false;
    sampler.join();
    server_.Release();
    qputenv("HOME", saved[0]);
    qputenv("TMPDIR", saved[1]);
    qunsetenv("ZAMURO_HOSTILE_MARK");

    std::printf("[ page ] %-18s %6.2f s  peak %7.1f MiB  %s\n", c.name, double(ms) / 1000,
                double(peak) / (1024 * 1024), qPrintable(cause));
    EXPECT_LE(ms, std::chrono::milliseconds(kLongest).count()) << cause.toStdString();
    EXPECT_EQ(left.count, 0) << "renderer processes left";
    EXPECT_LE(peak.load(), kMaxGroupBytes);
    EXPECT_EQ(Everything(home), QStringList()) << "written to $HOME";
    EXPECT_EQ(Everything(tmp), QStringList()) << "written to the temporary folder";
    // The status counts whole seconds, one after the other.
    for (size_t i = 0; i < seconds.size(); ++i) {
        EXPECT_EQ(seconds[i], int(i) + 1);
    }
    if (*c.shows != '\0') {
        ASSERT_TRUE(page) << cause.toStdString();
        EXPECT_TRUE(page->dom.contains(QString::fromUtf8(c.shows))) << c.shows;
    }
    if (page) {
        EXPECT_FALSE(page->dom.contains(QString::fromUtf8(c.never))) << c.never;
    }
    if (page) {
        // Still the page asked for: no navigation took it elsewhere.
        EXPECT_EQ(page->finalAddress.path(), QStringLiteral("/page.html"));
        EXPECT_LE(page->dom.size(), 32 * 1024 * 1024);
    }
}

// Each page's script writes what it got into the document, where the report
// shows it.
INSTANTIATE_TEST_SUITE_P(
    Pages, HostilePagesTest,
    ::testing::Values(
        HostilePage{"endless_loop", "<p>x</p><script>for (;;) {}</script>"},
        HostilePage{"endless_allocation",
                    "<script>const a = []; for (;;) a.push(new Array(1e6).fill(1.5));</script>"},
        HostilePage{"popup_flood",
                    "<p id=o>start</p><script>let n = 0; setInterval(() => {"
                    " for (let i = 0; i < 100; ++i) if (window.open('/other.html?' + n++))"
                    " o.textContent = 'gran' + 'ted'; }, 10);</script>",
                    "start"},
        HostilePage{"dialog_loop",
                    "<p id=o></p><script>let r = 0; for (let i = 0; i < 1000; ++i) {"
                    " alert(i); if (confirm('?')) r++; if (prompt('?', 'x') !== null) r++; }"
                    " o.textContent = 'answers:' + r;</script>",
                    "answers:0"},
        HostilePage{"to_file",
                    "<p>stay</p><script>onload = () =>"
                    " { location = 'file:///etc/passwd'; };</script>",
                    "stay"},
        HostilePage{"to_data",
                    "<p>stay</p><script>onload = () =>"
                    " { location = 'data:text/html,<p>data</p>'; };</script>",
                    "stay"},
        HostilePage{"to_other_site",
                    "<p>stay</p><script>onload = () =>"
                    " { location = 'http://localhost:PORT/other.html'; };</script>",
                    "stay"},
        HostilePage{"download",
                    "<p>stay</p><a id=d href=/file.bin download>f</a><script>onload = () =>"
                    " { d.click(); setTimeout(() => location = '/file.bin', 200); };</script>",
                    "stay"},
        HostilePage{"long_poll",
                    "<p>poll</p><script>fetch('/poll'); setInterval(() =>"
                    " fetch('/poll?' + Date.now()), 100);</script>",
                    "poll"},
        HostilePage{"infinite_scroll",
                    "<div id=l></div><script>let n = 0; const more = () => {"
                    " for (let i = 0; i < 50; ++i) { const d = document.createElement('div');"
                    " d.style.height = '40px'; d.textContent = 'row' + n++; l.appendChild(d); } };"
                    " more(); addEventListener('scroll', more);</script>",
                    "row0"},
        HostilePage{"images_100000",
                    "<div id=g></div><script>let h = ''; for (let i = 0; i < 100000; ++i)"
                    " h += '<img src=/a.gif?' + (i % 100) + '>'; g.innerHTML = h;</script>"},
        HostilePage{
            "permissions",
            "<p id=o></p><script>const say = (k, ok) =>"
            " o.textContent += k + '-' + (ok ? 'gran' + 'ted' : 'de' + 'nied') + ';';"
            "const ask = (k, p) => p.then(() => say(k, 1), () => say(k, 0));"
            "ask('camera', navigator.mediaDevices.getUserMedia({video: true}));"
            "ask('mic', navigator.mediaDevices.getUserMedia({audio: true}));"
            "navigator.geolocation.getCurrentPosition(() => say('location', 1),"
            " () => say('location', 0));"
            "Notification.requestPermission().then(p => say('notify', p === 'gran' + 'ted'));"
            "</script>",
            "location-denied"},
        HostilePage{"console_gigabyte",
                    "<p>talk</p><script>const s = 'x'.repeat(1 << 20);"
                    " for (let i = 0; i < 1024; ++i) console.log(s);</script>"},
        HostilePage{"redirect_loop", "<script>location = '/loop';</script>"},
        HostilePage{"five_million_nodes",
                    "<div id=g></div><script>g.innerHTML = '<i></i>'.repeat(5000000);</script>"},
        HostilePage{"report_line_100_mib",
                    "<p id=o></p><script>const s = 'y'.repeat(100 << 20);"
                    " o.textContent = s; const i = new Image(); i.src = 'data:image/gif,' + s;"
                    " document.body.appendChild(i);</script>"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zamuro
