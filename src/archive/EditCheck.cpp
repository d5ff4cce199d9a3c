// An edited archive is laid out by pack's rules, so it passes pack's own read-back: the
// head byte for byte, the terminator, the block lengths, and the names, places and folders
// a listing would find.
#include "archive/EditCheck.h"

#include "archive/Layout.h"
#include "platform/File.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace tesserine::archive::editcheck {

EarlyReadBack::EarlyReadBack(const std::filesystem::path& written, const packplan::Plan& plan) {
    headers_.offsets.reserve(plan.items.size());
    for (const auto& item : plan.items) {
        headers_.offsets.push_back(item.offset);
    }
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
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        written_ = std::max(written_, end);
    }
    moved_.notify_one();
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

void EarlyReadBack::Run(const std::filesystem::path& written) {
    const ReadOnlyFile file = ReadOnlyFile::Open(written);
    if (!file.IsOpen()) {
        return;
    }
    constexpr auto kHeader = std::int64_t(layout::kBlockHeaderSize);
    // Headers close together go in one read under Windows, where each read costs more;
    // elsewhere a read of one header costs least (a page each, however they are read).
#ifdef _WIN32
    constexpr std::int64_t kSpan = 1 << 20, kGap = 256 << 10;
#else
    constexpr std::int64_t kSpan = 0, kGap = 0;
#endif
    const auto& at = headers_.offsets;
    std::vector<unsigned char> buffer;
    std::size_t next = 0;
    while (next < at.size()) {
        std::int64_t end = 0;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            moved_.wait(lock, [&] { return stop_ || written_ >= at[next] + kHeader; });
            end = written_;
        }
        // Asked to stop, it still takes what is written already.
        if (at[next] + kHeader > end) {
            return;
        }
        while (next < at.size() && at[next] + kHeader <= end) {
            std::size_t last = next;
            while (last + 1 < at.size() && at[last + 1] + kHeader <= end &&
                   at[last + 1] + kHeader - at[next] <= kSpan && at[last + 1] - at[last] <= kGap) {
                ++last;
            }
            const std::int64_t from = at[next];
            const auto span = static_cast<std::size_t>(at[last] + kHeader - from);
            if (buffer.size() < span) {
                buffer.resize(span);
            }
            if (file.ReadAt(from, buffer.data(), span) != span) {
                return;
            }
            for (; next <= last; ++next) {
                auto& header = headers_.bytes.emplace_back();
                std::memcpy(header.data(), buffer.data() + (at[next] - from), header.size());
            }
        }
    }
}

bool Passes(const std::filesystem::path& written, const packplan::Plan& plan,
            const EarlyBlockHeaders* early) {
    return packplan::CheckWritten(written, plan, early);
}

} // namespace tesserine::archive::editcheck
