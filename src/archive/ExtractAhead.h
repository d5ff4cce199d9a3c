// Inside the core: the files of an extraction run, written ahead of the run on a worker and
// given their names by the run itself, in plan order.
#pragma once

#include "archive/Archive.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tesserine::archive::detail {

// A row's file, written and checked but not yet under its name.
struct PreparedRow {
    Status status = Status::Ok;
    OutputFile file; // open when status is Ok
    std::string reason;
    std::int64_t written = 0;
    bool deferred = false; // left for the run's own turn: nothing started
};

// Where the folder takes files started on one thread while others get their names on
// another, a worker starts and writes the next rows' files while the run names the ones
// before: the new file and the name are each a search of the folder (under Wine, three
// round trips to wineserver each), and they overlap. A file that the run never takes has
// no name, or a temporary one that goes with it, so a stop leaves nothing of it behind. A
// row that would make a folder is left for its turn (PreparedRow::deferred) and prepared
// when it is taken, as without a worker: a run that stops before it leaves no folder that
// it did not need.
class RowsAhead {
public:
    // Prepares row j; `ahead` on the worker, where it may leave the row for its turn.
    using Prepare = std::function<PreparedRow(std::size_t j, bool ahead)>;
    // Something of use to the worker that the run may do while it waits for row j
    // (OutputFolder::StartSpare); false when there is nothing.
    using Idle = std::function<bool(std::size_t j)>;
    // `count` rows; without `ahead` each row is prepared when it is taken.
    RowsAhead(std::size_t count, Prepare prepare, bool ahead, Idle idle = {});
    ~RowsAhead();
    RowsAhead(const RowsAhead&) = delete;
    RowsAhead& operator=(const RowsAhead&) = delete;
    // Row j's file; rows are taken in increasing order.
    PreparedRow Take(std::size_t j);

private:
    void Work();
    void WaitForRun(std::size_t taken); // until the run has taken `taken` rows, or stops
    // Enough to keep the worker busy while the run names files, few enough open files.
    static constexpr std::size_t kDepth = 32;
    // Either side that has to wait sleeps until the other is this far on: a wake for every
    // file would cost more than the overlap saves.
    static constexpr std::size_t kBatch = kDepth / 2;
    std::size_t count_;
    Prepare prepare_;
    Idle idle_;
    std::vector<PreparedRow> slots_;
    std::atomic<std::size_t> produced_{0}; // rows done
    std::atomic<std::size_t> consumed_{0}; // rows taken
    std::atomic<bool> ended_{false};       // the worker stopped, after `produced_` rows
    std::atomic<bool> hurry_{false};       // the last row done waits for the run's turn
    std::atomic<bool> stop_{false};
    // Who sleeps, and until which count of the other side.
    std::atomic<bool> runWaits_{false}, workerWaits_{false};
    std::size_t runWants_ = 0, workerWants_ = 0;
    std::mutex lock_;
    std::condition_variable runWake_, workerWake_;
    std::thread worker_;
};

} // namespace tesserine::archive::detail
