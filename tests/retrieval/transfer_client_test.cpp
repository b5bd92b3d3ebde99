/*
 * Tests a blocking HTTP client end to end against servers run inside the process, checking bodies,
 * request headers, reported states, progress, errors, limits, cancellation and TLS trust. Most
 * tests build a TransferClient from a ConnectionPool and a CancelToken, give it handlers, call
 * OpenURL or FetchPage, and compare results with what the server was told to send or saw arrive.
 * LocalServer does most of the serving. RawServer sends fixed bytes, and TlsServer serves https
 * with its own certificate. Many groups are value-parameterised: a small case struct, a PrintTo
 * that prints only the case name, and a name generator so each instance is named after its case.
 * Several tests end by fetching a good address, which checks that one failure does not break the
 * client's later fetches.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include "byte_size.h"
#include "curl_transfer.h"
#include "local_server.h"
#include "test_bytes.h"
#include "test_certificate.h"
#include "test_compression.h"
#include "transfer_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zamuro {
namespace {

using testing::Compress;
using testing::Encoding;
using testing::LocalServer;
using testing::RandomBytes;
using testing::TestCertificate;
using States = std::vector<qint16>;

// A server, and a client whose states and progress are recorded. The client
// is declared after the server so that it closes its connections first.
class TransferClientTest : public ::testing::Test {
protected:
    // Subclasses such as Faults pass their own settings here. Every other fixture test runs with
    // default-constructed TransferSettings.
    explicit TransferClientTest(TransferSettings settings = {})
        : client_(pool_, cancel_, settings) {
        // Each state the client reports is appended in order. TakeStates hands the list over and
        // clears it, so each fetch's sequence can be checked alone.
        client_.setStateHandler([this](qint16 state) { states_.push_back(state); });
    }

    // Fetches as bytes into a buffer.
    QByteArray Fetch(const QString& address) {
        // The sink lambda holds a reference to this local buffer. Chunks are appended in arrival
        // order, so the result is the whole body as the client delivered it.
        QByteArray body;
        client_.OpenURL(address, icByteArray, [&body](QByteArrayView chunk) { body += chunk; });
        return body;
    }

    // The failure of a fetch that must fail.
    RetrievalError FetchFailure(const QString& address, int* sinkCalls = nullptr) {
        // The optional counter lets a test check that a failing fetch never calls the sink. A null
        // pointer means the calls are not counted.
        try {
            client_.OpenURL(address, icByteArray, [sinkCalls](QByteArrayView) {
                if (sinkCalls != nullptr) {
                    ++*sinkCalls;
                }
            });
        } catch (const RetrievalError& e) {
            return e;
        }
        // ADD_FAILURE marks the test as failed but does not return, so this path must still yield
        // an error. Its Network kind makes the caller's later checks report their own mismatches.
        ADD_FAILURE() << "fetch of " << address.toStdString() << " did not fail";
        return RetrievalError(RetrievalError::Kind::Network, address, QString());
    }

    // std::exchange returns the recorded states and leaves states_ empty in the same step.
    States TakeStates() { return std::exchange(states_, {}); }

    // Members are initialised in declaration order, so pool_ and cancel_ exist before client_ is
    // built from them. Destruction runs in reverse, so client_ goes first and the server last.
    LocalServer server_;
    ConnectionPool pool_;
    CancelToken cancel_;
    TransferClient client_;
    States states_;
};

// Every input is turned into a QString from UTF-8 and compared with the exact bytes expected on
// the wire.
TEST(EncodeAddress, OnlyCharactersBeyondAsciiAreEncoded) {
    struct Case {
        const char* address;
        const char* wire;
    };
    // Spaces, query marks and existing percent escapes are left alone, even lowercase escapes.
    // Characters beyond ASCII are percent-encoded as their UTF-8 bytes in uppercase hex, and so
    // are DEL, tab and the other control characters. The empty address maps to empty bytes.
    const Case cases[] = {
        {"", ""},
        {"http://host/a.mid", "http://host/a.mid"},
        {"http://host/a b.mid?x=1&y=%41", "http://host/a b.mid?x=1&y=%41"},
        {"http://host/%e7%94%bb.gif", "http://host/%e7%94%bb.gif"},
        {"http://host/画像/猫.gif", "http://host/%E7%94%BB%E5%83%8F/%E7%8C%AB.gif"},
        {"host/ü", "host/%C3%BC"},
        // DEL and control characters, as browsers encode them.
        {"http://host/a\x7f.gif", "http://host/a%7F.gif"},
        {"http://host/\x01\x1f\t.gif", "http://host/%01%1F%09.gif"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EncodeAddress(QString::fromUtf8(c.address)), QByteArray(c.wire)) << c.address;
    }
}

// In this order on purpose: each address follows one whose key was just
// worked out, so a key kept from an earlier address must not leak.
TEST(HostKey, EachAddressHasItsOwnHostAndPort) {
    struct Case {
        const char* address;
        const char* key;
    };
    // The expected keys show the rules: the host is lowercased, a missing port gives -1, and user
    // information is dropped. A query or fragment right after the host ends the host. The scheme
    // is not part of the key, IPv6 brackets are removed, and text that is not an address gives an
    // empty host with port -1.
    const Case cases[] = {
        {"http://Host/a.gif", "host:-1"},
        {"http://host/b.gif", "host:-1"},
        {"http://host:8080/a.gif", "host:8080"},
        {"http://host:8080?x=/y", "host:8080"},
        {"http://host#x/y", "host:-1"},
        {"http://user@other/a.gif", "other:-1"},
        {"https://host/a.gif", "host:-1"},
        {"http://hostile.example/a.gif", "hostile.example:-1"},
        {"http://host", "host:-1"},
        {"http://[::1]:99/a", "::1:99"},
        {"not an address", ":-1"},
        {"http://host/c.gif", "host:-1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(detail::HostKey(QString::fromUtf8(c.address)), QString::fromUtf8(c.key))
            << c.address;
    }
}

TEST_F(TransferClientTest, BytesArriveUnchangedWithProgress) {
    // 3 MiB plus 17 bytes, which is 3,145,745 bytes, so the size is not a whole number of MiB.
    const QByteArray file = RandomBytes(3 * 1024 * 1024 + 17);
    server_.Serve("/big.bin", file);
    std::vector<std::pair<qint64, qint64>> progress;
    // Each progress call records the received count and the total. The last call must report the
    // full size for both, and the received counts must rise strictly from call to call.
    client_.setProgressHandler(
        [&progress](qint64 received, qint64 total) { progress.emplace_back(received, total); });

    qsizetype chunks = 0;
    QByteArray body;
    const QString result =
        client_.OpenURL(server_.Url("/big.bin"), icByteArray, [&](QByteArrayView chunk) {
            ++chunks;
            body += chunk;
        });

    EXPECT_TRUE(result.isEmpty());
    EXPECT_EQ(body, file);
    EXPECT_GT(chunks, 1) << "the body is handed over as it arrives, not in one piece";
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), std::make_pair(qint64(file.size()), qint64(file.size())));
    for (size_t i = 1; i < progress.size(); ++i) {
        EXPECT_LT(progress[i - 1].first, progress[i].first);
    }
}

TEST_F(TransferClientTest, PageIsDecodedWithTheHeaderCharset) {
    // Japanese text encoded as Shift_JIS only decodes back to the same QString if the client uses
    // the charset from the Content-Type header.
    const QString text = QString::fromUtf8("<p>音楽</p><embed src=\"曲.mid\">");
    server_.Serve("/sjis.html", QStringEncoder("Shift_JIS").encode(text),
                  "text/html; charset=Shift_JIS");
    server_.Serve("/utf8.html", text.toUtf8(), "text/html; charset=utf-8");

    // OpenURL with only an address returns decoded text, just as the explicit icString mode does
    // for the UTF-8 page.
    EXPECT_EQ(client_.OpenURL(server_.Url("/sjis.html")), text);
    EXPECT_EQ(client_.OpenURL(server_.Url("/utf8.html"), icString), text);
}

TEST_F(TransferClientTest, SendsItsNameAsksForNoEncodingAndKeepsEncodedBytes) {
    const QByteArray gzipped = RandomBytes(500);
    // The server claims gzip but sends random bytes. A byte fetch must give them back exactly, so
    // the client does not decode a file's Content-Encoding.
    server_.Route("/packed.gz", [&](const httplib::Request&, httplib::Response& res) {
        res.set_header("Content-Encoding", "gzip");
        res.set_content(gzipped.toStdString(), "application/octet-stream");
    });

    EXPECT_EQ(Fetch(server_.Url("/packed.gz")), gzipped);

    const auto requests = server_.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const httplib::Headers& headers = requests[0].headers;
    // Exactly one User-Agent header must carry the client's name. A byte fetch sends no
    // Accept-Encoding, which is why a server should have no reason to compress it.
    ASSERT_EQ(headers.count("User-Agent"), 1u);
    EXPECT_EQ(headers.find("User-Agent")->second, "ZAMURO/2.01");
    EXPECT_EQ(headers.count("Accept-Encoding"), 0u);
}

TEST_F(TransferClientTest, NonAsciiAddressGoesOutPercentEncoded) {
    // The route is registered under the decoded path, with a literal space and the original
    // characters.
    server_.Serve("/画像/a b.gif", "picture");

    // The address mixes a raw non-ASCII segment with an existing %20. The request target on the
    // server must show the non-ASCII part encoded in uppercase hex and %20 untouched.
    EXPECT_EQ(Fetch(server_.Url(QString::fromUtf8("/画像/a%20b.gif"))), QByteArray("picture"));
    ASSERT_EQ(server_.Requests().size(), 1u);
    EXPECT_EQ(server_.Requests()[0].target, "/%E7%94%BB%E5%83%8F/a%20b.gif");
}

TEST_F(TransferClientTest, StatesOfAFreshAndOfAReusedConnection) {
    server_.Serve("/a.gif", "a");
    server_.Serve("/b.gif", "b");

    Fetch(server_.Url("/a.gif"));
    // A first fetch reports states 1 through 8 and ends with 12.
    EXPECT_EQ(TakeStates(), (States{1, 2, 3, 4, 5, 6, 7, 8, 12}));
    Fetch(server_.Url("/b.gif"));
    // The second fetch to the same server starts at state 5, without states 1 to 4, which is what
    // marks a reused connection here. The hit count confirms that one request was made.
    EXPECT_EQ(TakeStates(), (States{5, 6, 7, 8, 12}));
    EXPECT_EQ(server_.Hits("/b.gif"), 1);
}

TEST_F(TransferClientTest, RedirectFollowedOverTheSameConnection) {
    server_.Redirect("/old.gif", "/new.gif");
    server_.Serve("/new.gif", "moved");

    EXPECT_EQ(Fetch(server_.Url("/old.gif")), QByteArray("moved"));
    // After the redirect, the second request repeats only states 5 to 8, so the followed request
    // went over the connection already open.
    EXPECT_EQ(TakeStates(), (States{1, 2, 3, 4, 5, 6, 7, 8, 5, 6, 7, 8, 12}));
}

TEST_F(TransferClientTest, EffectiveAddressIsWhereRedirectsEnded) {
    server_.Redirect("/old/page.html", "/new/place/page.html");
    server_.Serve("/new/place/page.html", "<p>moved</p>", "text/html");

    EXPECT_EQ(client_.OpenURL(server_.Url("/old/page.html")), QStringLiteral("<p>moved</p>"));
    // After success, EffectiveAddress gives the final URL of the redirect chain, not the one asked
    // for. After a failed fetch, the next assertion expects it to be empty.
    EXPECT_EQ(client_.EffectiveAddress(), server_.Url("/new/place/page.html"));
    EXPECT_THROW(client_.OpenURL(server_.Url("/missing.html")), RetrievalError);
    EXPECT_TRUE(client_.EffectiveAddress().isEmpty()) << "nothing for a failed fetch";
}

TEST_F(TransferClientTest, ClosedConnectionReportsDisconnection) {
    server_.Route("/last.gif", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Connection", "close");
        res.set_content("bye", "image/gif");
    });

    EXPECT_EQ(Fetch(server_.Url("/last.gif")), QByteArray("bye"));
    // When the server answers with Connection: close, states 9 and 10 appear between 8 and the
    // final 12.
    EXPECT_EQ(TakeStates(), (States{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12}));
}

TEST(TransferClientStates, RefusedConnectionReportsNoConnectionItNeverHad) {
    QString address;
    {
        // The server lives only in this block. Its destructor leaves the port with nothing
        // listening, so the connection is refused.
        LocalServer closed;
        address = closed.Url("/a.gif");
    }  // nothing listens on that port any more
    ConnectionPool pool;
    CancelToken cancel;
    TransferClient client(pool, cancel);
    States states;
    client.setStateHandler([&states](qint16 state) { states.push_back(state); });

    EXPECT_THROW(client.OpenURL(address, icByteArray, [](QByteArrayView) {}), RetrievalError);
    // A refused connection stops after state 3 and ends with 11, and no states 5 to 10 appear.
    EXPECT_EQ(states, (States{1, 2, 3, 11}));
}

struct HttpErrorCase {
    const char* name;
    int status;
    qsizetype bodySize;
};

void PrintTo(const HttpErrorCase& c, std::ostream* os) {
    *os << c.name;
}

class HttpErrors : public TransferClientTest,
                   public ::testing::WithParamInterface<HttpErrorCase> {};

// Each case sends an error status with a body of the given size (300 bytes, none, or 1 MiB). No
// size may reach the sink.
TEST_P(HttpErrors, FailWithTheStatusAndDeliverNoBody) {
    const HttpErrorCase& c = GetParam();
    // ServeStatus answers with the given status and random bytes of the case's size.
    server_.ServeStatus("/x.gif", c.status, RandomBytes(c.bodySize));
    server_.Serve("/ok.gif", "fine");

    int sinkCalls = 0;
    const RetrievalError error = FetchFailure(server_.Url("/x.gif"), &sinkCalls);
    EXPECT_EQ(error.kind(), RetrievalError::Kind::Http);
    EXPECT_EQ(error.cause(), QStringLiteral("HTTP %1").arg(c.status));
    EXPECT_EQ(error.address(), server_.Url("/x.gif"));
    EXPECT_TRUE(QString::fromStdString(error.what()).contains(server_.Url("/x.gif")));
    // A zero sink count shows that even a 1 MiB error page never reaches the caller as data. The
    // last reported state must be icError.
    EXPECT_EQ(sinkCalls, 0);
    EXPECT_EQ(TakeStates().back(), icError);
    // The text form of OpenURL, with no sink, must also fail on the error status.
    EXPECT_THROW(client_.OpenURL(server_.Url("/x.gif")), RetrievalError) << "as text too";

    EXPECT_EQ(Fetch(server_.Url("/ok.gif")), QByteArray("fine")) << "the client goes on";
}

// The name generator turns each case's name into the test instance name, so runs read as
// HttpErrors/not_found and so on.
INSTANTIATE_TEST_SUITE_P(Statuses, HttpErrors,
                         ::testing::Values(HttpErrorCase{"not_found", 404, 300},
                                           HttpErrorCase{"server_error", 500, 0},
                                           HttpErrorCase{"gone_large_page", 410, 1 << 20}),
                         [](const auto& info) { return std::string(info.param.name); });

// A fault the client must turn into a clear network failure.
struct FaultCase {
    const char* name;
    void (*setUp)(LocalServer& server);
    const char* causeContains;
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

// These cases run with short limits so that stalls fail quickly and oversized headers fail.
class Faults : public TransferClientTest, public ::testing::WithParamInterface<FaultCase> {
protected:
    Faults() : TransferClientTest(Settings()) {}
    static TransferSettings Settings() {
        TransferSettings settings;
        // 300 ms without data ends the stalled_mid_body and no_answer cases well before the
        // server's own timing.
        settings.stallTimeout = std::chrono::milliseconds(300);
        // 64 KiB is 65,536 bytes. The endless_headers case sends 200 headers of 1000-byte values,
        // about 200,000 bytes, more than three times the limit.
        settings.maxHeaderBytes = 64 * 1024;
        return settings;
    }
};

TEST_P(Faults, FailClearlyAndTheClientGoesOn) {
    GetParam().setUp(server_);
    server_.Serve("/ok.gif", "fine");

    // Every case serves its fault at /bad.gif. The failure must be a Network error for that
    // address, and its cause must contain the case's phrase in any letter case.
    const RetrievalError error = FetchFailure(server_.Url("/bad.gif"));
    EXPECT_EQ(error.kind(), RetrievalError::Kind::Network);
    EXPECT_EQ(error.address(), server_.Url("/bad.gif"));
    EXPECT_TRUE(
        error.cause().contains(QLatin1StringView(GetParam().causeContains), Qt::CaseInsensitive))
        << error.cause().toStdString();
    EXPECT_EQ(TakeStates().back(), icError);

    // Release is called on the server before the next fetch, and the same client must then fetch
    // /ok.gif normally.
    server_.Release();
    EXPECT_EQ(Fetch(server_.Url("/ok.gif")), QByteArray("fine"));
}

// Covered faults: a body cut short, a body that stops mid-way, no answer at all, a redirect to
// itself, redirects to file and ftp schemes, and headers larger than the limit. Each is matched by
// a word expected in the cause.
INSTANTIATE_TEST_SUITE_P(
    Cases, Faults,
    ::testing::Values(
        FaultCase{"dropped_mid_body",
                  [](LocalServer& s) { s.DropAfter("/bad.gif", RandomBytes(1000), 5000); },
                  "remaining"},
        FaultCase{"stalled_mid_body",
                  [](LocalServer& s) { s.Stall("/bad.gif", RandomBytes(1000), 5000); },
                  "no data arrived"},
        FaultCase{"no_answer", [](LocalServer& s) { s.Hang("/bad.gif"); }, "no data arrived"},
        FaultCase{"redirect_loop", [](LocalServer& s) { s.Redirect("/bad.gif", "/bad.gif"); },
                  "redirect"},
        FaultCase{"redirect_to_file_scheme",
                  [](LocalServer& s) { s.Redirect("/bad.gif", "file:///etc/hostname"); }, "file"},
        FaultCase{"redirect_to_ftp",
                  [](LocalServer& s) { s.Redirect("/bad.gif", "ftp://127.0.0.1/bad.gif"); }, "ftp"},
        FaultCase{"endless_headers",
                  [](LocalServer& s) {
                      // 200 headers named X-Pad-0 to X-Pad-199, each with a value of 1000 'x'
                      // characters, then a one-byte body that should never be reached.
                      s.Route("/bad.gif", [](const httplib::Request&, httplib::Response& res) {
                          for (int i = 0; i < 200; ++i) {
                              res.set_header("X-Pad-" + std::to_string(i), std::string(1000, 'x'));
                          }
                          res.set_content("x", "image/gif");
                      });
                  },
                  "headers larger"}),
    [](const auto& info) { return std::string(info.param.name); });

// A server that answers every connection with fixed bytes, whatever they
// are: malformed status lines included.
class RawServer {
public:
    // The socket address is zero-initialised, so its port is 0 and bind lets the system pick a
    // free loopback port. getsockname then reads back the port chosen.
    explicit RawServer(std::string answer) : answer_(std::move(answer)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 8);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        // A single thread serves connections one at a time. The loop ends only when accept returns
        // an error, which the destructor causes by shutting down and closing the listener.
        thread_ = std::thread([this] {
            while (true) {
                const int connection = ::accept(listener_, nullptr, nullptr);
                if (connection < 0) {
                    return;
                }
                std::string request;
                char buffer[4096];
                // The request is read until the blank line that ends its headers, or until the
                // peer closes or errors. Then the fixed answer is sent, whatever was asked, and
                // the connection is closed. MSG_NOSIGNAL keeps a peer that has already gone from
                // raising SIGPIPE.
                while (request.find("\r\n\r\n") == std::string::npos) {
                    const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
                    if (n <= 0) {
                        break;
                    }
                    request.append(buffer, size_t(n));
                }
                ::send(connection, answer_.data(), answer_.size(), MSG_NOSIGNAL);
                ::close(connection);
            }
        });
    }
    // The listener is shut down and closed before join. Otherwise the thread would stay blocked in
    // accept and join would never return.
    ~RawServer() {
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        thread_.join();
    }
    QString Url(const char* path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(QLatin1StringView(path));
    }

private:
    std::string answer_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
};

struct RawAnswerCase {
    const char* name;
    const char* answer;
    const char* cause;
};

void PrintTo(const RawAnswerCase& c, std::ostream* os) {
    *os << c.name;
}

class RawAnswers : public ::testing::TestWithParam<RawAnswerCase> {};

// The status is libcurl's reading of the answer, and only a final 2xx
// delivers a body: an error page or an unfollowable redirect never becomes a file.
TEST_P(RawAnswers, OnlyAFinalSuccessDeliversTheBody) {
    // Each case builds its own RawServer and client, so no connection or state carries over
    // between cases.
    const RawAnswerCase& c = GetParam();
    RawServer server(c.answer);
    ConnectionPool pool;
    CancelToken cancel;
    TransferClient client(pool, cancel);
    int sinkCalls = 0;
    try {
        // The sink counts calls. Every case sends a short body after its status line, and none of
        // it may be delivered.
        client.OpenURL(server.Url("/a.gif"), icByteArray,
                       [&sinkCalls](QByteArrayView) { ++sinkCalls; });
        ADD_FAILURE() << "the fetch did not fail";
    } catch (const RetrievalError& e) {
        EXPECT_EQ(e.kind(), RetrievalError::Kind::Http);
        EXPECT_EQ(e.cause(), QString::fromUtf8(c.cause));
        EXPECT_EQ(e.address(), server.Url("/a.gif"));
    }
    EXPECT_EQ(sinkCalls, 0);
    // A second fetch on the same client, as text, must also fail. The server answers every request
    // with the same bytes.
    EXPECT_THROW(client.OpenURL(server.Url("/page.html")), RetrievalError) << "the page too";
}

// The cases are a 404 with two spaces after the version, a 302 with no Location, a 302 with an
// empty Location, and a 304 sent with no conditional request. Each must fail as an Http error
// whose cause is "HTTP" and the status.
INSTANTIATE_TEST_SUITE_P(
    Answers, RawAnswers,
    ::testing::Values(
        RawAnswerCase{"two_blanks_before_404",
                      "HTTP/1.1  404 Not Found\r\nContent-Length: 5\r\n\r\nerror", "HTTP 404"},
        RawAnswerCase{"redirect_without_location",
                      "HTTP/1.1 302 Found\r\nContent-Length: 5\r\n\r\nmoved", "HTTP 302"},
        RawAnswerCase{"redirect_to_empty_location",
                      "HTTP/1.1 302 Found\r\nLocation: \r\nContent-Length: 5\r\n\r\nmoved",
                      "HTTP 302"},
        RawAnswerCase{"not_modified_without_request", "HTTP/1.1 304 Not Modified\r\n\r\n",
                      "HTTP 304"}),
    [](const auto& info) { return std::string(info.param.name); });

// A body that never ends: `chunk` bytes every `interval`, for ever (until
// the server is released).
void Trickle(LocalServer& server, const std::string& path, size_t chunk,
             std::chrono::milliseconds interval) {
    // The route streams a chunked body with no declared length, which the fixed-body server
    // methods do not produce.
    server.Route(path, [&server, chunk, interval](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider(
            "application/octet-stream",
            [&server, chunk, interval](size_t, httplib::DataSink& sink) {
                // Each provider call sleeps for the interval and then writes `chunk` bytes of 't'.
                std::this_thread::sleep_for(interval);
                const std::string bytes(chunk, 't');
                // Returning false ends the stream. That happens when the write fails or once any
                // request for /released has been counted, which gives the test a way to stop the
                // endless body from the client side.
                return sink.write(bytes.data(), bytes.size()) && server.Hits("/released") == 0;
            });
    });
}

struct EndlessCase {
    const char* name;
    size_t chunk;
    std::chrono::milliseconds interval;
    TransferSettings settings;
    const char* causeContains;
};

void PrintTo(const EndlessCase& c, std::ostream* os) {
    *os << c.name;
}

// Builds settings with only the stall time-out and the whole-transfer limit changed. A
// default-constructed duration gives a zero maxTransferTime.
TransferSettings Limits(std::chrono::milliseconds stall, std::chrono::milliseconds maxTime) {
    TransferSettings settings;
    settings.stallTimeout = stall;
    settings.maxTransferTime = maxTime;
    return settings;
}

class EndlessBodies : public ::testing::TestWithParam<EndlessCase> {};

// A transfer that never ends fails: a trickle slower than a byte a second
// over the stall time-out (each byte comes well within it), or any
// transfer past the whole-transfer limit.
TEST_P(EndlessBodies, FailInsteadOfRunningForEver) {
    // Each case needs its own client settings, so it uses a plain parameterised suite with local
    // objects instead of the fixture.
    const EndlessCase& c = GetParam();
    LocalServer server;
    Trickle(server, "/endless.bin", c.chunk, c.interval);
    server.Serve("/released", "");
    ConnectionPool pool;
    CancelToken cancel;
    // The client gets the case's limits. Which limit ends the transfer is fixed by how the rate
    // compares with the stall time-out.
    TransferClient client(pool, cancel, c.settings);
    qint64 received = 0;
    try {
        client.OpenURL(server.Url("/endless.bin"), icByteArray,
                       [&received](QByteArrayView chunk) { received += chunk.size(); });
        ADD_FAILURE() << "an endless body ended";
    } catch (const RetrievalError& e) {
        EXPECT_EQ(e.kind(), RetrievalError::Kind::Network);
        EXPECT_TRUE(e.cause().contains(QLatin1StringView(c.causeContains)))
            << e.cause().toStdString();
    }
    // A positive count shows that the failure happened mid-transfer, not before any data came.
    EXPECT_GT(received, 0) << "bytes did arrive before the end";
    // A separate client fetches /released. That raises its hit count, so the trickle provider
    // returns false and the server's stream ends before server goes out of scope.
    TransferClient(pool, cancel).OpenURL(server.Url("/released"), icByteArray, {});
}

// First case: one byte every 1800 ms against a 3 s stall time-out, so at most two bytes arrive in
// any 3 s, below one byte a second, and the cause must say "stalled". Second case: 1000 bytes
// every 20 ms, about 50,000 bytes a second, so the 60 s stall time-out never applies and the 700
// ms whole-transfer limit ends it.
INSTANTIATE_TEST_SUITE_P(
    Cases, EndlessBodies,
    ::testing::Values(EndlessCase{"trickle_under_a_byte_a_second", 1,
                                  std::chrono::milliseconds(1800),
                                  Limits(std::chrono::seconds(3), {}), "stalled"},
                      EndlessCase{"steady_stream_past_the_time_limit", 1000,
                                  std::chrono::milliseconds(20),
                                  Limits(std::chrono::seconds(60), std::chrono::milliseconds(700)),
                                  "longer than 700 ms"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TransferClientRedirects, AtMostTenAreFollowed) {
    LocalServer server;
    // Builds the chain /r0 to /r1 up to /r10 to /r11, which is eleven redirects in all, with /r11
    // serving the body.
    for (int i = 0; i < 11; ++i) {
        server.Redirect("/r" + std::to_string(i), "/r" + std::to_string(i + 1));
    }
    server.Serve("/r11", "end");
    ConnectionPool pool;
    CancelToken cancel;
    TransferClient client(pool, cancel);
    QByteArray body;
    const auto sink = [&body](QByteArrayView chunk) { body += chunk; };

    // Starting at /r1 takes exactly ten hops to /r11, so it succeeds.
    client.OpenURL(server.Url("/r1"), icByteArray, sink);  // ten redirects
    EXPECT_EQ(body, QByteArray("end"));
    // Starting at /r0 needs eleven hops, one more than allowed, so it must fail.
    EXPECT_THROW(client.OpenURL(server.Url("/r0"), icByteArray, sink), RetrievalError);
}

TEST_F(TransferClientTest, CancelFromAnotherThreadStopsAStalledFetchAndStays) {
    // Stall sends 4096 bytes and then holds the transfer open. The hanging fetch can only end by
    // cancellation or the stall time-out.
    server_.Stall("/slow.bin", RandomBytes(4096), 1 << 20);
    server_.Serve("/ok.gif", "fine");
    std::promise<void> firstBytes;
    // The mutable flag makes set_value run only on the first progress call. A second set_value on
    // the same std::promise would throw.
    client_.setProgressHandler([&firstBytes, done = false](qint64, qint64) mutable {
        if (!done) {
            done = true;
            firstBytes.set_value();
        }
    });
    // The cancelling thread waits until bytes have arrived. That ensures Cancel hits a transfer in
    // progress, not one yet to start.
    std::thread canceller([&] {
        firstBytes.get_future().wait();
        cancel_.Cancel();
    });

    // FetchFailure blocks until the client notices the cancel. The thread is joined after it
    // returns, so the promise and the token are no longer used by it.
    const RetrievalError error = FetchFailure(server_.Url("/slow.bin"));
    canceller.join();
    EXPECT_EQ(error.kind(), RetrievalError::Kind::Cancelled);
    EXPECT_TRUE(cancel_.IsCancelled());

    // Still cancelled: the next fetch fails at once, without a request.
    EXPECT_EQ(FetchFailure(server_.Url("/ok.gif")).kind(), RetrievalError::Kind::Cancelled);
    // No hit on /ok.gif shows that a cancelled token stops the fetch before any request is sent.
    // The token stays cancelled until Reset.
    EXPECT_EQ(server_.Hits("/ok.gif"), 0);

    // Reset clears the token, and the same client then fetches normally.
    cancel_.Reset();
    EXPECT_FALSE(cancel_.IsCancelled());
    EXPECT_EQ(Fetch(server_.Url("/ok.gif")), QByteArray("fine"));
}

TEST_F(TransferClientTest, ErrorThrownBySinkEndsTheFetchAndComesBackUnchanged) {
    // At 2 MiB the body is large enough that more than one chunk would be handed over if delivery
    // went on after the throw.
    server_.Serve("/big.bin", RandomBytes(2 * 1024 * 1024));
    server_.Serve("/ok.gif", "fine");
    int calls = 0;
    try {
        client_.OpenURL(server_.Url("/big.bin"), icByteArray, [&calls](QByteArrayView) {
            ++calls;
            throw RetrievalError(RetrievalError::Kind::Storage, "/x/big.bin", "disk full");
        });
        ADD_FAILURE() << "no error";
    } catch (const RetrievalError& e) {
        EXPECT_EQ(e.kind(), RetrievalError::Kind::Storage);
        EXPECT_EQ(e.address(), QStringLiteral("/x/big.bin"));
        EXPECT_EQ(e.cause(), QStringLiteral("disk full"));
    }
    // The sink throws on its first call. One call in total shows the transfer stopped there, and
    // the caught error has the sink's own kind, address and cause.
    EXPECT_EQ(calls, 1) << "no byte is delivered after the sink failed";
    EXPECT_EQ(TakeStates().back(), icError);
    EXPECT_EQ(Fetch(server_.Url("/ok.gif")), QByteArray("fine"));
}

// A null QString address is handed to the client as is. The test only requires a Network error
// with a non-empty cause, and leaves the wording to libcurl.
TEST_F(TransferClientTest, EmptyAddressFailsAsLibcurlDecides) {
    const RetrievalError error = FetchFailure(QString());
    EXPECT_EQ(error.kind(), RetrievalError::Kind::Network);
    EXPECT_FALSE(error.cause().isEmpty());
}

// A TLS server on 127.0.0.1 whose certificate is signed by nobody the client
// trusts: the fetch must fail rather than send or take any data.
// An https server on 127.0.0.1 with a certificate of its own.
class TlsServer {
public:
    // certificate_ is declared before server_, so it is already built when server_'s initialiser
    // reads its certificate and key.
    TlsServer() : server_(certificate_.cert(), certificate_.key()) {
        server_.Get("/a.gif", [this](const httplib::Request&, httplib::Response& res) {
            ++requests_;
            res.set_content("secret", "image/gif");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // Polls every millisecond until the server runs, so no test connects before it is
        // accepting.
        while (!server_.is_running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // stop ends listen_after_bind on the server thread, after which the join can finish.
    ~TlsServer() {
        server_.stop();
        thread_.join();
    }

    QString Url(const char* path) const {
        return QStringLiteral("https://127.0.0.1:%1").arg(port_) + QLatin1StringView(path);
    }
    const TestCertificate& certificate() const { return certificate_; }
    int requests() const { return requests_; }

private:
    // Members are built in declaration order, and this one must come before server_.
    TestCertificate certificate_;
    httplib::SSLServer server_;
    // Incremented by the handler on the server thread and read from the test thread, hence atomic.
    std::atomic<int> requests_{0};
    int port_ = 0;
    std::thread thread_;
};

// A certificate signed by nobody the client trusts: the fetch must fail
// rather than send or take any data.
TEST(TransferClientTls, UntrustedCertificateIsRefused) {
    // The server's certificate is not in any trust store the client is given, because default
    // settings name no CA file.
    TlsServer server;
    {
        // The client lives in this block, so it is destroyed before the server's request count is
        // read.
        ConnectionPool pool;
        CancelToken cancel;
        TransferClient client(pool, cancel);
        QByteArray body;
        try {
            client.OpenURL(server.Url("/a.gif"), icByteArray,
                           [&body](QByteArrayView chunk) { body += chunk; });
            ADD_FAILURE() << "an untrusted certificate was accepted";
        } catch (const RetrievalError& e) {
            EXPECT_EQ(e.kind(), RetrievalError::Kind::Network);
            EXPECT_TRUE(e.cause().contains("certificate", Qt::CaseInsensitive))
                << e.cause().toStdString();
        }
        EXPECT_TRUE(body.isEmpty());
    }
    // A count of zero shows the handshake was refused before any HTTP request reached the handler.
    EXPECT_EQ(server.requests(), 0);
}

// The same server is trusted once its certificate is the client's CA file.
TEST(TransferClientTls, CertificateTrustedThroughTheCaFile) {
    // Same server type as above, but the client is made to trust this server's certificate.
    TlsServer server;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile caFile(dir.filePath(QStringLiteral("ca.pem")));
    ASSERT_TRUE(caFile.open(QIODevice::WriteOnly));
    // The PEM text of the server's own certificate is written to a temporary file, which the
    // client then uses as its CA file.
    caFile.write(server.certificate().Pem());
    caFile.close();

    TransferSettings settings;
    settings.caFile = caFile.fileName();
    ConnectionPool pool;
    CancelToken cancel;
    TransferClient client(pool, cancel, settings);
    QByteArray body;
    client.OpenURL(server.Url("/a.gif"), icByteArray,
                   [&body](QByteArrayView chunk) { body += chunk; });
    EXPECT_EQ(body, QByteArray("secret"));
    // The body arrives and exactly one request reaches the handler, so trust comes from the CA
    // file alone.
    EXPECT_EQ(server.requests(), 1);
}

// ------------------------------------------------------------------- Pages

// A server fault that must fail a page fetch as too large, for the harvest
// and the source view alike.
struct PageFaultCase {
    const char* name;
    qint64 limit;
    void (*setUp)(LocalServer& server, qint64 limit);
    const char* cause;
};

void PrintTo(const PageFaultCase& c, std::ostream* os) {
    *os << c.name;
}

class PageFaults : public ::testing::TestWithParam<PageFaultCase> {};

// The same client meets the oversized page twice: once through OpenURL and once through FetchPage.
// Both paths must enforce maxPageBytes with the same cause.
TEST_P(PageFaults, FailAsTooLargeAndTheClientGoesOn) {
    const PageFaultCase& c = GetParam();
    LocalServer server;
    // The setup gets the limit so that a case can size its page relative to it.
    c.setUp(server, c.limit);
    server.Serve("/ok.html", "<p>fine</p>", "text/html");
    TransferSettings settings;
    settings.maxPageBytes = c.limit;
    ConnectionPool pool;
    CancelToken cancel;
    TransferClient client(pool, cancel, settings);
    States states;
    client.setStateHandler([&states](qint16 state) { states.push_back(state); });

    // The loop runs OpenURL first and FetchPage second. Each must fail with a Network error, the
    // page's address, the exact cause text, and icError as the last state.
    for (const bool sourceView : {false, true}) {
        try {
            if (sourceView) {
                client.FetchPage(server.Url("/page.html"));
            } else {
                client.OpenURL(server.Url("/page.html"));
            }
            ADD_FAILURE() << "the page was taken";
        } catch (const RetrievalError& e) {
            EXPECT_EQ(e.kind(), RetrievalError::Kind::Network);
            EXPECT_EQ(e.address(), server.Url("/page.html"));
            EXPECT_EQ(e.cause(), QLatin1StringView(c.cause)) << "source view: " << sourceView;
        }
        EXPECT_EQ(states.back(), icError);
    }
    // Release is called before the good page is fetched, and the same client must then return it.
    server.Release();
    EXPECT_EQ(client.OpenURL(server.Url("/ok.html")), QStringLiteral("<p>fine</p>"));
}

// The endless page is limited to 32 << 20 = 33,554,432 bytes, shown as "32 MiB". The 1001-byte
// page is one over a limit of 1000. The bomb decodes to 16 << 20 bytes against a 1 << 20 limit, so
// decoded bytes must count toward the limit, not the compressed size on the wire.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageFaults,
    ::testing::Values(PageFaultCase{"endless_page", qint64(32) << 20,
                                    [](LocalServer& s, qint64) { s.Endless("/page.html"); },
                                    "the page is larger than 32 MiB"},
                      PageFaultCase{"one_byte_too_many", 1000,
                                    [](LocalServer& s, qint64 limit) {
                                        // limit + 1 bytes, which is 1001 for this case's limit of
                                        // 1000.
                                        s.Serve("/page.html", QByteArray(limit + 1, 'p'),
                                                "text/html");
                                    },
                                    "the page is larger than 1000 bytes"},
                      PageFaultCase{"compressed_bomb", 1 << 20,
                                    [](LocalServer& s, qint64) {
                                        // 16 MiB of blanks in about 16 KiB.
                                        const QByteArray bomb =
                                            Compress(QByteArray(16 << 20, ' '), Encoding::Gzip);
                                        // The compressed bytes are captured by value, so the route
                                        // keeps its own copy after setUp returns.
                                        s.Route("/page.html", [bomb](const httplib::Request&,
                                                                     httplib::Response& res) {
                                            res.set_header("Content-Encoding", "gzip");
                                            res.set_content(bomb.toStdString(), "text/html");
                                        });
                                    },
                                    "the page is larger than 1 MiB"}),
    [](const auto& info) { return std::string(info.param.name); });

// The fixture's server is used with a separate client whose page limit is 4096 bytes.
TEST_F(TransferClientTest, PageAtTheLimitIsTaken) {
    TransferSettings settings;
    settings.maxPageBytes = 4096;
    ConnectionPool pool;
    CancelToken cancel;
    TransferClient client(pool, cancel, settings);
    // A page of exactly 4096 bytes must be taken by both OpenURL and FetchPage, so a page equal to
    // the limit passes and only a larger one fails.
    const QByteArray page(4096, 'p');
    server_.Serve("/page.html", page, "text/html");
    EXPECT_EQ(client.OpenURL(server_.Url("/page.html")), QString::fromLatin1(page));
    EXPECT_EQ(client.FetchPage(server_.Url("/page.html")).text, QString::fromLatin1(page));
}

struct CompressedCase {
    const char* name;
    const char* contentEncoding;
    Encoding encoding;
};

void PrintTo(const CompressedCase& c, std::ostream* os) {
    *os << c.name;
}

class CompressedPages : public TransferClientTest,
                        public ::testing::WithParamInterface<CompressedCase> {};

// The server compresses whatever the request asked for; the page is read
// decoded, and a file fetched next over the same connection is kept as sent.
TEST_P(CompressedPages, AreDecodedWhileFilesStayAsSent) {
    const CompressedCase& c = GetParam();
    // The snippet repeated 50 times makes a page worth compressing. It contains non-ASCII text, so
    // decoding must also apply the UTF-8 charset.
    const QString text = QString::fromUtf8("<p>圧縮</p><embed src=\"a.gif\">").repeated(50);
    const QByteArray page = Compress(text.toUtf8(), c.encoding);
    const QByteArray file = Compress(RandomBytes(3000), c.encoding);
    // The same route shape serves both paths with the same Content-Encoding and content type. Only
    // the kind of fetch tells the page and the file apart.
    for (const auto& [path, body] : {std::pair{"/page.html", page}, std::pair{"/a.gif", file}}) {
        // Each route copies its body into a std::string by value, so it does not depend on the
        // loop's temporary pairs after the loop ends.
        server_.Route(path, [&c, bytes = body.toStdString()](const httplib::Request&,
                                                             httplib::Response& res) {
            res.set_header("Content-Encoding", c.contentEncoding);
            res.set_content(bytes, "text/html; charset=utf-8");
        });
    }

    // A text fetch must decompress and decode the page.
    EXPECT_EQ(client_.OpenURL(server_.Url("/page.html")), text);
    // A byte fetch gets the compressed bytes exactly as sent, even though its Content-Type says
    // text/html.
    EXPECT_EQ(Fetch(server_.Url("/a.gif")), file);
    EXPECT_EQ(client_.FetchPage(server_.Url("/page.html")).text, text);

    const auto requests = server_.Requests();
    ASSERT_EQ(requests.size(), 3u);
    const auto acceptEncoding = [&requests](size_t i) {
        const auto found = requests[i].headers.find("Accept-Encoding");
        return found == requests[i].headers.end() ? std::string("<none>") : found->second;
    };
    EXPECT_NE(acceptEncoding(0).find(c.contentEncoding), std::string::npos) << acceptEncoding(0);
    // Requests 0 and 2 are page fetches and must ask for the case's encoding. Request 1, the byte
    // fetch, must not send the header.
    EXPECT_EQ(acceptEncoding(1), "<none>");
    EXPECT_NE(acceptEncoding(2).find(c.contentEncoding), std::string::npos) << acceptEncoding(2);
}

INSTANTIATE_TEST_SUITE_P(Encodings, CompressedPages,
                         ::testing::Values(CompressedCase{"gzip", "gzip", Encoding::Gzip},
                                           CompressedCase{"deflate", "deflate", Encoding::Deflate}),
                         [](const auto& info) { return std::string(info.param.name); });

// The source view's fetch takes an error page as the page; the harvest's
// fetch of the same page fails.
TEST_F(TransferClientTest, FetchPageKeepsErrorPages) {
    // Statuses 404, 500 and 403, one of them with an empty body, plus a 200 as a control case.
    struct Case {
        const char* path;
        int status;
        QByteArray body;
    };
    const Case cases[] = {
        {"/missing.html", 404, "<h1>Not here</h1>"},
        {"/broken.html", 500, "<p>oops</p>"},
        {"/empty.html", 403, ""},
        {"/fine.html", 200, "<p>fine</p>"},
    };
    // All routes are registered before any fetch, because the server must know every path by then.
    for (const Case& c : cases) {
        server_.ServeStatus(c.path, c.status, c.body);
    }
    for (const Case& c : cases) {
        // FetchPage returns the status and decoded text even for error statuses. The 403 case must
        // give empty text.
        const FetchedPage page = client_.FetchPage(server_.Url(QLatin1StringView(c.path)));
        EXPECT_EQ(page.status, c.status) << c.path;
        EXPECT_EQ(page.text, QString::fromUtf8(c.body)) << c.path;
        // OpenURL must throw for the same addresses whenever the status is 400 or above.
        if (c.status >= 400) {
            EXPECT_THROW(client_.OpenURL(server_.Url(QLatin1StringView(c.path))), RetrievalError)
                << c.path;
        }
    }
}

TEST(TransferClientPages, ErrorPageIsBoundedLikeAnyPage) {
    LocalServer server;
    // A 4000-byte error page against a 1536-byte limit, as the next assertion expects.
    server.ServeStatus("/page.html", 404, QByteArray(4000, 'e'));
    TransferSettings settings;
    settings.maxPageBytes = 1536;
    ConnectionPool pool;
    CancelToken cancel;
    TransferClient client(pool, cancel, settings);
    try {
        client.FetchPage(server.Url("/page.html"));
        ADD_FAILURE() << "the page was taken";
    } catch (const RetrievalError& e) {
        // 1536 bytes is shown as "1.5 KiB", the same text ByteSizeText gives below, so the size
        // limit applies to error pages too.
        EXPECT_EQ(e.cause(), QStringLiteral("the page is larger than 1.5 KiB"));
    }
}

TEST(TransferClientPages, FetchPageFailsWhenNoPageComes) {
    QString address;
    {
        // The server is destroyed at the end of this block, leaving its port with no listener.
        LocalServer closed;
        address = closed.Url("/page.html");
    }
    ConnectionPool pool;
    CancelToken cancel;
    TransferClient client(pool, cancel);
    EXPECT_THROW(client.FetchPage(address), RetrievalError);
}

// Below 1024 the count is given in bytes. From there the largest whole unit is used, with one
// decimal when there is a fraction.
TEST(ByteSizeText, NamesTheLargestWholeUnit) {
    EXPECT_EQ(ByteSizeText(0), QStringLiteral("0 bytes"));
    EXPECT_EQ(ByteSizeText(1023), QStringLiteral("1023 bytes"));
    EXPECT_EQ(ByteSizeText(1024), QStringLiteral("1 KiB"));
    EXPECT_EQ(ByteSizeText(1536), QStringLiteral("1.5 KiB"));
    EXPECT_EQ(ByteSizeText(qint64(32) << 20), QStringLiteral("32 MiB"));
    // (3 << 30) + (1 << 29) is 3 GiB plus half a GiB, shown as "3.5 GiB".
    EXPECT_EQ(ByteSizeText((qint64(3) << 30) + (qint64(1) << 29)), QStringLiteral("3.5 GiB"));
}

// -------------------------------------------------------- Failure reasons

// A real failure and the reason the window will put in words for it.
struct ReasonCase {
    const char* name;
    // Sets the server up and gives the address to fetch.
    QString (*setUp)(LocalServer& server);
    RetrievalError::Reason reason;
    long httpStatus;
};

void PrintTo(const ReasonCase& c, std::ostream* os) {
    *os << c.name;
}

class FailureReasons : public ::testing::TestWithParam<ReasonCase> {};

// Each case gives an address that must fail and checks the reason and HTTP status on the error.
// The status must be 0 for failures that are not HTTP statuses.
TEST_P(FailureReasons, EachFailureIsClassified) {
    const ReasonCase& c = GetParam();
    LocalServer server;
    const QString address = c.setUp(server);
    TransferSettings settings;
    // A 300 ms stall time-out keeps the stalled case short. The 1000-byte page limit is what the
    // too_large case's 1001-byte page exceeds.
    settings.stallTimeout = std::chrono::milliseconds(300);
    settings.maxPageBytes = 1000;
    ConnectionPool pool;
    CancelToken cancel;
    TransferClient client(pool, cancel, settings);
    try {
        client.OpenURL(address);
        ADD_FAILURE() << "the fetch did not fail";
    } catch (const RetrievalError& e) {
        // A non-empty cause must go with every classified reason.
        EXPECT_EQ(int(e.reason()), int(c.reason)) << e.cause().toStdString();
        EXPECT_EQ(e.httpStatus(), c.httpStatus);
        EXPECT_FALSE(e.cause().isEmpty());
    }
    server.Release();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailureReasons,
    ::testing::Values(ReasonCase{"refused_port",
                                 [](LocalServer&) {
                                     // Nothing listens on the port of a server already gone.
                                     return LocalServer().Url(QStringLiteral("/page.html"));
                                 },
                                 RetrievalError::Reason::CannotConnect, 0},
                      ReasonCase{"not_found",
                                 [](LocalServer& s) {
                                     // ServeStatus is called without a body, and only the status
                                     // is checked.
                                     s.ServeStatus("/page.html", 404);
                                     return s.Url(QStringLiteral("/page.html"));
                                 },
                                 RetrievalError::Reason::HttpStatus, 404},
                      ReasonCase{"server_error",
                                 [](LocalServer& s) {
                                     s.ServeStatus("/page.html", 503);
                                     return s.Url(QStringLiteral("/page.html"));
                                 },
                                 RetrievalError::Reason::HttpStatus, 503},
                      ReasonCase{"stalled",
                                 [](LocalServer& s) {
                                     // Only "<p>" is sent before the transfer stalls. The 300 ms
                                     // time-out then ends it as Stalled.
                                     s.Stall("/page.html", "<p>", 5000);
                                     return s.Url(QStringLiteral("/page.html"));
                                 },
                                 RetrievalError::Reason::Stalled, 0},
                      ReasonCase{"dropped",
                                 [](LocalServer& s) {
                                     s.DropAfter("/page.html", QByteArray(100, 'p'), 900);
                                     return s.Url(QStringLiteral("/page.html"));
                                 },
                                 RetrievalError::Reason::ConnectionLost, 0},
                      ReasonCase{"too_large",
                                 [](LocalServer& s) {
                                     // 1001 bytes is one past the 1000-byte limit in this test's
                                     // settings.
                                     s.Serve("/page.html", QByteArray(1001, 'p'), "text/html");
                                     return s.Url(QStringLiteral("/page.html"));
                                 },
                                 RetrievalError::Reason::TooLarge, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A client with default settings does not trust TlsServer's certificate, and the refusal must be
// classified as Tls, not as a plain connection failure.
TEST(FailureReasons, UntrustedCertificateIsTls) {
    TlsServer server;
    ConnectionPool pool;
    CancelToken cancel;
    TransferClient client(pool, cancel);
    try {
        client.OpenURL(server.Url("/a.gif"));
        ADD_FAILURE() << "an untrusted certificate was accepted";
    } catch (const RetrievalError& e) {
        EXPECT_EQ(int(e.reason()), int(RetrievalError::Reason::Tls)) << e.cause().toStdString();
    }
}

}  // namespace
}  // namespace zamuro
