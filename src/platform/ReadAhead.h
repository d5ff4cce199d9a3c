// A file read ahead into the system's cache on a worker, so that a pass that reads it in
// small pieces, or at scattered places, seldom waits for the disk: from a cold cache each
// such read would wait for its own request, one file at a time.
#pragma once

#include "platform/File.h"

#include <atomic>
#include <cstdint>
#include <thread>

namespace tesserine {

class ReadAhead {
public:
    // Starts reading the first `size` bytes of `file`, which must stay open while this lives.
    // Does nothing where the system offers no such hint.
    ReadAhead(const ReadOnlyFile& file, std::int64_t size);
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

private:
    std::atomic<bool> stop_{false};
    std::thread worker_;
};

} // namespace tesserine
