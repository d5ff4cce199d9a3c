// One entry of a listed archive, as every front end shows it.
#pragma once

#include <cstdint>
#include <string>

namespace tesserine::archive {

// One row of the file list. Numbers are kept as numbers; the texts the list shows are
// AddCommas of them, and a row the listing never gave a length keeps Size and
// EndPosition at 0, which AddCommas shows as the empty text.
struct LGPEntry {
    std::string Name;               // 8-bit text in the archive's code page (1252)
    std::int32_t Size = 0;          // L
    std::int32_t StartPosition = 0; // D
    std::int64_t EndPosition = 0;   // D + L
    std::string Folder;             // from the paths section, "/" between parts; may be empty
    std::uint32_t TableIndex = 0;   // 0-based position in the table of contents
    bool LengthKnown = false;       // false while the listing has not read L
};

} // namespace tesserine::archive
