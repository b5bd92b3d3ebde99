#pragma once

#include <QtGlobal>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "part_file.h"
#include "retrieval_error.h"

namespace zamuro {

// Names complete files in the folder on a thread of their own. Storing a
// small file is mostly the file system's work (write, time, link, close),
// which then overlaps the transfers of the next files instead of holding
// up the thread that drives them.
//
// Commit and Settle are called from one thread, the owner's; `done` runs
// there too, from Settle. At most `limit` files wait at once: the next
// Commit waits for room, so the bytes held stay bounded.
class BackgroundStores {
public:
    using Done = std::function<void(qsizetype id, const std::optional<RetrievalError>& failure)>;

    explicit BackgroundStores(qsizetype limit = 32);
    // Stores what was handed over before it returns: no complete file is lost.
    ~BackgroundStores();
    BackgroundStores(const BackgroundStores&) = delete;
    BackgroundStores& operator=(const BackgroundStores&) = delete;

    // Hands over file `id`, whole, to be committed (PartFile::Commit). The
    // storing thread is woken for a few files at a time, or by Release:
    // woken for each small file, it took turns with the owner's thread.
    void Commit(qsizetype id, std::unique_ptr<PartFile> part);
    // Lets the storing thread get on with every file handed over; for an
    // owner about to wait for something else.
    void Release();
    // Calls `done` for each file stored (or failed) since the last call,
    // in the order they were handed over.
    void Settle(const Done& done);
    // Waits for every file handed over, then settles them.
    void SettleAll(const Done& done);
    // Files handed over and not settled yet.
    qsizetype unsettled() const { return unsettled_; }

private:
    struct Work {
        qsizetype id;
        std::unique_ptr<PartFile> part;
        std::optional<RetrievalError> failure;
    };

    void Loop();

    static constexpr qsizetype kBatch = 8;

    const qsizetype limit_;
    std::mutex mutex_;
    std::condition_variable workArrived_;
    std::condition_variable workDone_;
    std::deque<Work> todo_;
    std::vector<Work> done_;
    // Owner's side only: what Settle is ending (kept for its capacity).
    std::vector<Work> settling_;
    bool stopping_ = false;
    std::thread thread_;  // started with the first file
    // Owner's side only.
    qsizetype unsettled_ = 0;
};

}  // namespace zamuro
