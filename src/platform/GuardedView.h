// Reads out of a mapped view that survive the file being cut short under the mapping:
// touching a page the file no longer has ends the read with a failure instead of killing
// the process (SIGBUS on POSIX systems, an in-page error under Wine, where a Unix program
// may cut a file that Windows programs have mapped).
#pragma once

#include "platform/File.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tesserine {

// Copies the 4 bytes at each of `offsets[0..count)` of `view` into `out[0..count)`; every
// offset must lie inside the view. Returns how many it copied before a lost page stopped
// it (count when none did).
std::size_t GatherFields(const MappedView& view, const std::int64_t* offsets, std::size_t count,
                         std::uint32_t* out);

namespace detail {
// The copy that both halves guard; `done` holds what arrived before a lost page cut it short.
inline void CopyFields(const unsigned char* data, const std::int64_t* offsets, std::size_t count,
                       std::uint32_t* out, volatile std::size_t& done) {
    for (std::size_t i = 0; i < count; ++i) {
        std::memcpy(out + i, data + offsets[i], 4);
        done = i + 1;
    }
}
} // namespace detail

} // namespace tesserine
