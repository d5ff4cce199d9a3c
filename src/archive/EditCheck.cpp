// An edited archive is laid out by pack's rules, so it passes pack's own read-back: the
// head byte for byte, the terminator, the block lengths, and the names, places and folders
// a listing would find.
#include "archive/EditCheck.h"

#include "archive/Layout.h"
#include "platform/File.h"
#include "platform/GuardedView.h"

#include <algorithm>
#include <cstring>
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

#ifdef _WIN32
// Under Windows through views of what is written, some megabytes at a time: a read takes a
// lock that the copy's own reads and writes take too under Wine, and serialises with them,
// where the pages of a view come in without it. A page lost under the view (the file cut
// short) ends the read-back, as a failed read does.
void EarlyReadBack::Run(const std::filesystem::path& written) {
    const ReadOnlyFile file = ReadOnlyFile::Open(written);
    if (!file.IsOpen()) {
        return;
    }
    constexpr auto kHeader = std::int64_t(layout::kBlockHeaderSize);
    constexpr std::int64_t kWindow = 4 << 20;
    constexpr std::size_t kFields = layout::kBlockHeaderSize / 4;
    static_assert(kFields * 4 == layout::kBlockHeaderSize);
    const auto& at = headers_.offsets;
    std::vector<std::int64_t> fields;
    std::vector<std::uint32_t> values;
    std::size_t next = 0;
    while (next < at.size()) {
        std::int64_t end = 0;
        bool stopping = false;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            moved_.wait(lock, [&] { return stop_ || written_ >= at[next] + kWindow; });
            end = written_;
            stopping = stop_;
        }
        // A view at a time covers a few megabytes of headers, however far behind the read-back
        // fell, so that the pages it holds stay few.
        std::size_t last = next;
        while (last < at.size() && at[last] + kHeader <= end && at[last] < at[next] + kWindow) {
            ++last;
        }
        if (last == next) {
            return; // asked to stop; what is written is taken already
        }
        const MappedView view = MappedView::Map(file, end);
        if (!view.IsValid()) {
            return;
        }
        fields.clear();
        for (std::size_t i = next; i < last; ++i) {
            for (std::size_t f = 0; f < kFields; ++f) {
                fields.push_back(at[i] + std::int64_t(4 * f));
            }
        }
        values.resize(fields.size());
        const std::size_t got = GatherFields(view, fields.data(), fields.size(), values.data());
        for (std::size_t i = 0; (i + 1) * kFields <= got; ++i) {
            auto& header = headers_.bytes.emplace_back();
            std::memcpy(header.data(), values.data() + i * kFields, header.size());
        }
        if (got != fields.size()) {
            return;
        }
        next = last;
        if (stopping && next < at.size() && at[next] + kHeader > end) {
            return;
        }
    }
}
#else
void EarlyReadBack::Run(const std::filesystem::path& written) {
    const ReadOnlyFile file = ReadOnlyFile::Open(written);
    if (!file.IsOpen()) {
        return;
    }
    constexpr auto kHeader = std::int64_t(layout::kBlockHeaderSize);
    // One read a header: a page each, however they are read.
    const auto& at = headers_.offsets;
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
        for (; next < at.size() && at[next] + kHeader <= end; ++next) {
            auto& header = headers_.bytes.emplace_back();
            if (file.ReadAt(at[next], header.data(), header.size()) != header.size()) {
                headers_.bytes.pop_back();
                return;
            }
        }
    }
}

#endif

bool Passes(const std::filesystem::path& written, const packplan::Plan& plan,
            const EarlyBlockHeaders* early) {
    return packplan::CheckWritten(written, plan, early);
}

bool Passes(const std::filesystem::path& written, const packplan::ViewPlan& plan,
            const EarlyBlockHeaders* early) {
    return packplan::CheckWritten(written, plan, early);
}

} // namespace tesserine::archive::editcheck
