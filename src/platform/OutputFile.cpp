// The parts of output files that every platform shares.
#include "platform/OutputFileNames.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <new>
#include <unordered_map>
#include <utility>

namespace tesserine {

namespace detail {

std::string TemporaryName() {
    // Seeded once per process; the counter keeps names of one process apart, the seed those
    // of processes writing the same folder. An exclusive create catches what is left.
    static std::atomic<std::uint64_t> counter = ProcessEntropy();
    static const std::uint64_t seed = ProcessEntropy();
    auto mix = [](std::uint64_t z) {
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    };
    const std::uint64_t n = counter.fetch_add(1, std::memory_order_relaxed);
    static constexpr char kHex[] = "0123456789abcdef";
    // 37 characters: longer than any name an entry (at most 20 characters, renamed
    // "name (N).ext" at most) can be written under, so no output ever takes it.
    std::string name = ".";
    for (std::uint64_t part : {mix(n ^ seed), mix(n + seed)}) {
        for (int shift = 60; shift >= 0; shift -= 4) {
            name += kHex[(part >> shift) & 15];
        }
    }
    return name + ".tmp";
}

bool IsPlainComponent(const std::filesystem::path& part) {
    return !part.empty() && part != "." && part != ".." && !part.has_root_name() &&
           !part.has_root_directory();
}

bool IsInsideName(const std::filesystem::path& relative) {
    if (relative.empty() || relative.has_root_name() || relative.has_root_directory()) {
        return false;
    }
    for (const auto& part : relative) {
        if (!IsPlainComponent(part)) {
            return false;
        }
    }
    return true;
}

namespace {
std::unordered_map<std::uint64_t, Temporary>& OpenTemporaries() {
    static std::unordered_map<std::uint64_t, Temporary> open;
    return open;
}
} // namespace

std::mutex& TemporariesLock() {
    static std::mutex lock;
    return lock;
}

std::uint64_t AddTemporary(Temporary temporary) {
    static std::uint64_t last = 0;
    OpenTemporaries().emplace(++last, std::move(temporary));
    return last;
}

void DropTemporary(std::uint64_t id) {
    OpenTemporaries().erase(id);
}

namespace {
struct Calls {
    std::size_t inFlight = 0;
    bool stopped = false;
    std::condition_variable ended;
};
Calls& CallsInFlight() {
    static Calls calls;
    return calls;
}
} // namespace

bool StartCall() {
    Calls& calls = CallsInFlight();
    if (calls.stopped) {
        return false;
    }
    ++calls.inFlight;
    return true;
}

void EndCall() {
    Calls& calls = CallsInFlight();
    if (--calls.inFlight == 0 && calls.stopped) {
        calls.ended.notify_all();
    }
}

void RemoveTemporaries(std::unique_lock<std::mutex>& hold) {
    Calls& calls = CallsInFlight();
    calls.stopped = true;
    calls.ended.wait(hold, [&] { return calls.inFlight == 0; });
    for (const auto& [id, temporary] : OpenTemporaries()) {
        RemoveTemporary(temporary);
    }
}

} // namespace detail

OutputFile::~OutputFile() {
    Discard();
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : folder_(std::move(other.folder_)), error_(std::move(other.error_)),
      buffer_(std::move(other.buffer_)), bufferSize_(std::exchange(other.bufferSize_, 0)),
      throughLink_(other.throughLink_), targetInUse_(other.targetInUse_),
      nameRefused_(other.nameRefused_), existed_(other.existed_),
      native_(std::exchange(other.native_, {})) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    if (this != &other) {
        Discard();
        folder_ = std::move(other.folder_);
        error_ = std::move(other.error_);
        buffer_ = std::move(other.buffer_);
        bufferSize_ = std::exchange(other.bufferSize_, 0);
        throughLink_ = other.throughLink_;
        targetInUse_ = other.targetInUse_;
        nameRefused_ = other.nameRefused_;
        existed_ = other.existed_;
        native_ = std::exchange(other.native_, {});
    }
    return *this;
}

void OutputFile::Fail(std::string reason) {
    if (error_.empty()) {
        error_ = std::move(reason);
    }
    Discard();
}

OutputFile::CopyResult OutputFile::CopyThroughBuffer(const ReadOnlyFile& source,
                                                     std::int64_t offset, std::size_t size) {
    if (size == 0) {
        return CopyResult::Ok; // all of it copied in the kernel, or nothing to copy
    }
    // Large, for few reads and writes where each costs a call to the system (under Wine
    // several), yet held in the processor's cache between the read and the write: under
    // Wine a 130 MiB copy in 4 MiB pieces measured a third slower than in 1 MiB ones. Left
    // uninitialised: every byte is read in before it is written out.
    const std::size_t capacity =
        std::max<std::size_t>(std::min<std::size_t>(size, std::size_t(1) << 20), 1);
    if (bufferSize_ < capacity) {
        buffer_.reset(new (std::nothrow) char[capacity]);
        bufferSize_ = buffer_ ? capacity : 0;
    }
    char* const buffer = buffer_.get();
    if (buffer == nullptr) {
        Fail("out of memory");
        return CopyResult::WriteFailed;
    }
    while (size > 0) {
        const std::size_t want = std::min(size, capacity);
        if (source.ReadAt(offset, buffer, want) != want) {
            Fail("the source ended early or could not be read");
            return CopyResult::ReadShort;
        }
        if (!Write(buffer, want)) {
            return CopyResult::WriteFailed;
        }
        offset += static_cast<std::int64_t>(want);
        size -= want;
    }
    return CopyResult::Ok;
}

bool WriteWholeFile(const std::filesystem::path& path, const void* data, std::size_t size) {
    OutputFile file = OutputFile::Create(path);
    return file.IsOpen() && file.Write(data, size) && file.Commit();
}

} // namespace tesserine
