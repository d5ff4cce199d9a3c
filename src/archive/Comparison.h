// The comparison of two archives as the rows of one listing: the union of both archives'
// entries, each with its change and its place in either archive, for a front end to show,
// preview and export.
#pragma once

#include "archive/Compare.h"

#include <string>
#include <vector>

namespace tesserine::archive {

struct ComparedRow {
    EntryDiff diff;
    LGPEntry oldRow; // the old archive's entry; left empty for an added one
    LGPEntry newRow; // the new archive's; left empty for a removed one
    // What a listing shows: the new archive's entry, the old one's once removed.
    const LGPEntry& Shown() const { return diff.change == Change::Removed ? oldRow : newRow; }
};

struct Comparison {
    Status status = Status::Ok;    // a listing that failed, or ArchiveChanged
    bool newFailed = false;        // which archive `status` speaks of
    std::vector<ComparedRow> rows; // by Name, as CompareArchives gives them
    std::size_t added = 0;
    std::size_t removed = 0;
    std::size_t changed = 0;
    std::size_t unchanged = 0;
};

// CompareArchives, with the rows of both tables beside each pair. `newRows`, when given,
// is a listing of the new archive already made (in any order), which spares reading its
// table again. An archive that no longer holds what the comparison saw gives
// ArchiveChanged.
Comparison CompareListings(const Path& oldArchive, const Path& newArchive,
                           const std::vector<LGPEntry>* newRows = nullptr);

// The Change column: "added", "removed", "same", or "changed: " and what changed (letter
// case, size, data, unreadable).
std::string ChangeText(const EntryDiff& d);
// "A added, R removed, C changed, S same".
std::string ComparisonCountsText(std::size_t added, std::size_t removed, std::size_t changed,
                                 std::size_t unchanged);

// What an export of the changes writes: the positions in `rows` (the new archive's listing,
// in any order) of every entry NEW adds or changes, ascending. False when one is missing
// from `rows`: the archive changed since it was compared.
bool ChangedPositions(const std::vector<EntryDiff>& entries, const std::vector<LGPEntry>& rows,
                      std::vector<std::size_t>& positions);

} // namespace tesserine::archive
