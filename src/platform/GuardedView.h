// Reads out of a mapped view that survive the file being cut short under the mapping:
// touching a page the file no longer has ends the read with a failure instead of killing
// the process (SIGBUS on POSIX systems).
#pragma once

#include "platform/File.h"

#include <cstddef>
#include <cstdint>

namespace tesserine {

// Copies the 4 bytes at each of `offsets[0..count)` of `view` into `out[0..count)`; every
// offset must lie inside the view. Returns how many it copied before a lost page stopped
// it (count when none did).
std::size_t GatherFields(const MappedView& view, const std::int64_t* offsets, std::size_t count,
                         std::uint32_t* out);

} // namespace tesserine
