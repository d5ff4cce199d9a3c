// Inside the core: the checks an entry passes before its bytes are read, and the writing of
// a converted row, shared by the extraction run and the conversions.
#pragma once

#include "archive/Archive.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tesserine::archive::detail {

// The row's own checks and its block against the archive's length, as extraction makes them.
Status CheckEntry(std::int64_t archiveLength, const LGPEntry& row);
// The first `size` bytes of a checked entry (all of them when `size` is larger).
Status ReadChecked(const ArchiveReader& archive, const LGPEntry& row, std::size_t size,
                   std::vector<std::uint8_t>& bytes);
// One row's PNG, made in memory.
struct EncodedPng {
    Status status = Status::Ok;
    std::string reason;
    std::vector<std::uint8_t> png;
};
EncodedPng EncodePngRow(const ArchiveReader& archive, const LGPEntry& row, std::uint32_t palette);

// The PNGs of a plan's converted rows, made on other threads ahead of the run, which takes
// them in plan order and writes them itself. Bounded by the threads and by the memory the
// rows in hand may take.
class PngQueue {
public:
    PngQueue(const ArchiveReader& archive, const ExtractPlan& plan);
    ~PngQueue();
    PngQueue(const PngQueue&) = delete;
    PngQueue& operator=(const PngQueue&) = delete;
    // Row j's PNG; rows are taken in increasing order.
    EncodedPng Take(std::size_t j);

private:
    void Fill();
    void Work();
    const ArchiveReader& archive_;
    const ExtractPlan& plan_;
    std::size_t next_ = 0; // the next row to start
    std::int64_t inHand_ = 0;
    std::size_t threads_ = 1;
    struct Job {
        std::size_t row;
        std::int64_t cost;
        std::future<EncodedPng> png;
    };
    std::deque<Job> jobs_; // started, in plan order
    // The workers and what they have yet to start.
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::packaged_task<EncodedPng()>> waiting_;
    bool stop_ = false;
};

// Writes a made PNG at `output`; `written` gets its size. With `keepExisting` a file of
// the name stays (Status::Exists).
Status WritePngRow(EncodedPng encoded, OutputFolder& folder, const std::string& output,
                   std::string& reason, std::int64_t& written, bool keepExisting = false);
// Why an output file did not open: a file kept, a link on the way, a name Windows refuses,
// or a failed write.
Status FailedStart(const OutputFile& file);

} // namespace tesserine::archive::detail
