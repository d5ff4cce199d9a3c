// The difference between two archives, entry by entry: pairs by Name, then their sizes and
// bytes.
#pragma once

#include "archive/Archive.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tesserine::archive {

enum class Change { Added, Removed, Changed, Unchanged };

struct EntryDiff {
    Change change = Change::Unchanged;
    std::string oldName; // shown Names (8-bit, code page 1252); empty on the side without it
    std::string newName;
    std::int64_t oldIndex = -1; // table indices; -1 on the side without it
    std::int64_t newIndex = -1;
    std::int32_t oldSize = 0;
    std::int32_t newSize = 0;
    bool caseChanged = false;    // paired by Names equal but for letter case
    bool contentChanged = false; // the same size, other bytes
    bool unreadable = false;     // a data block could not be read on a side
};

struct CompareResult {
    Status status = Status::Ok;     // the listing's failure of one of the archives
    bool newFailed = false;         // which archive `status` speaks of
    std::vector<EntryDiff> entries; // by Name
    std::size_t added = 0;
    std::size_t removed = 0;
    std::size_t changed = 0;
    std::size_t unchanged = 0;
    bool Equal() const { return status == Status::Ok && added + removed + changed == 0; }
};

CompareResult CompareArchives(const Path& oldArchive, const Path& newArchive);

} // namespace tesserine::archive
