#include "platform/WriteBehind.h"

#include <algorithm>

#ifdef __linux__
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

namespace tesserine {
namespace {

// Pieces small enough that the disk is busy soon, large enough to cost few calls.
constexpr std::int64_t kPiece = 4 << 20;

#ifdef __linux__
bool Worthwhile(const ReadOnlyFile& file) {
    struct statfs fs {};
    return file.IsOpen() && ::fstatfs(file.NativeHandle(), &fs) == 0 &&
           static_cast<unsigned long>(fs.f_type) != TMPFS_MAGIC &&
           static_cast<unsigned long>(fs.f_type) != RAMFS_MAGIC;
}
#endif

} // namespace

WriteBehind::WriteBehind([[maybe_unused]] const std::filesystem::path& written,
                         const ReadOnlyFile& replaced)
    : replaced_(replaced) {
#ifdef __linux__
    if (!written.empty() && replaced.IsOpen()) {
        written_ = ReadOnlyFile::Open(written);
    }
    if (Worthwhile(written_)) {
        worker_ = std::thread([this] { Run(); });
    } else {
        written_.Close();
    }
#endif
}

void WriteBehind::Written(std::int64_t end) {
    if (!worker_.joinable()) {
        return;
    }
    {
        std::lock_guard<std::mutex> hold(lock_);
        announced_ = std::max(announced_, end);
        if (announced_ - started_ < kPiece) {
            return; // gathered into the next piece
        }
    }
    wake_.notify_one();
}

void WriteBehind::Copied(std::int64_t from, std::int64_t to) {
    if (!worker_.joinable() || to <= from) {
        return;
    }
    {
        std::lock_guard<std::mutex> hold(lock_);
        copied_.emplace_back(from, to);
    }
    wake_.notify_one();
}

void WriteBehind::Finish() {
    if (!worker_.joinable()) {
        return;
    }
    {
        std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
    }
    wake_.notify_one();
    worker_.join();
    written_.Close();
}

void WriteBehind::Run() {
#ifdef __linux__
    std::vector<std::pair<std::int64_t, std::int64_t>> copied;
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        wake_.wait(hold, [this] {
            return stopping_ || !copied_.empty() || announced_ - started_ >= kPiece;
        });
        if (stopping_) {
            return;
        }
        const std::int64_t from = started_, to = announced_;
        started_ = to;
        copied.swap(copied_);
        hold.unlock();
        if (to > from) {
            ::sync_file_range(written_.NativeHandle(), from, to - from, SYNC_FILE_RANGE_WRITE);
        }
        for (const auto& [at, end] : copied) {
            ::posix_fadvise(replaced_.NativeHandle(), at, end - at, POSIX_FADV_DONTNEED);
        }
        copied.clear();
        hold.lock();
    }
#endif
}

} // namespace tesserine
