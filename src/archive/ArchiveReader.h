// An archive opened for reading: positioned reads only. No mapping: a mapped archive that
// another program cuts short would kill the process on the next touch of a lost page.
#pragma once

#include "platform/File.h"

#include <cstdint>
#include <filesystem>

namespace tesserine::archive {

class ArchiveReader {
public:
    // Check IsOpen() afterwards.
    explicit ArchiveReader(const std::filesystem::path& path);

    bool IsOpen() const { return file_.IsOpen(); }
    // The archive's length A in bytes, taken when it was opened (-1 when unknown).
    std::int64_t Length() const { return length_; }
    // True when the file's length is no longer the one taken at the open.
    bool Changed() const { return file_.Size() != length_; }

    // Reads up to `size` bytes at `offset`, returns how many it got. Never past Length().
    std::size_t ReadAt(std::int64_t offset, void* buffer, std::size_t size) const;
    const ReadOnlyFile& File() const { return file_; }

private:
    ReadOnlyFile file_;
    std::int64_t length_ = -1;
};

// Little-endian numbers of the archive format.
inline std::int32_t Int32At(const unsigned char* p) {
    return static_cast<std::int32_t>(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 |
                                     std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24);
}
inline std::uint16_t UInt16At(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

} // namespace tesserine::archive
