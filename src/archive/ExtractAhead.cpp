#include "archive/ExtractAhead.h"

#include <algorithm>
#include <utility>

namespace tesserine::archive::detail {

RowsAhead::RowsAhead(std::size_t count, Prepare prepare, bool ahead, Idle idle)
    : count_(count), prepare_(std::move(prepare)), idle_(std::move(idle)) {
    if (ahead && count > 1) {
        slots_.resize(kDepth);
        worker_ = std::thread([this] { Work(); });
    }
}

RowsAhead::~RowsAhead() {
    if (worker_.joinable()) {
        {
            std::lock_guard<std::mutex> hold(lock_);
            stop_ = true;
        }
        workerWake_.notify_one();
        worker_.join();
    }
}

// Each side publishes its count, then looks whether the other sleeps; each sleeper says so,
// then looks at the count again (both sequentially consistent): no wake is lost.
void RowsAhead::Work() {
    for (std::size_t i = 0; i < count_; ++i) {
        if (i >= consumed_.load() + kDepth) {
            WaitForRun(i + kBatch - kDepth);
        }
        if (stop_) {
            break;
        }
        bool failed = false;
        try {
            slots_[i % kDepth] = prepare_(i, true);
        } catch (...) {
            failed = true; // out of memory: the run fails at this row
        }
        if (failed) {
            break;
        }
        const bool deferred = slots_[i % kDepth].deferred;
        if (deferred) {
            hurry_ = true;
        }
        produced_.store(i + 1);
        if (runWaits_.load()) {
            std::lock_guard<std::mutex> hold(lock_);
            if (i + 1 >= runWants_ || deferred) {
                runWake_.notify_one();
            }
        }
        if (deferred) {
            // The run prepares it; what it made is known once it has taken it.
            WaitForRun(i + 1);
            hurry_ = false;
        }
    }
    ended_ = true;
    std::lock_guard<std::mutex> hold(lock_);
    runWake_.notify_one();
}

void RowsAhead::WaitForRun(std::size_t taken) {
    std::unique_lock<std::mutex> hold(lock_);
    workerWants_ = taken;
    workerWaits_ = true;
    workerWake_.wait(hold, [&] { return stop_ || consumed_.load() >= workerWants_; });
    workerWaits_ = false;
}

PreparedRow RowsAhead::Take(std::size_t j) {
    if (!worker_.joinable()) {
        return prepare_(j, false);
    }
    while (produced_.load() <= j && !ended_.load() && idle_ && idle_(j)) {
    }
    if (produced_.load() <= j) {
        std::unique_lock<std::mutex> hold(lock_);
        runWants_ = std::min(j + kBatch, count_);
        runWaits_ = true;
        runWake_.wait(hold, [&] {
            return produced_.load() >= runWants_ || ended_.load() ||
                   (hurry_.load() && produced_.load() > j);
        });
        runWaits_ = false;
        if (produced_.load() <= j) {
            PreparedRow lost; // the worker ran out of memory on this row
            lost.status = Status::WriteFailed;
            return lost;
        }
    }
    PreparedRow row = std::move(slots_[j % kDepth]);
    if (row.deferred) {
        row = prepare_(j, false);
    }
    consumed_.store(j + 1);
    if (workerWaits_.load()) {
        std::lock_guard<std::mutex> hold(lock_);
        if (j + 1 >= workerWants_) {
            workerWake_.notify_one();
        }
    }
    return row;
}

} // namespace tesserine::archive::detail
