/*
 * On Windows, finished files queue up for a worker thread that lets go of them in batches;
 * elsewhere the caller's reference is dropped at once. The first Take() starts the worker, and
 * Done() or the destructor makes it empty the queue and end.
 */
#include "platform/CloseBehind.h"

#include <utility>

namespace tesserine {

namespace {
// Files closed at a wake-up: under Wine waking a worker cost the waker about 40 us.
constexpr std::size_t kBatch = 16;
} // namespace

CloseBehind::~CloseBehind() {
    if (worker_.joinable()) {
        Done();
        worker_.join();
    }
}

void CloseBehind::Done() {
    if (worker_.joinable()) {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            stopping_ = true;
        }
        wake_.notify_one();
    }
}

void CloseBehind::Take(std::shared_ptr<const ReadOnlyFile> file) {
#ifdef _WIN32
    bool wake = false;
    {
        const std::lock_guard<std::mutex> hold(lock_);
        files_.push_back(std::move(file));
        if (!worker_.joinable()) {
            worker_ = std::thread([this] { Run(); });
        }
        // Only the push that reaches 16 notifies. A worker still busy closing misses that, but
        // tests the count again before it sleeps.
        wake = files_.size() == kBatch;
    }
    if (wake) {
        wake_.notify_one();
    }
#else
    file.reset();
#endif
}

void CloseBehind::Run() {
    std::vector<std::shared_ptr<const ReadOnlyFile>> closing;
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        wake_.wait(hold, [this] { return stopping_ || files_.size() >= kBatch; });
        if (files_.empty()) {
            return;
        }
        closing.swap(files_);
        // Files close with the lock released, so Take() never waits for a close.
        hold.unlock();
        closing.clear();
        hold.lock();
    }
}

} // namespace tesserine
