// Harvests with several transfers at once, retries and host hold-backs,
// against a local server with injected delays.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "harvest_job.h"
#include "local_server.h"
#include "test_bytes.h"
#include "test_files.h"

namespace zamuro {
namespace {

using testing::Entries;
using testing::LocalServer;
using testing::RandomBytes;
using testing::ReadFile;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Acts both as the host, which supplies the address, keyword and folder, and as the observer told
// of each file's progress. It records what it is told so a case can check it once Run returns.
// onStarted and onStored let a case act from inside the harvest, as the cancel cases do.
class Host : public HarvestHost, public HarvestObserver {
public:
    QString address;
    QString folder;
    std::mutex mutex;
    QStringList statuses;
    QStringList stored;
    std::vector<FileFailure> failures;
    // Keyed by the file's index; each state change is appended in the order reported.
    std::map<qsizetype, std::vector<qint16>> fileStates;
    std::function<void()> onStarted;
    // started is raised before onStarted runs, so the callback sees the new count.
    int started = 0;

    QString AddressText() override { return address; }
    QString KeywordText() override { return QStringLiteral("EMBED"); }
    QString DownloadFolder() override { return folder; }
    void SetStatusText(const QString& text) override { statuses.append(text); }
    void RefreshFileList() override {}
    void FileStarted(qsizetype, qsizetype, const PlannedFile&) override {
        ++started;
        if (onStarted) {
            onStarted();
        }
    }
    void FileStateChanged(qsizetype index, qint16 state) override {
        fileStates[index].push_back(state);
    }
    std::function<void()> onStored;
    void FileStored(const QString& targetPath) override {
        stored.append(targetPath);
        if (onStored) {
            onStored();
        }
    }
    void FileFailed(const FileFailure& failure) override { failures.push_back(failure); }
};

// What the server saw: requests at once, connections, arrival times.
class Watch {
public:
    // Wraps a handler so that it is counted while it runs.
    httplib::Server::Handler Count(httplib::Server::Handler handler) {
        // Under the lock and before the real handler runs, this records the client port and the
        // arrival time and raises the count of running handlers. The count drops once the handler
        // returns, so maxActive is the most requests served at the same moment.
        return [this, handler](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard lock(mutex_);
                ports_.insert(req.remote_port);
                arrivals_.emplace_back(req.path, Clock::now());
                maxActive_ = std::max(maxActive_, ++active_);
            }
            handler(req, res);
            std::lock_guard lock(mutex_);
            --active_;
        };
    }
    int maxActive() {
        std::lock_guard lock(mutex_);
        return maxActive_;
    }
    // Each distinct client port among the counted requests stands for one connection they came
    // over.
    size_t connections() {
        std::lock_guard lock(mutex_);
        return ports_.size();
    }
    // Returns a copy, so the caller can iterate over it without holding the lock.
    std::vector<std::pair<std::string, Clock::time_point>> arrivals() {
        std::lock_guard lock(mutex_);
        return arrivals_;
    }

private:
    std::mutex mutex_;
    int active_ = 0;
    int maxActive_ = 0;
    std::set<int> ports_;
    std::vector<std::pair<std::string, Clock::time_point>> arrivals_;
};

// Sleeps before answering, which keeps each request open long enough for parallel transfers to
// overlap.
httplib::Server::Handler Delayed(milliseconds delay, QByteArray body) {
    return [delay, body](const httplib::Request&, httplib::Response& res) {
        std::this_thread::sleep_for(delay);
        res.set_content(body.toStdString(), "application/octet-stream");
    };
}

// The 5 s stall timeout stays well above the delays these cases inject, which are at most 300 ms.
HarvestSettings Parallel(int transfers, int retries = 2) {
    HarvestSettings settings;
    settings.parallelTransfers = transfers;
    settings.retries = retries;
    settings.transfer.stallTimeout = std::chrono::seconds(5);
    return settings;
}

class ParallelHarvest : public ::testing::Test {
protected:
    // The page lives at /dir/page.html, so each bare name it lists resolves under /dir/, where
    // each case routes its files.
    ParallelHarvest() {
        host_.address = server_.Url("/dir/page.html");
        host_.folder = folder_.path();
    }
    // Each reference becomes an embed element, matching the EMBED keyword that the host returns.
    void ServePage(const QStringList& references) {
        QString page;
        for (const QString& r : references) {
            page += QStringLiteral("<embed src=\"%1\">\n").arg(r);
        }
        server_.Serve("/dir/page.html", page.toUtf8(), "text/html; charset=utf-8");
    }
    // host_ is passed twice, once as the host and once as the observer.
    HarvestOutcome Run(const HarvestSettings& settings) {
        HarvestJob job(inet_, host_, host_, settings);
        return job.Run();
    }
    QString InFolder(const QString& name) const { return folder_.filePath(name); }

    LocalServer server_;
    ConnectionPool pool_;
    CancelToken cancel_;
    // Declared after pool_ and cancel_, which it is built from, so both exist before it does.
    // cancel_ is the token the cancel cases trip.
    TransferClient inet_{pool_, cancel_};
    QTemporaryDir folder_;
    Host host_;
    Watch watch_;
};

class TransferLimits : public ParallelHarvest, public ::testing::WithParamInterface<int> {};

// At most N requests and N connections at once, and about N when the files
// are slow; every file stored whole.
TEST_P(TransferLimits, AtMostNAtOnceAndNearlyNWhenSlow) {
    const int n = GetParam();
    QStringList references;
    std::vector<QByteArray> bodies;
    for (int i = 0; i < 12; ++i) {
        const QString name = QStringLiteral("f%1.gif").arg(i);
        // Each body differs in size (3000 + i bytes) and seed, so bytes stored under the wrong
        // name would not match.
        bodies.push_back(RandomBytes(3000 + i, i));
        server_.Route("/dir/" + name.toStdString(),
                      watch_.Count(Delayed(milliseconds(120), bodies.back())));
        references << name;
    }
    ServePage(references);

    EXPECT_EQ(Run(Parallel(n)), HarvestOutcome::Finished);

    EXPECT_LE(watch_.maxActive(), n);
    // With twelve files each held for 120 ms, the busiest moment should reach n, or at least n − 1
    // to allow for timing. For n = 1 the floor is 1.
    EXPECT_GE(watch_.maxActive(), std::max(1, n - 1));
    // Only file requests are counted. More connections than n would mean the client opened new
    // connections beyond its n transfers.
    EXPECT_LE(watch_.connections(), size_t(n)) << "connections opened for the files";
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(ReadFile(InFolder(references[i])), bodies[size_t(i)]) << i;
    }
    // Exactly 12 entries, so no temporary or extra file is left.
    EXPECT_EQ(Entries(folder_.path()).size(), 12);
}

INSTANTIATE_TEST_SUITE_P(Counts, TransferLimits, ::testing::Values(1, 3, 6));

struct SameNameCase {
    const char* name;
    bool laterFails;
    const char* left;  // the bytes left under the name
};

class SameNames : public ParallelHarvest, public ::testing::WithParamInterface<SameNameCase> {};

// The later reference of a name is the one left, although it would finish
// first; when it fails, the earlier one's file stays.
TEST_P(SameNames, OutcomeIsThatOfPageOrder) {
    // The earlier reference is delayed by 300 ms so the later one, served at once, finishes first.
    server_.Route("/dir/a/x.gif", Delayed(milliseconds(300), "earlier"));
    if (GetParam().laterFails) {
        server_.ServeStatus("/dir/b/x.gif", 404);
    } else {
        server_.Serve("/dir/b/x.gif", "later");
    }
    server_.Serve("/dir/y.gif", "other");
    ServePage({"a/x.gif", "b/x.gif", "y.gif"});

    const HarvestOutcome outcome = Run(Parallel(6));

    // A 404 on the later reference makes the run SomeFailed, and the earlier bytes stay under
    // x.gif.
    EXPECT_EQ(outcome,
              GetParam().laterFails ? HarvestOutcome::SomeFailed : HarvestOutcome::Finished);
    EXPECT_EQ(ReadFile(InFolder("x.gif")), QByteArray(GetParam().left));
    EXPECT_EQ(ReadFile(InFolder("y.gif")), QByteArray("other"));
    EXPECT_EQ(Entries(folder_.path()), (QStringList{"x.gif", "y.gif"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, SameNames,
                         ::testing::Values(SameNameCase{"later_wins", false, "later"},
                                           SameNameCase{"later_fails", true, "earlier"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ParallelHarvest, ServiceUnavailableThenFineIsStoredAfterOneRetry) {
    int hits = 0;
    server_.Route("/dir/busy.gif", [&hits](const httplib::Request&, httplib::Response& res) {
        // Only the first request gets 503, so with retries at 2 one retry is enough and the server
        // sees two hits.
        if (hits++ == 0) {
            res.status = 503;
            res.set_content("busy", "text/plain");
        } else {
            res.set_content("picture", "image/gif");
        }
    });
    ServePage({"busy.gif"});

    EXPECT_EQ(Run(Parallel(6)), HarvestOutcome::Finished);
    EXPECT_EQ(server_.Hits("/dir/busy.gif"), 2);
    EXPECT_EQ(ReadFile(InFolder("busy.gif")), QByteArray("picture"));
    // The folder holds busy.gif alone, so nothing from the refused try remains.
    EXPECT_EQ(Entries(folder_.path()), QStringList{"busy.gif"}) << "no partial file left";
}

TEST_F(ParallelHarvest, NotFoundIsNotRetried) {
    server_.ServeStatus("/dir/gone.gif", 404);
    ServePage({"gone.gif"});

    EXPECT_EQ(Run(Parallel(6)), HarvestOutcome::SomeFailed);
    // A 404 is final: the server sees one hit although retries are 2.
    EXPECT_EQ(server_.Hits("/dir/gone.gif"), 1);
    ASSERT_EQ(host_.failures.size(), 1u);
    EXPECT_EQ(host_.failures[0].cause, QStringLiteral("HTTP 404"));
}

TEST_F(ParallelHarvest, LastTryFailingReportsItsCause) {
    server_.ServeStatus("/dir/down.gif", 502);
    ServePage({"down.gif"});

    // retries = 1 allows two tries in all, so a lasting 502 gives two hits and one failure that
    // carries the cause of the last try.
    EXPECT_EQ(Run(Parallel(2, 1)), HarvestOutcome::SomeFailed);
    EXPECT_EQ(server_.Hits("/dir/down.gif"), 2);
    ASSERT_EQ(host_.failures.size(), 1u);
    EXPECT_EQ(host_.failures[0].cause, QStringLiteral("HTTP 502"));
    EXPECT_TRUE(Entries(folder_.path()).isEmpty());
}

// A 429 with Retry-After: the file is tried again no sooner, and nothing else
// goes to that host meanwhile.
TEST_F(ParallelHarvest, TooManyRequestsHoldsTheHostBack) {
    // Server threads write refusedAt and hits under this mutex; the checks read them only after
    // Run has returned.
    std::mutex mutex;
    Clock::time_point refusedAt;
    int hits = 0;
    server_.Route("/dir/limited.gif",
                  watch_.Count([&](const httplib::Request&, httplib::Response& res) {
                      std::lock_guard lock(mutex);
                      if (hits++ == 0) {
                          refusedAt = Clock::now();
                          res.status = 429;
                          // Retry-After of one second is the hold the client must keep for the
                          // whole host.
                          res.set_header("Retry-After", "1");
                          res.set_content("slow down", "text/plain");
                      } else {
                          res.set_content("limited", "image/gif");
                      }
                  }));
    QStringList references{"limited.gif"};
    for (int i = 0; i < 6; ++i) {
        const QString name = QStringLiteral("o%1.gif").arg(i);
        server_.Route("/dir/" + name.toStdString(),
                      watch_.Count(Delayed(milliseconds(30), name.toUtf8())));
        references << name;
    }
    ServePage(references);

    // With two transfers, other files are likely under way when the 429 comes.
    EXPECT_EQ(Run(Parallel(2)), HarvestOutcome::Finished);

    EXPECT_EQ(ReadFile(InFolder("limited.gif")), QByteArray("limited"));
    EXPECT_EQ(Entries(folder_.path()).size(), 7);
    // Requests already under way when the 429 came may still arrive a moment
    // later; none may arrive in the rest of the second.
    for (const auto& [path, at] : watch_.arrivals()) {
        // The refused file's next request must arrive at least a full second after the refusal.
        if (path == "/dir/limited.gif" && at > refusedAt) {
            EXPECT_GE(at - refusedAt, milliseconds(1000)) << "retried too soon";
        } else if (at > refusedAt + milliseconds(100)) {
            EXPECT_GE(at - refusedAt, milliseconds(950)) << path << " during the hold";
        }
    }
}

TEST_F(ParallelHarvest, CancelWithSixInFlightLeavesNothingBehind) {
    QStringList references;
    for (int i = 0; i < 8; ++i) {
        const QString name = QStringLiteral("s%1.avi").arg(i);
        // Stall keeps each of the eight transfers in flight, so six are open when the cancel
        // comes.
        server_.Stall("/dir/" + name.toStdString(), RandomBytes(64 * 1024, i), 50 << 20);
        references << name;
    }
    ServePage(references);
    HarvestJob job(inet_, host_, host_, Parallel(6));
    std::promise<void> sixStarted;
    // Fires once, at the sixth start. The done flag keeps set_value from being called a second
    // time, which would throw.
    host_.onStarted = [&, done = false]() mutable {
        if (!done && host_.started == 6) {
            done = true;
            sixStarted.set_value();
        }
    };

    // Run goes on its own thread, so this one can wait for six starts and then cancel.
    auto run = std::async(std::launch::async, [&job] { return job.Run(); });
    sixStarted.get_future().wait();
    // A start can be reported before its request reaches the server, so this also waits for seven
    // requests: the page and six files.
    while (server_.Requests().size() < 7) {
        std::this_thread::sleep_for(milliseconds(5));  // the page and six files
    }
    cancel_.Cancel();
    EXPECT_EQ(run.get(), HarvestOutcome::Cancelled);

    EXPECT_EQ(host_.statuses, QStringList{QString::fromUtf8("中止しました．")});
    EXPECT_TRUE(host_.failures.empty()) << "a cancelled file is no failure";
    EXPECT_TRUE(Entries(folder_.path()).isEmpty()) << "no temporary file";
    // s7.avi was never requested, because all six slots stayed busy until the cancel.
    EXPECT_EQ(server_.Hits("/dir/s7.avi"), 0);
    server_.Release();
}

// Files are named in the folder while the next transfers go on: a cancel
// among them loses none that arrived whole, and each file said to be stored
// is there, whole, and no other.
TEST_F(ParallelHarvest, CancelWhileFilesAreStoredLosesNone) {
    QStringList references;
    std::map<QString, QByteArray> bytes;
    for (int i = 0; i < 300; ++i) {
        const QString name = QStringLiteral("f%1.gif").arg(i);
        bytes[name] = RandomBytes(2000 + i, quint32(i));
        server_.Serve("/dir/" + name.toStdString(), bytes[name]);
        references << name;
    }
    ServePage(references);
    HarvestJob job(inet_, host_, host_, Parallel(6));
    // The cancel fires from inside the fortieth FileStored call, while other transfers are still
    // going.
    host_.onStored = [this] {
        if (host_.stored.size() == 40) {
            cancel_.Cancel();
        }
    };

    EXPECT_EQ(job.Run(), HarvestOutcome::Cancelled);

    QStringList told;
    for (const QString& path : host_.stored) {
        told << QFileInfo(path).fileName();
    }
    told.sort();
    // The folder must hold exactly the files reported stored: none lost to the cancel, and no
    // partial or temporary file.
    EXPECT_EQ(Entries(folder_.path()), told);
    EXPECT_GE(told.size(), 40);
    // Fewer than 300 shows the cancel did stop the harvest before the end.
    EXPECT_LT(told.size(), 300);
    for (const QString& name : told) {
        EXPECT_EQ(ReadFile(InFolder(name)), bytes[name]) << name.toStdString();
    }
}

// A name taken while its file was under way (here by a read-only file the
// server's handler puts there) fails that file as it is stored, and the
// file already there stays.
TEST_F(ParallelHarvest, StoringThatFailsIsTheFileFailure) {
    const QString taken = InFolder("x.gif");
    server_.Route("/dir/x.gif", [taken](const httplib::Request&, httplib::Response& res) {
        // The handler writes x.gif and makes it read-only while the transfer is under way, so the
        // name is already taken when the client stores.
        testing::WriteFile(taken, "kept");
        QFile::setPermissions(taken, QFile::ReadOwner);
        res.set_content("new", "image/gif");
    });
    server_.Serve("/dir/y.gif", "y");
    ServePage({"x.gif", "y.gif"});

    // With retries at 0, the storing failure is the file's only failure.
    EXPECT_EQ(Run(Parallel(6, 0)), HarvestOutcome::SomeFailed);

    ASSERT_EQ(host_.failures.size(), 1u);
    EXPECT_TRUE(host_.failures[0].cause.contains("read-only"))
        << host_.failures[0].cause.toStdString();
    EXPECT_EQ(ReadFile(taken), QByteArray("kept"));
    EXPECT_EQ(ReadFile(InFolder("y.gif")), QByteArray("y"));
    // Only y.gif is reported stored; x.gif keeps the bytes the handler wrote.
    EXPECT_EQ(host_.stored, QStringList{InFolder("y.gif")});
    EXPECT_EQ(Entries(folder_.path()), (QStringList{"x.gif", "y.gif"}));
}

// One at a time, each file over the page's connection gives the states of a
// reused connection, in the classic order.
TEST_F(ParallelHarvest, OneAtATimeKeepsTheClassicStateSequence) {
    server_.Serve("/dir/a.gif", "a");
    server_.Serve("/dir/b.gif", RandomBytes(100000, 3));
    ServePage({"a.gif", "b.gif"});

    EXPECT_EQ(Run(Parallel(1, 0)), HarvestOutcome::Finished);

    // Both files, one tiny and one of 100000 bytes, must pass these five states in this order,
    // once each.
    const std::vector<qint16> reused = {icRequesting, icRequestSent, icReceivingResponse,
                                        icResponseReceived, icResponseCompleted};
    ASSERT_EQ(host_.fileStates.size(), 2u);
    EXPECT_EQ(host_.fileStates[0], reused);
    EXPECT_EQ(host_.fileStates[1], reused);
}

}  // namespace
}  // namespace zamuro
