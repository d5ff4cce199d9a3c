// The check of an edited archive before it takes the original's name.
#pragma once

#include "archive/PackPlan.h"
#include "archive/Verify.h"

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <thread>

namespace tesserine::archive::editcheck {

// Reads the planned block headers back from the file being written, on a worker, each as
// soon as the writing has passed it: the written pages are in the system's cache, and the
// reads (one page each for small, dense blocks) overlap the rest of the write instead of
// following it.
class EarlyReadBack {
public:
    EarlyReadBack(const std::filesystem::path& written, const packplan::Plan& plan);
    EarlyReadBack(const std::filesystem::path& written, const packplan::ViewPlan& plan);
    ~EarlyReadBack();
    EarlyReadBack(const EarlyReadBack&) = delete;
    EarlyReadBack& operator=(const EarlyReadBack&) = delete;
    // Every byte in front of `end` is written and stays as it is.
    void Written(std::int64_t end);
    // Stops the worker; the headers it read, in the order of their offsets.
    const EarlyBlockHeaders& Finish();

private:
    void Start(const std::filesystem::path& written);
    void Run(const std::filesystem::path& written);

    EarlyBlockHeaders headers_;
    std::mutex mutex_;
    std::condition_variable moved_;
    std::int64_t written_ = 0;
    std::int64_t wanted_ = 0; // what the worker waits for, when waiting_
    bool waiting_ = false;
    bool stop_ = false;
    std::thread worker_;
};

// Read back from `written`: its length, every byte in front of the data and the terminator
// are the planned ones, the archive check finds no error, each block header holds its
// entry's planned length, and the listing's names, places and folders are the plan's. The
// block headers `early` read already are taken from it.
bool Passes(const std::filesystem::path& written, const packplan::Plan& plan,
            const EarlyBlockHeaders* early = nullptr);
bool Passes(const std::filesystem::path& written, const packplan::ViewPlan& plan,
            const EarlyBlockHeaders* early = nullptr);

} // namespace tesserine::archive::editcheck
