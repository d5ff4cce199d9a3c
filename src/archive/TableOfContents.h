// The header and the table of contents as the file holds them, read once for the listing
// and for verify.
#pragma once

#include "archive/ArchiveReader.h"
#include "archive/Layout.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace tesserine::archive {

struct TableOfContents {
    bool headerRead = false;           // false: the file is too short for the header
    bool tableRead = true;             // false: the table's bytes could not be read
    std::int32_t count = 0;            // as the header claims it
    std::size_t readable = 0;          // entries whose name, D and flag the file holds
    std::vector<unsigned char> header; // kHeaderSize bytes once read
    std::vector<unsigned char> bytes;  // kEntrySize per readable entry; zeros past the file

    std::string_view Name(std::size_t k) const {
        return EntryNameView(bytes.data() + layout::kEntrySize * k);
    }
    std::int32_t Start(std::size_t k) const {
        return Int32At(bytes.data() + layout::kEntrySize * k + layout::kEntryStartOffset);
    }
    // 0 where the field lies beyond the end of the file.
    std::uint16_t Group(std::size_t k) const {
        return UInt16At(bytes.data() + layout::kEntrySize * k + layout::kEntryGroupOffset);
    }
    // Where the table ends by the header's count (0 or more).
    std::int64_t End() const {
        return layout::kHeaderSize + layout::kEntrySize * std::int64_t(count);
    }
};

// Only the entries the file holds are read, so a count the file cannot hold costs no more
// than the file itself; a negative count reads none.
TableOfContents ReadTableOfContents(const ArchiveReader& archive);

} // namespace tesserine::archive
