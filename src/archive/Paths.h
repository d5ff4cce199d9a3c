// The paths section as every reader of it takes it: which record gives an entry its
// folder is decided here only, so that the listing and the verify name entries alike.
#pragma once

#include "archive/ArchiveReader.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tesserine::archive {

struct PathRecord {
    std::uint16_t group;  // 1-based
    std::uint16_t number; // 1-based within its group
    std::uint16_t index;  // the 0-based table index it names
    std::string folder;   // the text up to its first NUL
};

struct PathsSection {
    bool used = false;    // false when missing, cut short or not ending by the data
    std::int64_t end = 0; // just past the last record when used
    std::size_t groups = 0;
    std::vector<PathRecord> records; // in file order; empty when not used
};

// The section at `start`, used only when it ends at or before `limit`, where the data
// begins.
PathsSection ReadPathsSection(const ArchiveReader& archive, std::int64_t start, std::int64_t limit);

// What a record does for the entry it names, given the group numbers of the table.
enum class RecordUse : std::uint8_t {
    Folder,      // gives its folder, unless a later record of the entry does
    PastTable,   // names no entry
    OtherGroup,  // the entry carries another group, or none
    NoFolderText // the text is empty: passed over
};
RecordUse UseOf(const PathRecord& record, const std::vector<std::uint16_t>& groupOf);

// Per entry the record that gives its folder (kNoRecord when none does); empty when no
// entry gets one.
constexpr std::uint32_t kNoRecord = UINT32_MAX;
std::vector<std::uint32_t> FolderRecords(const PathsSection& section,
                                         const std::vector<std::uint16_t>& groupOf);

} // namespace tesserine::archive
