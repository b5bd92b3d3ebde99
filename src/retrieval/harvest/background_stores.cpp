#include "background_stores.h"

#include <algorithm>
#include <exception>

namespace zamuro {

// A limit below 1 becomes 1: with 0, the wait for room in Commit could never end.
BackgroundStores::BackgroundStores(qsizetype limit) : limit_(std::max<qsizetype>(limit, 1)) {}

BackgroundStores::~BackgroundStores() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    workArrived_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void BackgroundStores::Commit(qsizetype id, std::unique_ptr<PartFile> part) {
    std::unique_lock lock(mutex_);
    if (qsizetype(todo_.size()) >= limit_) {
        // Full: the storing thread must make room.
        workArrived_.notify_one();
        workDone_.wait(lock, [this] { return qsizetype(todo_.size()) < limit_; });
    }
    todo_.push_back(Work{id, std::move(part), std::nullopt});
    ++unsettled_;
    if (!thread_.joinable()) {
        thread_ = std::thread([this] { Loop(); });
    }
    // With the default limit of 32, the thread is woken once 8 files wait; with a limit of 4, it
    // is woken at 4, which is also when the next Commit waits for room.
    const bool wake = qsizetype(todo_.size()) >= std::min(kBatch, limit_);
    lock.unlock();
    if (wake) {
        workArrived_.notify_one();
    }
}

void BackgroundStores::Release() {
    std::unique_lock lock(mutex_);
    const bool any = !todo_.empty();
    lock.unlock();
    if (any) {
        workArrived_.notify_one();
    }
}

void BackgroundStores::Settle(const Done& done) {
    {
        std::lock_guard lock(mutex_);
        if (done_.empty()) {
            return;
        }
        // The swap lets the callbacks run without the lock while Loop keeps adding to done_.
        settling_.swap(done_);
    }
    for (const Work& work : settling_) {
        --unsettled_;
        done(work.id, work.failure);
    }
    settling_.clear();
}

void BackgroundStores::SettleAll(const Done& done) {
    Release();
    while (unsettled_ > 0) {
        {
            std::unique_lock lock(mutex_);
            workDone_.wait(lock, [this] { return !done_.empty(); });
        }
        Settle(done);
    }
}

void BackgroundStores::Loop() {
    std::unique_lock lock(mutex_);
    while (true) {
        workArrived_.wait(lock, [this] { return stopping_ || !todo_.empty(); });
        if (todo_.empty()) {
            return;  // stopping, and everything handed over is stored
        }
        Work work = std::move(todo_.front());
        todo_.pop_front();
        lock.unlock();
        // Every failure is caught, so no exception leaves the thread, which would end the program.
        try {
            work.part->Commit();
        } catch (const RetrievalError& e) {
            work.failure = e;
        } catch (const std::exception& e) {
            work.failure = RetrievalError(RetrievalError::Kind::Storage, QString(),
                                          QString::fromLocal8Bit(e.what()));
        }
        // The object goes on the owner's thread, in Settle: freed here, its
        // memory would be fought over with the owner's allocations.
        lock.lock();
        done_.push_back(std::move(work));
        workDone_.notify_all();
    }
}

}  // namespace zamuro
