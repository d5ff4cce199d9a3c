// Work that a long copy leaves behind it, done on a worker while the copy goes on.
// - The copy's new pages start on their way to the disk: a file that takes the name of
//   another has its data sent out at the rename (ext4 does so, so that a crash never leaves
//   the name without its data); started early, that work overlaps the copy.
// - The pages of a source that is about to be replaced are let go once copied: the system
//   frees them when the old file goes, which would otherwise follow the copy.
// Where the system offers neither, or the files live in memory, it does nothing.
#pragma once

#include "platform/File.h"

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace tesserine {

class WriteBehind {
public:
    // `written`: where the file being written can be opened (OutputFile::TemporaryPath);
    // `replaced`: the file it takes the place of, which must stay open until Finish().
    WriteBehind(const std::filesystem::path& written, const ReadOnlyFile& replaced);
    ~WriteBehind() { Finish(); }
    WriteBehind(const WriteBehind&) = delete;
    WriteBehind& operator=(const WriteBehind&) = delete;

    // The written file's first `end` bytes are written.
    void Written(std::int64_t end);
    // Bytes [from, to) of the replaced file are copied and not needed again.
    void Copied(std::int64_t from, std::int64_t to);
    // Stops the worker once what it is doing is done; the rest is left to the system.
    void Finish();
    // True when a worker does this work (the system offers it and the files live on a disk).
    bool Working() const { return worker_.joinable(); }

private:
    void Run();

    ReadOnlyFile written_; // opened only where the worker runs
    const ReadOnlyFile& replaced_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::int64_t announced_ = 0, started_ = 0;
    std::vector<std::pair<std::int64_t, std::int64_t>> copied_;
    bool stopping_ = false;
    std::thread worker_;
};

} // namespace tesserine
