// An archive opened for reading, with positioned reads. Whoever maps it reads the mapping
// only through GatherFields: a page lost to a file cut short would otherwise kill the
// process.
#pragma once

#include "platform/File.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <string>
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
// A fixed-width text field up to its first NUL (the whole field without one).
inline std::string FieldText(const unsigned char* field, std::size_t width) {
    const void* nul = std::memchr(field, 0, width);
    const std::size_t n = nul ? static_cast<const unsigned char*>(nul) - field : width;
    return std::string(reinterpret_cast<const char*>(field), n);
}
// The name rule of the table and the block headers: the 20-byte field up to its first NUL,
// trailing spaces removed.
inline std::string_view EntryNameView(const unsigned char* field) {
    const auto* text = reinterpret_cast<const char*>(field);
    const void* nul = std::memchr(text, 0, 20);
    std::size_t n = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - text) : 20;
    while (n > 0 && text[n - 1] == ' ') {
        --n;
    }
    return {text, n};
}
inline std::string EntryNameOf(const unsigned char* field) {
    return std::string(EntryNameView(field));
}

} // namespace tesserine::archive
