// Inside the core: the checks an entry passes before its bytes are read, and the writing of
// a converted row, shared by the extraction run and the conversions.
#pragma once

#include "archive/Archive.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tesserine::archive::detail {

// The row's own checks and its block against the archive's length, as extraction makes them.
Status CheckEntry(std::int64_t archiveLength, const LGPEntry& row);
// The first `size` bytes of a checked entry (all of them when `size` is larger).
Status ReadChecked(const ArchiveReader& archive, const LGPEntry& row, std::size_t size,
                   std::vector<std::uint8_t>& bytes);
// Writes palette `palette` of the row's texture as a PNG at `output`; `written` gets its size.
Status WritePngRow(const ArchiveReader& archive, const LGPEntry& row, OutputFolder& folder,
                   const std::string& output, std::uint32_t palette, std::string& reason,
                   std::int64_t& written);

} // namespace tesserine::archive::detail
