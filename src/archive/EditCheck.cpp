// An edited archive is laid out by pack's rules, so it passes pack's own read-back: the
// head byte for byte, the terminator, the block lengths, and the names, places and folders
// a listing would find.
#include "archive/EditCheck.h"

#include "archive/Layout.h"
#include "platform/File.h"

#include <algorithm>
#include <vector>

namespace tesserine::archive::editcheck {

namespace {

template <typename P> std::vector<std::int64_t> OffsetsOf(const P& plan) {
    std::vector<std::int64_t> offsets;
    offsets.reserve(plan.items.size());
    for (const auto& item : plan.items) {
        offsets.push_back(item.offset);
    }
    return offsets;
}

} // namespace

EarlyReadBack::EarlyReadBack(const std::filesystem::path& written, const packplan::Plan& plan) {
    headers_.offsets = OffsetsOf(plan);
    Start(written);
}

EarlyReadBack::EarlyReadBack(const std::filesystem::path& written, const packplan::ViewPlan& plan) {
    headers_.offsets = OffsetsOf(plan);
    Start(written);
}

void EarlyReadBack::Start(const std::filesystem::path& written) {
    if (!std::is_sorted(headers_.offsets.begin(), headers_.offsets.end())) {
        std::sort(headers_.offsets.begin(), headers_.offsets.end());
    }
    headers_.bytes.reserve(headers_.offsets.size());
    worker_ = std::thread([this, written] { Run(written); });
}

EarlyReadBack::~EarlyReadBack() {
    Finish();
}

void EarlyReadBack::Written(std::int64_t end) {
    bool wake = false;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        written_ = std::max(written_, end);
        wake = waiting_ && written_ >= wanted_;
        waiting_ = waiting_ && !wake;
    }
    // Only once the worker's whole batch is in: under Wine each wake-up cost the writer
    // about 40 us.
    if (wake) {
        moved_.notify_one();
    }
}

const EarlyBlockHeaders& EarlyReadBack::Finish() {
    if (worker_.joinable()) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        moved_.notify_one();
        worker_.join();
        headers_.offsets.resize(headers_.bytes.size());
    }
    return headers_;
}

// A read a header, a batch of them at a time: the reads are small and the worker soon
// catches up with the write, so it sleeps until some megabytes more are written. Beside the
// copy, reads of the file being written cost it nothing measurable under Wine; views did,
// for a fault each page.
void EarlyReadBack::Run(const std::filesystem::path& written) {
    const ReadOnlyFile file = ReadOnlyFile::Open(written);
    if (!file.IsOpen()) {
        return;
    }
    constexpr auto kHeader = std::int64_t(layout::kBlockHeaderSize);
    // Elsewhere a wake-up costs little, and a smaller batch leaves less after the write.
#ifdef _WIN32
    constexpr std::int64_t kBatch = 4 << 20;
#else
    constexpr std::int64_t kBatch = 1 << 20;
#endif
    const auto& at = headers_.offsets;
    std::size_t next = 0;
    while (next < at.size()) {
        std::int64_t end = 0;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wanted_ = at[next] + kBatch;
            while (!stop_ && written_ < wanted_) {
                waiting_ = true;
                moved_.wait(lock);
            }
            waiting_ = false;
            end = written_;
        }
        // Asked to stop, it still takes what is written already.
        if (at[next] + kHeader > end) {
            return;
        }
        for (; next < at.size() && at[next] + kHeader <= end; ++next) {
            auto& header = headers_.bytes.emplace_back();
            if (file.ReadAt(at[next], header.data(), header.size()) != header.size()) {
                headers_.bytes.pop_back();
                return;
            }
        }
    }
}

bool Passes(const std::filesystem::path& written, const packplan::Plan& plan,
            const EarlyBlockHeaders* early) {
    return packplan::CheckWritten(written, plan, early);
}

bool Passes(const std::filesystem::path& written, const packplan::ViewPlan& plan,
            const EarlyBlockHeaders* early) {
    return packplan::CheckWritten(written, plan, early);
}

} // namespace tesserine::archive::editcheck
