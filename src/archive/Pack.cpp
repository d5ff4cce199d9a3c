// Packing: the plan, then one forward write of the archive through an output file that
// takes the target's name only once the whole archive is written and checked.
#include "archive/Pack.h"

#include "archive/Archive.h"
#include "archive/Layout.h"
#include "archive/PackPlan.h"
#include "archive/Verify.h"
#include "platform/File.h"
#include "platform/FileIdentity.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace tesserine::archive {
namespace {

namespace fs = std::filesystem;
using packplan::Item;
using packplan::Plan;

struct StatusEntry {
    PackStatus status;
    const char* text;
};

constexpr std::array<StatusEntry, 20> kStatusTexts = {{
    {PackStatus::Ok, "packed"},
    {PackStatus::FolderMissing, "does not exist"},
    {PackStatus::FolderUnreadable, "the folder cannot be read"},
    {PackStatus::NotAFile, "neither a file nor a folder"},
    {PackStatus::NotInCodePage, "the name has characters that code page 1252 cannot hold"},
    {PackStatus::NameTooLong, "the name is longer than 20 bytes"},
    {PackStatus::NameNoSlot, "the name must start with a letter, a digit, \"_\" or \"-\", "
                             "followed by one of those or \".\""},
    {PackStatus::NameBadCharacter, "the name holds a character that Windows refuses in names "
                                   "or a trailing space, or is a device name"},
    {PackStatus::FolderTooLong, "the folder is longer than 128 bytes"},
    {PackStatus::CaseTwins, "differs only in letter case from another file"},
    {PackStatus::TooManyEntries, "holds more than 65,535 files"},
    {PackStatus::TooLarge, "the archive would pass 2,147,483,647 bytes"},
    {PackStatus::OrderUnreadable, "the order list cannot be read"},
    {PackStatus::OrderTwice, "the order list names it twice"},
    {PackStatus::OrderSplitsSlot, "the order puts it apart from the other names of its lookup "
                                  "slot"},
    {PackStatus::TargetIsInput, "the archive would replace one of the files it packs"},
    {PackStatus::ReadFailed, "cannot be read whole, or changed while packing"},
    {PackStatus::WriteFailed, "the archive cannot be written"},
    {PackStatus::CheckFailed, "the written archive does not pass the archive check"},
    {PackStatus::Cancelled, "stopped"},
}};

// The target may not be any of the items, hard links included: its identity is taken
// once and compared with what the walk found of each. A Windows walk learns no identities:
// there only the files of the target's length are asked, through their open handles.
bool TargetIsInput(const fs::path& target, const InputFolder& input,
                   const std::vector<Item>& items) {
    const auto identity = IdentityOf(target);
    if (!identity) {
        return false;
    }
    for (const auto& item : items) {
#ifdef _WIN32
        if (static_cast<std::uint64_t>(item.size) != identity->size) {
            continue;
        }
        const auto found = IdentityOf(input.Open(item.file));
        if (found && found->volume == identity->volume && found->file == identity->file) {
            return true;
        }
#else
        (void)input;
        if (item.file.device == identity->volume && item.file.index == identity->file) {
            return true;
        }
#endif
    }
    return false;
}

// Read back before it takes the target's name.
bool CheckWritten(const OutputFile& out, const Plan& plan) {
    const fs::path written = out.TemporaryPath();
    return written.empty() || packplan::CheckWritten(written, plan); // empty: nothing on disk yet
}

PackResult Failed(PackStatus status, const std::string& subject, std::string detail = {}) {
    PackResult r;
    r.status = status;
    r.subject = subject;
    r.detail = std::move(detail);
    return r;
}

// Small files go with their block headers into one buffer, handed on when full; a large
// file's header goes out with the buffer, and its data is copied inside the kernel. Where
// POSIX threads run them, the writes and the copies are a worker's, in order, while the
// next files are read into another buffer: reads and writes of the file system overlap.
// The first failure, in the order of the archive, is the one the pack reports.
class BlockWriter {
public:
    explicit BlockWriter(OutputFile& out) : out_(out) {
        for (auto& buffer : buffers_) {
            buffer.reset(new char[kCapacity]);
        }
        for (std::size_t b = 1; b < kBuffers; ++b) {
            free_.push_back(b);
        }
#ifndef _WIN32
        worker_ = std::thread([this] { Run(); });
#endif
    }
    ~BlockWriter() {
        if (worker_.joinable()) {
            {
                std::lock_guard<std::mutex> hold(lock_);
                stopping_ = true;
                failed_ = true; // what is left is not written
            }
            wake_.notify_all();
            worker_.join();
        }
    }
    BlockWriter(const BlockWriter&) = delete;
    BlockWriter& operator=(const BlockWriter&) = delete;

    // Bytes in front of or behind the blocks.
    bool Append(std::string_view bytes) {
        if (used_ + bytes.size() > kCapacity) {
            if (!Flush()) {
                return false;
            }
            if (bytes.size() > kCapacity) {
                return Drain() && (out_.Write(bytes.data(), bytes.size()) ||
                                   Fail(PackStatus::WriteFailed, {}));
            }
        }
        bytes.copy(Current() + used_, bytes.size());
        used_ += bytes.size();
        return true;
    }
    bool Header(const Item& item) {
        if (used_ + layout::kBlockHeaderSize > kCapacity && !Flush()) {
            return false;
        }
        char* at = Current() + used_;
        std::memset(at, 0, layout::kBlockHeaderSize);
        item.name.copy(at, item.name.size());
        const auto length = static_cast<std::uint32_t>(item.size);
        for (int b = 0; b < 4; ++b) {
            at[layout::kNameSize + b] = static_cast<char>(length >> (8 * b));
        }
        used_ += layout::kBlockHeaderSize;
        return true;
    }
    // Reads the whole file after its header, as long as the walk found it: one byte more is
    // asked for, so that a file grown since shows too; the first read is mostly the only one.
    bool Small(const ReadOnlyFile& file, std::size_t size, bool& changed) {
        if (used_ + size + 1 > kCapacity && !Flush(layout::kBlockHeaderSize)) {
            return false;
        }
        char* at = Current() + used_;
        std::size_t got = file.ReadUpTo(0, at, size + 1);
        if (got > 0 && got < size) {
            got += file.ReadAt(std::int64_t(got), at + got, size + 1 - got);
        }
        changed = got != size;
        used_ += size;
        return true;
    }
    // The data of a large file, after its header: copied whole, and it must have its walked
    // length still once copied.
    bool Large(ReadOnlyFile file, const Item& item) {
        if (!Flush()) {
            return false;
        }
        Job job{kNone, 0, std::move(file), &item};
        if (!worker_.joinable()) {
            return Do(job);
        }
        {
            // A few files held open, and the progress a few copies ahead of the archive.
            std::unique_lock<std::mutex> hold(lock_);
            done_.wait(hold, [&] {
                return jobs_.size() < kMostJobs &&
                       (copying_ == 0 || copying_ + item.size <= kMostCopied);
            });
            copying_ += item.size;
            jobs_.push_back(std::move(job));
        }
        wake_.notify_one();
        return Ok();
    }
    // Hands on all but the last `keep` bytes, which move to the front of the next buffer.
    bool Flush(std::size_t keep = 0) {
        const std::size_t out = used_ - keep;
        if (out == 0) {
            return Ok();
        }
        if (!worker_.joinable()) {
            Job job{current_, out, {}, nullptr};
            const bool ok = Do(job);
            std::memmove(Current(), Current() + out, keep);
            used_ = keep;
            return ok;
        }
        std::size_t next = 0;
        {
            std::unique_lock<std::mutex> hold(lock_);
            done_.wait(hold, [this] { return !free_.empty(); });
            next = free_.back();
            free_.pop_back();
            jobs_.push_back(Job{current_, out, {}, nullptr});
        }
        wake_.notify_one();
        std::memcpy(buffers_[next].get(), Current() + out, keep);
        current_ = next;
        used_ = keep;
        return Ok();
    }
    // Waits until all that was handed on is done; false when some of it failed. Only then
    // is the output the caller's again.
    bool Drain() {
        std::unique_lock<std::mutex> hold(lock_);
        done_.wait(hold, [this] { return jobs_.empty() && !busy_; });
        return !failed_;
    }
    // After Drain() returned false: what failed first.
    PackResult Failure() const {
        return Failed(status_, subject_,
                      status_ == PackStatus::WriteFailed ? out_.ErrorText() : std::string());
    }
    static constexpr std::size_t kCapacity = std::size_t(1) << 20;
    static constexpr std::size_t kSmall = std::size_t(64) << 10;

private:
    static constexpr std::size_t kBuffers = 3;
    static constexpr std::size_t kNone = kBuffers;
    static constexpr std::size_t kMostJobs = 8;
    static constexpr std::int64_t kMostCopied = std::int64_t(16) << 20;
    struct Job {
        std::size_t buffer; // kNone: the copy of a large file
        std::size_t bytes;
        ReadOnlyFile file;
        const Item* item;
    };

    char* Current() {
        return buffers_[current_].get();
    }
    bool Ok() {
        std::lock_guard<std::mutex> hold(lock_);
        return !failed_;
    }
    bool Fail(PackStatus status, const Item* item) {
        status_ = status;
        subject_ = item ? item->relative : std::string();
        failed_ = true;
        return false;
    }
    // Called with the lock free; the failure is recorded under it where a worker runs.
    bool Do(Job& job) {
        PackStatus status = PackStatus::Ok;
        if (job.buffer != kNone) {
            if (!out_.Write(buffers_[job.buffer].get(), job.bytes)) {
                status = PackStatus::WriteFailed;
            }
        } else {
            const auto size = static_cast<std::size_t>(job.item->size);
            switch (out_.CopyFrom(job.file, 0, size)) {
            case OutputFile::CopyResult::Ok:
                if (job.file.Size() != job.item->size) {
                    status = PackStatus::ReadFailed;
                }
                break;
            case OutputFile::CopyResult::ReadShort:
                status = PackStatus::ReadFailed;
                break;
            case OutputFile::CopyResult::WriteFailed:
                status = PackStatus::WriteFailed;
                break;
            }
        }
        if (status == PackStatus::Ok) {
            return true;
        }
        std::unique_lock<std::mutex> hold(lock_, std::defer_lock);
        if (worker_.joinable()) {
            hold.lock();
        }
        return Fail(status, job.item);
    }
    void Run() {
        std::unique_lock<std::mutex> hold(lock_);
        for (;;) {
            wake_.wait(hold, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty()) {
                return;
            }
            Job job = std::move(jobs_.front());
            jobs_.erase(jobs_.begin());
            busy_ = true;
            if (!failed_) { // nothing after a failure
                hold.unlock();
                Do(job);
                job.file = ReadOnlyFile();
                hold.lock();
            }
            busy_ = false;
            if (job.buffer != kNone) {
                free_.push_back(job.buffer);
            } else {
                copying_ -= job.item->size;
            }
            done_.notify_all();
        }
    }

    OutputFile& out_;
    std::array<std::unique_ptr<char[]>, kBuffers> buffers_;
    std::size_t current_ = 0;
    std::size_t used_ = 0;
    std::mutex lock_;
    std::condition_variable wake_, done_;
    std::vector<Job> jobs_; // in the order of the archive
    std::vector<std::size_t> free_;
    std::int64_t copying_ = 0; // bytes of the large files handed on
    bool busy_ = false, failed_ = false, stopping_ = false;
    PackStatus status_ = PackStatus::Ok;
    std::string subject_;
    std::thread worker_; // last: started once the rest is in place
};

PackResult Write(const InputFolder& input, const Plan& plan, const fs::path& target,
                 const PackCallbacks& callbacks) {
    OutputFile out = OutputFile::Create(target);
    if (!out.IsOpen()) {
        return Failed(PackStatus::WriteFailed, {}, out.ErrorText());
    }
    BlockWriter blocks(out);
    // What failed on the worker lies before whatever the run meets itself.
    const auto behind = [&] {
        blocks.Drain();
        return blocks.Failure();
    };
    const auto stopped = [&](PackStatus status, const std::string& subject) {
        return blocks.Drain() ? Failed(status, subject) : blocks.Failure();
    };
    if (!blocks.Append(plan.head)) {
        return behind();
    }
    std::int64_t bytes = 0;
    for (std::size_t i = 0; i < plan.items.size(); ++i) {
        const Item& item = plan.items[i];
        if (callbacks.cancelled && callbacks.cancelled()) {
            return stopped(PackStatus::Cancelled, {});
        }
        if (callbacks.beforeEntry) {
            callbacks.beforeEntry(i, plan.items.size(), item.relative);
        }
        // Reached as the walk found it; its reads tell whether it has that length still.
        ReadOnlyFile file = input.Open(item.file);
        if (!file.IsOpen()) {
            return stopped(PackStatus::ReadFailed, item.relative);
        }
        const auto size = static_cast<std::size_t>(item.size);
        if (!blocks.Header(item)) {
            return behind();
        }
        if (size <= BlockWriter::kSmall) {
            bool changed = false;
            if (!blocks.Small(file, size, changed)) {
                return behind();
            }
            if (changed) {
                return stopped(PackStatus::ReadFailed, item.relative);
            }
        } else if (!blocks.Large(std::move(file), item)) {
            return behind();
        }
        bytes += item.size;
        if (callbacks.afterEntry) {
            callbacks.afterEntry(i + 1, bytes);
        }
    }
    if (!blocks.Append(layout::kTerminator) || !blocks.Flush() || !blocks.Drain()) {
        return behind();
    }
    if (!CheckWritten(out, plan)) {
        return Failed(PackStatus::CheckFailed, {});
    }
    if (!out.Commit()) {
        return Failed(PackStatus::WriteFailed, {}, out.ErrorText());
    }
    return {};
}

} // namespace

const char* PackStatusText(PackStatus status) {
    for (const auto& entry : kStatusTexts) {
        if (entry.status == status) {
            return entry.text;
        }
    }
    return "unknown failure";
}

PackResult PackArchive(const fs::path& folder, const fs::path& archive, const PackOptions& options,
                       const PackCallbacks& callbacks) {
    const auto started = std::chrono::steady_clock::now();
    Plan plan;
    InputFolder input(folder);
    PackResult result = packplan::Collect(input, folder, options.allowCaseTwins, plan);
    std::vector<std::string> leftOut;
    if (result.status == PackStatus::Ok) {
        result = packplan::Order(options, plan);
        leftOut = std::move(result.leftOut);
    }
    if (result.status == PackStatus::Ok) {
        result = packplan::Lay(plan);
    }
    if (result.status == PackStatus::Ok && TargetIsInput(archive, input, plan.items)) {
        result = Failed(PackStatus::TargetIsInput, {});
    }
    if (result.status == PackStatus::Ok) {
        result = Write(input, plan, archive, callbacks);
    }
    result.leftOut = std::move(leftOut);
    if (result.status == PackStatus::Ok) {
        result.count = plan.items.size();
        result.total = plan.total;
    }
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return result;
}

PackStatus ReadOrderList(const fs::path& file, std::vector<std::string>& names) {
    names.clear();
    // 65,535 Names with their folders of at most 128 bytes each, with room for blanks.
    constexpr std::int64_t kMost = 64 << 20;
    const ReadOnlyFile in = ReadOnlyFile::Open(file);
    const std::int64_t size = in.IsOpen() ? in.Size() : -1;
    if (size < 0 || size > kMost) {
        return PackStatus::OrderUnreadable;
    }
    std::string text(static_cast<std::size_t>(size), '\0');
    if (in.ReadAt(0, text.data(), text.size()) != text.size()) {
        return PackStatus::OrderUnreadable;
    }
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) {
        text.erase(0, 3); // the mark some editors put in front of UTF-8
    }
    for (std::size_t from = 0; from < text.size();) {
        std::size_t to = text.find('\n', from);
        if (to == std::string::npos) {
            to = text.size();
        }
        std::string line = text.substr(from, to - from);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty()) {
            names.push_back(std::move(line));
        }
        from = to + 1;
    }
    return PackStatus::Ok;
}

std::string PackInterruptedText(std::size_t done, std::size_t count, std::int64_t bytes,
                                double seconds) {
    return PartialClosingText(done, count, bytes, seconds, "packed") + " - interrupted";
}

std::string PackClosingText(std::size_t count, std::int64_t total, double seconds) {
    return std::to_string(count) + " files (" +
           (total == 0 ? std::string("0") : AddCommas(static_cast<double>(total))) +
           " bytes) packed in " + FormatElapsed(seconds) + "s";
}

} // namespace tesserine::archive
