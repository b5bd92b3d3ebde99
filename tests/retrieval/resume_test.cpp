// A file whose transfer breaks after some bytes is continued where it
// stopped (Range and If-Range), or fetched whole again when the server
// sends it whole, never stored wrong.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "harvest_job.h"
#include "test_bytes.h"
#include "test_files.h"
#include "test_host.h"

namespace zamuro {
namespace {

using testing::RandomBytes;
using testing::ReadFile;

// A plain HTTP/1.1 server on 127.0.0.1 that answers each request as the
// test's handler says, and may break the connection after part of the body:
// what a server dropping a transfer does. One connection per request.
class BreakingServer {
public:
    // One parsed request: only the path from the request line and the header fields are kept, and
    // any request body is ignored.
    struct Request {
        std::string path;
        std::map<std::string, std::string> headers;  // names lower case
    };
    // head has no trailing CRLF because Serve appends Connection: close and the blank line itself.
    struct Answer {
        std::string head;  // status line and headers, without the blank line
        QByteArray body;
        // -1 sends the whole body; with a value from 0 up, at most that many body bytes go out and
        // the connection closes while Content-Length still announces the full size.
        qint64 breakAfter = -1;  // body bytes sent before the connection breaks
    };
    using Handler = std::function<Answer(const Request&)>;

    // Binding port 0 on loopback lets the system pick a free port, which getsockname then reads
    // back. Any failing step throws before the thread starts.
    explicit BreakingServer(Handler handler) : handler_(std::move(handler)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(listener_, 16) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("cannot listen on 127.0.0.1");
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~BreakingServer() {
        // stopping_ is set first, and shutting down and closing the listener make the accept the
        // thread is blocked in fail, so Serve returns and join can finish.
        stopping_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        thread_.join();
    }

    QString Url(const std::string& path) const {
        return QStringLiteral("http://127.0.0.1:%1").arg(port_) + QString::fromStdString(path);
    }
    // sent_ totals the body bytes of every answer. lastSent_ holds only the latest answer's, which
    // the tests use to tell a continued transfer from a whole one.
    qint64 bodyBytesSent() const { return sent_; }
    qint64 lastBodyBytesSent() const { return lastSent_; }
    std::vector<Request> requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void Serve() {
        while (!stopping_) {
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0) {
                return;
            }
            std::string text;
            char buffer[4096];
            // Reads until the blank line that ends the headers. If the peer closes or reading
            // fails first, whatever text arrived is parsed as it is.
            while (text.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::read(fd, buffer, sizeof(buffer));
                if (n <= 0) {
                    break;
                }
                text.append(buffer, size_t(n));
            }
            Request request;
            std::istringstream lines(text);
            std::string line;
            std::getline(lines, line);
            // The path lies between the first and second spaces: "GET /a.gif HTTP/1.1" gives
            // "/a.gif".
            request.path = line.substr(line.find(' ') + 1);
            request.path = request.path.substr(0, request.path.find(' '));
            // getline removes the \n but keeps the \r, so the blank line that ends the headers
            // reads as "\r".
            while (std::getline(lines, line) && line != "\r") {
                const size_t colon = line.find(':');
                if (colon == std::string::npos) {
                    continue;
                }
                std::string name = line.substr(0, colon);
                for (char& c : name) {
                    c = char(std::tolower(static_cast<unsigned char>(c)));
                }
                std::string value = line.substr(colon + 1);
                value.erase(0, value.find_first_not_of(' '));
                // Leading spaces and the trailing \r and spaces are trimmed, so "Range:
                // bytes=5-\r" stores "bytes=5-" under "range".
                value.erase(value.find_last_not_of("\r ") + 1);
                request.headers[name] = value;
            }
            {
                std::lock_guard lock(mutex_);
                requests_.push_back(request);
            }
            // The request is recorded before the handler runs, so requests() also lists requests
            // whose answer was broken off.
            const Answer answer = handler_(request);
            const std::string head = answer.head + "\r\nConnection: close\r\n\r\n";
            // For example, a 3 MiB body with breakAfter 2 MiB sends 2097152 body bytes, and a
            // breakAfter larger than the body sends the whole body.
            const qint64 send = answer.breakAfter >= 0
                                    ? std::min<qint64>(answer.breakAfter, answer.body.size())
                                    : answer.body.size();
            // Counted before it goes: the client may have read the whole
            // answer, and the test looked, before the last write returns.
            sent_ += send;
            lastSent_ = send;
            WriteAll(fd, head.data(), head.size());
            WriteAll(fd, answer.body.constData(), size_t(send));
            ::close(fd);
        }
    }
    static void WriteAll(int fd, const char* data, size_t size) {
        while (size > 0) {
            // MSG_NOSIGNAL stops a client that has already closed from raising SIGPIPE; a failed
            // or empty send just ends the write.
            const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
            if (n <= 0) {
                return;
            }
            data += n;
            size -= size_t(n);
        }
    }

    Handler handler_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<qint64> sent_{0};
    std::atomic<qint64> lastSent_{0};
    std::mutex mutex_;
    std::vector<Request> requests_;
};

// validators must start with "\r\n", because the head ends right after the length digits.
std::string Ok(const QByteArray& body, const std::string& validators) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + validators;
}

// Records every file failure so the test can require that none was reported.
class Host : public testing::TestHost {
public:
    std::vector<FileFailure> failures;
    void FileFailed(const FileFailure& failure) override { failures.push_back(failure); }
};

// honourRange makes the server answer 206 with the rest; changesAfterBreak serves different bytes
// with ETag "v2" from the second file request on; asksForRest is whether the retry is expected to
// send Range and If-Range.
struct ResumeCase {
    const char* name;
    const char* validators;  // headers of every answer
    bool honourRange;        // 206 with the rest when If-Range matches
    bool changesAfterBreak;  // the file is another one on the second request
    bool asksForRest;        // the second request has Range and If-Range
};

class ResumeWithinRun : public ::testing::TestWithParam<ResumeCase> {};

// A 3 MiB file breaks after 2 MiB on its first request; the job, allowed one retry, must end with
// exactly the bytes the server holds at the second request.
TEST_P(ResumeWithinRun, BrokenTransferEndsWithTheRightBytes) {
    const ResumeCase& c = GetParam();
    const QByteArray first = RandomBytes(3 << 20, 1);
    const QByteArray second = c.changesAfterBreak ? RandomBytes(3 << 20, 2) : first;
    constexpr qint64 kBreak = 2 << 20;
    std::atomic<int> fileRequests{0};
    BreakingServer server([&](const BreakingServer::Request& r) -> BreakingServer::Answer {
        if (r.path == "/page.html") {
            const QByteArray page = "<embed src=\"big.avi\">";
            return {Ok(page, "\r\nContent-Type: text/html"), page};
        }
        // The post-increment makes the first file request see 0, so again is false only for that
        // first request.
        const bool again = fileRequests++ > 0;
        const QByteArray& body = again ? second : first;
        // When the file has changed, the second answer carries ETag "v2", so an If-Range holding
        // "v1" no longer matches and the whole new body is sent.
        const std::string validators = again && c.changesAfterBreak
                                           ? std::string("\r\nETag: \"v2\"")
                                           : std::string(c.validators);
        const auto range = r.headers.find("range");
        const auto ifRange = r.headers.find("if-range");
        // If-Range counts as matching when its value appears anywhere in this answer's validator
        // text: "\"v1\"" is found in "\r\nETag: \"v1\"", and a date is found in the matching
        // Last-Modified line.
        if (c.honourRange && range != r.headers.end() && ifRange != r.headers.end() &&
            validators.find(ifRange->second) != std::string::npos) {
            // substr(6) skips "bytes=" and stoll stops at the '-', so "bytes=2097152-" gives
            // 2097152.
            const qint64 from = std::stoll(range->second.substr(6));
            const QByteArray rest = body.mid(from);
            return {"HTTP/1.1 206 Partial Content\r\nContent-Length: " +
                        std::to_string(rest.size()) + "\r\nContent-Range: bytes " +
                        std::to_string(from) + "-" + std::to_string(body.size() - 1) + "/" +
                        std::to_string(body.size()) + validators,
                    rest};
        }
        // Only the first file request is cut off; a later full answer goes out whole.
        return {Ok(body, validators), body, again ? -1 : kBreak};
    });
    QTemporaryDir folder;
    Host host;
    host.address = server.Url("/page.html");
    host.folder = folder.path();
    HarvestSettings settings;
    // One retry lets the job ask for the file again in the same run, which makes the third
    // request.
    settings.retries = 1;
    ConnectionPool pool;
    CancelToken cancel;
    TransferClient client(pool, cancel, settings.transfer);
    HarvestJob job(client, host, host, settings);

    // A first retry waits a second.
    EXPECT_EQ(job.Run(), HarvestOutcome::Finished);

    EXPECT_TRUE(host.failures.empty());
    EXPECT_EQ(ReadFile(folder.filePath(QStringLiteral("big.avi"))), second);
    const std::vector<BreakingServer::Request> seen = server.requests();
    // Exactly three requests means the job neither gave up after the break nor retried more than
    // once.
    ASSERT_EQ(seen.size(), 3u);  // the page, the broken try, the second
    const auto& retry = seen[2].headers;
    EXPECT_EQ(retry.contains("range"), c.asksForRest);
    EXPECT_EQ(retry.contains("if-range"), c.asksForRest);
    if (c.asksForRest) {
        // From exactly where the broken transfer stopped.
        EXPECT_EQ(retry.at("range"), "bytes=" + std::to_string(kBreak) + "-");
    }
    // Continued, only the rest came again; else the whole.
    const bool continued = c.asksForRest && c.honourRange && !c.changesAfterBreak;
    // Continued, the last answer is 3145728 − 2097152 = 1048576 bytes; otherwise it is the whole
    // second body, 3145728 bytes.
    EXPECT_EQ(server.lastBodyBytesSent(), continued ? first.size() - kBreak : second.size());
}

// In the weak ETag and no-validator cases the retry is expected to carry neither Range nor
// If-Range, so the file comes again whole.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResumeWithinRun,
    ::testing::Values(ResumeCase{"etag_range_honoured", "\r\nETag: \"v1\"", true, false, true},
                      ResumeCase{"last_modified_range_honoured",
                                 "\r\nLast-Modified: Tue, 01 Dec 2026 10:00:00 GMT", true, false,
                                 true},
                      ResumeCase{"range_ignored", "\r\nETag: \"v1\"", false, false, true},
                      ResumeCase{"file_changed", "\r\nETag: \"v1\"", true, true, true},
                      ResumeCase{"weak_etag_only", "\r\nETag: W/\"v1\"", true, false, false},
                      ResumeCase{"no_validator", "", true, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zamuro

namespace zamuro {
namespace {

// keptAndContinued says whether the first run is expected to leave a partial and the second to ask
// for only the rest.
struct AcrossRunsCase {
    const char* name;
    bool continuePartials;
    int size;  // of the file
    bool keptAndContinued;
    // Read as a whole page, the answers naming the file "named.avi"
    // (Content-Disposition): the partial keeps the page's name, the file
    // takes the server's when stored.
    bool serverNamed = false;
    // The second run does not continue (--no-continue): it fetches the file
    // whole, and storing it removes the partial and record the first kept.
    bool secondRunOff = false;
};

class ResumeAcrossRuns : public ::testing::TestWithParam<AcrossRunsCase> {};

// The first run cannot retry, so the broken file fails it; the second run must then store the
// whole file, continuing from the partial when one was kept.
TEST_P(ResumeAcrossRuns, InterruptedFileIsContinuedByTheNextRun) {
    const AcrossRunsCase& c = GetParam();
    const QByteArray body = RandomBytes(c.size, 3);
    // For 3 << 20 bytes this is 2097152; for 600 << 10 it is 409600.
    const qint64 breakAt = c.size * 2 / 3;
    std::atomic<int> fileRequests{0};
    BreakingServer server([&](const BreakingServer::Request& r) -> BreakingServer::Answer {
        if (r.path == "/page.html") {
            const QByteArray page = "<embed src=\"big.avi\">";
            return {Ok(page, "\r\nContent-Type: text/html"), page};
        }
        const std::string named =
            c.serverNamed ? "\r\nContent-Disposition: attachment; filename=\"named.avi\"" : "";
        const auto range = r.headers.find("range");
        // Only a request after the first one, with If-Range exactly "\"v1\"", gets the rest. This
        // match is exact, unlike the substring check in the other test.
        if (fileRequests++ > 0 && range != r.headers.end() && r.headers.count("if-range") > 0 &&
            r.headers.at("if-range") == "\"v1\"") {
            const qint64 from = std::stoll(range->second.substr(6));
            const QByteArray rest = body.mid(from);
            return {"HTTP/1.1 206 Partial Content\r\nETag: \"v1\"\r\nContent-Length: " +
                        std::to_string(rest.size()) + "\r\nContent-Range: bytes " +
                        std::to_string(from) + "-" + std::to_string(body.size() - 1) + "/" +
                        std::to_string(body.size()) + named,
                    rest};
        }
        // The first run's transfer breaks; nothing tries it again in that run.
        return {Ok(body, "\r\nETag: \"v1\"" + named), body, fileRequests == 1 ? breakAt : -1};
    });
    QTemporaryDir folder;
    // A partial left by a run more than a week ago goes.
    const QString stale = folder.filePath(QStringLiteral(".zamuro-partial-old.avi"));
    {
        QFile file(stale);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old");
        file.flush();
        // Dated eight days back. The test expects it removed when continuing is on and left in
        // place when it is off.
        file.setFileTime(QDateTime::currentDateTimeUtc().addDays(-8),
                         QFileDevice::FileModificationTime);
    }
    Host host;
    host.address = server.Url("/page.html");
    host.folder = folder.path();
    HarvestSettings settings;
    // No retries, so the broken transfer ends the first run as SomeFailed.
    settings.retries = 0;
    settings.continuePartials = c.continuePartials;
    if (c.serverNamed) {
        settings.mode = ReadingMode::WholePage;
    }
    // The name under which the finished file must be stored: the server's name in the whole-page
    // cases, otherwise the page's.
    const QString stored = QString::fromLatin1(c.serverNamed ? "named.avi" : "big.avi");
    // Each run builds its own pool, token, client and job and shares only host and settings, so
    // the second run starts from what the first left in the folder.
    const auto run = [&] {
        ConnectionPool pool;
        CancelToken cancel;
        TransferClient client(pool, cancel, settings.transfer);
        HarvestJob job(client, host, host, settings);
        return job.Run();
    };

    EXPECT_EQ(run(), HarvestOutcome::SomeFailed);
    const QString partial = folder.filePath(QStringLiteral(".zamuro-partial-big.avi"));
    // In small_never_kept the 600 KiB file leaves no partial, even with continuing on.
    EXPECT_EQ(QFile::exists(partial), c.keptAndContinued);
    EXPECT_EQ(QFile::exists(stale), !c.continuePartials);
    if (c.keptAndContinued) {
        EXPECT_EQ(ReadFile(partial), body.left(breakAt));
    }

    // After the first run a record file next to the partial must exist; continuing is then
    // switched off for the second run.
    if (c.secondRunOff) {
        ASSERT_TRUE(QFile::exists(folder.filePath(QStringLiteral(".zamuro-record-big.avi"))));
        settings.continuePartials = false;
    }
    const bool continued = c.keptAndContinued && !c.secondRunOff;
    EXPECT_EQ(run(), HarvestOutcome::Finished);
    EXPECT_EQ(ReadFile(folder.filePath(stored)), body);
    const std::vector<BreakingServer::Request> seen = server.requests();
    ASSERT_EQ(seen.size(), 4u);  // page, broken file, page, file
    EXPECT_EQ(seen[3].headers.count("range") > 0, continued);
    // Continued, only 3145728 − 2097152 = 1048576 bytes come; otherwise all c.size bytes.
    EXPECT_EQ(server.lastBodyBytesSent(), continued ? c.size - breakAt : c.size);
    // Nothing hidden is left once the file is stored.
    EXPECT_EQ(testing::Entries(folder.path()),
              c.continuePartials ? QStringList{stored}
                                 : (QStringList{".zamuro-partial-old.avi", stored}));
}

// Fields after the name, in order: continuePartials, size, keptAndContinued, then serverNamed and
// secondRunOff, which default to false.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResumeAcrossRuns,
    ::testing::Values(AcrossRunsCase{"large_kept", true, 3 << 20, true},
                      AcrossRunsCase{"large_not_kept_when_off", false, 3 << 20, false},
                      AcrossRunsCase{"small_never_kept", true, 600 << 10, false},
                      AcrossRunsCase{"large_kept_then_server_named", true, 3 << 20, true, true},
                      AcrossRunsCase{"large_kept_then_stored_whole_without_continuing", true,
                                     3 << 20, true, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zamuro
