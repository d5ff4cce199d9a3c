// Files a long write is done with, closed on a worker while the write goes on: under Wine
// each close is a round trip to its server, which the write itself does not need meanwhile.
// Elsewhere a close costs little and happens at once.
#pragma once

#include "platform/File.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tesserine {

class CloseBehind {
public:
    CloseBehind() = default;
    ~CloseBehind();
    CloseBehind(const CloseBehind&) = delete;
    CloseBehind& operator=(const CloseBehind&) = delete;

    // Closes `file` once no one else holds it.
    void Take(std::shared_ptr<const ReadOnlyFile> file);
    // No more files come: the worker closes those it holds now instead of waiting for more.
    void Done();

private:
    void Run();

    std::mutex lock_;
    std::condition_variable wake_;
    std::vector<std::shared_ptr<const ReadOnlyFile>> files_;
    bool stopping_ = false;
    std::thread worker_;
};

} // namespace tesserine
