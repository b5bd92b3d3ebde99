// --wait paces the requests to one host, the page's included, on the
// server's clock; --limit-rate caps the bytes of every transfer together.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <mutex>

#include "harvest_job.h"
#include "local_server.h"
#include "test_host.h"
#include "transfer_engine.h"

namespace zamuro {
namespace {

using testing::LocalServer;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

using Host = testing::TestHost;

// One paced run. waitMs is the --wait pause, random asks for randomized pauses, files is how many
// embedded files the page names, and least and most bound each gap as multiples of waitMs.
struct WaitCase {
    const char* name;
    int waitMs;
    bool random;
    int files;
    double least;  // each gap at least this times the wait
    double most;   // and at most this (plus what a loaded machine adds)
};

class Wait : public ::testing::TestWithParam<WaitCase> {};

// Every handler stamps its arrival time under the mutex, because the server calls handlers from
// its own threads. Six parallel transfers are allowed, so only the per-host pacing can spread the
// arrivals out.
TEST_P(Wait, GapsBetweenRequestsToOneHost) {
    const WaitCase& c = GetParam();
    LocalServer server;
    std::mutex mutex;
    std::vector<Clock::time_point> arrivals;
    QByteArray page;
    // Each file is an embed tag on the page with its own route, so a run should make exactly
    // c.files + 1 requests: the page and every file.
    for (int i = 0; i < c.files; ++i) {
        page += "<embed src=\"f" + QByteArray::number(i) + ".gif\">";
        server.Route("/f" + std::to_string(i) + ".gif",
                     [&](const httplib::Request&, httplib::Response& res) {
                         {
                             std::lock_guard lock(mutex);
                             arrivals.push_back(Clock::now());
                         }
                         res.set_content("x", "image/gif");
                     });
    }
    server.Route("/page.html", [&](const httplib::Request&, httplib::Response& res) {
        {
            std::lock_guard lock(mutex);
            arrivals.push_back(Clock::now());
        }
        res.set_content(page.toStdString(), "text/html");
    });
    QTemporaryDir folder;
    Host host;
    host.address = server.Url(QStringLiteral("/page.html"));
    host.folder = folder.path();
    HarvestSettings settings;
    settings.parallelTransfers = 6;
    settings.transfer.wait = milliseconds(c.waitMs);
    settings.transfer.randomWait = c.random;
    ConnectionPool pool;
    CancelToken cancel;
    TransferClient client(pool, cancel, settings.transfer);
    HarvestJob job(client, host, host, settings);
    // A connection made first, so that the page's request (itself paced
    // after this one) is no slower to reach the handler than the files'.
    server.Serve("/warm", "warm");
    client.OpenURL(server.Url(QStringLiteral("/warm")));

    ASSERT_EQ(job.Run(), HarvestOutcome::Finished);

    // The lock is held while the arrivals are read, since handler threads write to the same
    // vector.
    std::lock_guard lock(mutex);
    ASSERT_EQ(arrivals.size(), size_t(c.files + 1));
    // Handler threads may push out of order, so the arrivals are sorted first. Each gap is then
    // the difference between neighbours, in milliseconds.
    std::sort(arrivals.begin(), arrivals.end());
    std::vector<double> gaps;
    for (size_t i = 1; i < arrivals.size(); ++i) {
        gaps.push_back(
            std::chrono::duration<double, std::milli>(arrivals[i] - arrivals[i - 1]).count());
    }
    // Worked bounds: the fixed case (300 ms, least 1.0, most 1.0) accepts gaps from 285 to 550 ms.
    // The random case (200 ms, 0.5, 1.5) accepts gaps from 85 to 550 ms.
    for (const double gap : gaps) {
        // Some ms either way: the request's way to the server's handler,
        // which a loaded machine schedules late now and then.
        EXPECT_GE(gap, c.least * c.waitMs - 15)
            << "ms between two requests: " << ::testing::PrintToString(gaps);
        EXPECT_LE(gap, c.most * c.waitMs + 250) << "ms between two requests";
    }
    if (c.random) {
        // Varied, not one fixed pause.
        const auto [lo, hi] = std::minmax_element(gaps.begin(), gaps.end());
        // For the random case the largest gap must beat the smallest by more than 0.2 × 200 = 40
        // ms. A single fixed pause would give nearly equal gaps.
        EXPECT_GT(*hi - *lo, 0.2 * c.waitMs);
    }
}

// The case name becomes the test's suffix, e.g. Cases/Wait.GapsBetweenRequestsToOneHost/fixed.
INSTANTIATE_TEST_SUITE_P(Cases, Wait,
                         ::testing::Values(WaitCase{"fixed", 300, false, 4, 1.0, 1.0},
                                           WaitCase{"random", 200, true, 10, 0.5, 1.5}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every file's bytes as they reach the sink, with when.
class RecordingQueue : public TransferQueue {
public:
    // The addresses are handed out in order, and each id is the address's index in the list.
    RecordingQueue(QStringList addresses) : addresses_(std::move(addresses)) {}

    // Returns false once every address has been given out, which ends the queue. Each request
    // carries only the address; the other fields are left empty or zero.
    bool NextRequest(qsizetype& id, TransferRequest& request) override {
        if (next_ >= addresses_.size()) {
            return false;
        }
        id = next_++;
        request = TransferRequest{addresses_[id], {}, 0, {}, 0};
        return true;
    }
    // The sink stamps each chunk with the time it was delivered and its length. The rate test
    // later sums these lengths over time windows.
    TransferClient::ByteSink TryStarted(qsizetype, int) override {
        return [this](QByteArrayView chunk) { arrivals.push_back({Clock::now(), chunk.size()}); };
    }
    qint64 TryFailed(qsizetype, const RetrievalError&, milliseconds, bool) override { return 0; }
    // Counts the transfers that ended with a failure; the rate test requires this to be zero.
    void Finished(qsizetype, const std::optional<RetrievalError>& failure) override {
        failures += failure ? 1 : 0;
    }

    std::vector<std::pair<Clock::time_point, qint64>> arrivals;
    int failures = 0;

private:
    QStringList addresses_;
    qsizetype next_ = 0;
};

// rate is the --limit-rate cap in bytes a second. files copies of fileBytes each are served, each
// copy filled with its own character.
struct RateCase {
    const char* name;
    qint64 rate;  // bytes a second
    int files;
    qint64 fileBytes;
};

class LimitRate : public ::testing::TestWithParam<RateCase> {};

// Every file goes through a TransferEngine with four connections under one shared rate cap. The
// recorded chunks are then checked against the cap in sliding windows.
TEST_P(LimitRate, NoTwoSecondWindowTakesMoreThanTenPercentOver) {
    const RateCase& c = GetParam();
    LocalServer server;
    QStringList addresses;
    for (int i = 0; i < c.files; ++i) {
        const std::string path = "/big" + std::to_string(i) + ".bin";
        server.Serve(path, QByteArray(c.fileBytes, char('a' + i)));
        addresses.append(server.Url(QString::fromStdString(path)));
    }
    ConnectionPool pool;
    CancelToken cancel;
    TransferSettings transfer;
    transfer.limitRate = c.rate;
    EngineSettings engineSettings;
    engineSettings.connections = 4;
    TransferEngine engine(pool, cancel, transfer, engineSettings);
    RecordingQueue queue(addresses);

    ASSERT_TRUE(engine.Run(queue));

    ASSERT_EQ(queue.failures, 0);
    const auto& arrivals = queue.arrivals;
    ASSERT_FALSE(arrivals.empty());
    qint64 total = 0;
    for (const auto& [when, bytes] : arrivals) {
        total += bytes;
    }
    // Every byte must arrive. For four_at_once that is 4 × 256 KiB = 1 MiB.
    EXPECT_EQ(total, c.files * c.fileBytes);
    const Clock::time_point first = arrivals.front().first;
    const Clock::time_point last = arrivals.back().first;
    // Every window of 2 s that starts from 1 s after the first byte on.
    std::vector<qint64> before{0};  // bytes before each arrival
    // before[k] is the sum of the first k chunks, so before has one more entry than arrivals. The
    // bytes of any run of chunks are then the difference of two entries.
    for (const auto& [when, bytes] : arrivals) {
        before.push_back(before.back() + bytes);
    }
    // index(t) is the position of the first chunk that arrived at or after t, found by binary
    // search. This relies on arrivals being in time order, the order in which the sink recorded
    // them.
    const auto index = [&arrivals](Clock::time_point t) {
        return size_t(
            std::lower_bound(arrivals.begin(), arrivals.end(), t,
                             [](const auto& a, Clock::time_point v) { return a.first < v; }) -
            arrivals.begin());
    };
    const auto window = std::chrono::seconds(2);
    double worst = 0;
    // Window starts step by 10 ms and stop once a whole 2 s window would pass the last chunk. Each
    // window counts the chunks that arrived in [start, start + 2 s) and divides by two seconds'
    // worth of the rate. Example: at 256 KiB/s, a window holding 563,200 bytes scores 563200 /
    // 524288 ≈ 1.07, which is under the 1.1 cap.
    for (Clock::time_point start = first + std::chrono::seconds(1); start + window <= last;
         start += milliseconds(10)) {
        const qint64 bytes = before[index(start + window)] - before[index(start)];
        worst = std::max(worst, double(bytes) / (2.0 * double(c.rate)));
    }
    // If the last chunk came within 3 s of the first, no window fits and worst stays 0. For
    // one_file, 1 MiB at 256 KiB/s takes about 4 s, which leaves about 1 s of window starts.
    EXPECT_GT(worst, 0.0) << "no whole window to measure";
    EXPECT_LE(worst, 1.1) << "the most a 2 s window took, as a share of the rate";
    // Not much faster than the rate allows, either.
    const double seconds = std::chrono::duration<double>(last - first).count();
    // The transfer must also take long enough. For one_file, 1 MiB at 256 KiB/s needs 4 s, so it
    // must span at least 0.9 × 4 − 0.1 = 3.5 s.
    EXPECT_GE(seconds, 0.9 * double(total) / double(c.rate) - 0.1);
}

// many_small_over_a_fast_rate moves 40 × 512 KiB = 20 MiB at 4 MiB/s, about 5 s, across four
// connections at once.
INSTANTIATE_TEST_SUITE_P(Cases, LimitRate,
                         ::testing::Values(RateCase{"one_file", 256 * 1024, 1, 1024 * 1024},
                                           RateCase{"four_at_once", 256 * 1024, 4, 256 * 1024},
                                           RateCase{"many_small_over_a_fast_rate", 4 * 1024 * 1024,
                                                    40, 512 * 1024}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zamuro
