// An archive opened for reading: positioned reads, and an optional mapped view of the whole
// file for the many small reads of a listing.
#pragma once

#include "platform/File.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace tesserine::archive {

class ArchiveReader {
public:
    // Check IsOpen() afterwards.
    explicit ArchiveReader(const std::filesystem::path& path);

    bool IsOpen() const { return file_.IsOpen(); }
    // The archive's length A in bytes, taken when it was opened (-1 when unknown).
    std::int64_t Length() const { return length_; }

    // Reads up to `size` bytes at `offset`, returns how many it got. Never past Length().
    std::size_t ReadAt(std::int64_t offset, void* buffer, std::size_t size) const;

    // Maps the whole archive; later Bytes() calls then copy nothing. Without a mapping
    // (or when it fails) Bytes() falls back to positioned reads.
    void Map();
    // A pointer to `size` bytes at `offset`, or null when they are not all in the archive.
    // `scratch` holds them when the archive is not mapped.
    const unsigned char* Bytes(std::int64_t offset, std::size_t size,
                               std::vector<unsigned char>& scratch) const;
    // Lets go of the mapped pages of [from, to) that a pass has read and will not need again.
    void ReleaseMapped(std::int64_t from, std::int64_t to) const;

private:
    ReadOnlyFile file_;
    MappedView view_;
    std::int64_t length_ = -1;
};

// Little-endian numbers of the archive format.
inline std::int32_t Int32At(const unsigned char* p) {
    return static_cast<std::int32_t>(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 |
                                     std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24);
}

} // namespace tesserine::archive
