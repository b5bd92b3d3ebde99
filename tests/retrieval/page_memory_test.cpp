// Memory for a page is bounded by the page size limit, whatever the server
// sends. Each case runs in a process of its own (CTest runs the cases one by
// one), so the process's peak resident size is this case's.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include "local_server.h"
#include "transfer_client.h"

namespace zamuro {
namespace {

using testing::LocalServer;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

qint64 PeakResidentBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) * 1024;  // kilobytes on Linux
}

constexpr qint64 kLimit = qint64(32) << 20;

class PageMemory : public ::testing::Test {
protected:
    void SetUp() override {
        if (kSanitized) {
            GTEST_SKIP() << "the sanitizer's own memory hides the page's";
        }
    }
};

// The page never ends: the fetch fails at the limit, having held little more
// than the limit.
TEST_F(PageMemory, EndlessPageStaysWithinTheLimit) {
    LocalServer server;
    // Not a text type, so the server does not compress it: the peak is then
    // the client's alone (the server's compressor shares the process).
    server.Endless("/page.html", 64 * 1024, "application/octet-stream");
    ConnectionPool pool;
    CancelToken cancel;
    TransferClient client(pool, cancel);
    const qint64 before = PeakResidentBytes();

    EXPECT_THROW(client.OpenURL(server.Url("/page.html")), RetrievalError);

    const qint64 growth = PeakResidentBytes() - before;
    RecordProperty("peak_growth_kib", std::to_string(growth / 1024));
    EXPECT_LT(growth, kLimit * 3 / 2) << "peak grew by " << growth / 1024 << " KiB";
}

// A page just at the limit is taken: its bytes and its text (two bytes a
// character) together, and no more.
TEST_F(PageMemory, PageAtTheLimitHoldsItsBytesAndItsTextOnly) {
    LocalServer server;
    server.Route("/page.html", [](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(
            size_t(kLimit), "text/html", [](size_t, size_t length, httplib::DataSink& sink) {
                const std::string chunk(std::min<size_t>(length, 1 << 16), 'p');
                return sink.write(chunk.data(), chunk.size());
            });
    });
    ConnectionPool pool;
    CancelToken cancel;
    TransferClient client(pool, cancel);
    const qint64 before = PeakResidentBytes();

    const QString page = client.OpenURL(server.Url("/page.html"));

    const qint64 growth = PeakResidentBytes() - before;
    RecordProperty("peak_growth_kib", std::to_string(growth / 1024));
    EXPECT_EQ(page.size(), kLimit);
    EXPECT_LT(growth, kLimit * 7 / 2) << "peak grew by " << growth / 1024 << " KiB";
}

}  // namespace
}  // namespace zamuro
