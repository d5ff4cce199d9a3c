// What tells one state of a file from another: its length, its last write and which file
// it is (a file moved over the path is another one, even at the same length and time).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "platform/File.h"

namespace tesserine {

struct FileIdentity {
    std::uint64_t size = 0;
    std::int64_t lastWrite = 0; // in the system's own units
    std::uint64_t volume = 0;
    std::uint64_t file = 0; // the file's number on its volume
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file at `path`; nothing when it cannot be taken (no such file).
std::optional<FileIdentity> IdentityOf(const std::filesystem::path& path);
// The identity of a file already open; nothing when it cannot be taken.
std::optional<FileIdentity> IdentityOf(const ReadOnlyFile& file);

} // namespace tesserine
