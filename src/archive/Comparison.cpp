#include "archive/Comparison.h"

#include "archive/Names.h"

#include <algorithm>
#include <future>
#include <unordered_map>

namespace tesserine::archive {
namespace {

// The rows of a table by table index; false when the listing failed.
bool ByIndex(const std::vector<LGPEntry>& rows, Status& status, std::vector<LGPEntry>& out) {
    out.assign(rows.size(), LGPEntry{});
    for (const auto& row : rows) {
        if (row.TableIndex >= out.size()) {
            status = Status::ArchiveChanged;
            return false;
        }
        out[row.TableIndex] = row;
    }
    return true;
}

bool ByIndex(const Path& archive, Status& status, std::vector<LGPEntry>& out) {
    ListResult listed = ListArchive(archive);
    if ((status = listed.status) != Status::Ok) {
        return false;
    }
    return ByIndex(listed.entries, status, out);
}

// The row at `index`, when it still carries the name the comparison paired.
bool Take(const std::vector<LGPEntry>& rows, std::int64_t index, const std::string& name,
          LGPEntry& out) {
    if (index < 0 || static_cast<std::size_t>(index) >= rows.size() ||
        ShownName(rows[static_cast<std::size_t>(index)]) != name) {
        return false;
    }
    out = rows[static_cast<std::size_t>(index)];
    return true;
}

} // namespace

Comparison CompareListings(const Path& oldArchive, const Path& newArchive,
                           const std::vector<LGPEntry>* newRows) {
    Comparison out;
    // The old table is read again beside the comparison, which reads it for itself.
    std::vector<LGPEntry> before, after;
    Status oldStatus = Status::Ok;
    auto oldRows =
        std::async(std::launch::async, [&] { return ByIndex(oldArchive, oldStatus, before); });
    CompareResult result = CompareArchives(oldArchive, newArchive);
    const bool oldListed = oldRows.get();
    out.status = result.status;
    out.newFailed = result.newFailed;
    if (result.status != Status::Ok) {
        return out;
    }
    if (!oldListed) {
        out.status = oldStatus;
        return out;
    }
    if (newRows ? !ByIndex(*newRows, out.status, after) : !ByIndex(newArchive, out.status, after)) {
        out.newFailed = true;
        return out;
    }
    out.rows.reserve(result.entries.size());
    for (auto& d : result.entries) {
        ComparedRow row;
        const bool oldOk = d.oldIndex < 0 || Take(before, d.oldIndex, d.oldName, row.oldRow);
        const bool newOk = d.newIndex < 0 || Take(after, d.newIndex, d.newName, row.newRow);
        if (!oldOk || !newOk) {
            // Rewritten between the comparison and the listing.
            out.status = Status::ArchiveChanged;
            out.newFailed = !newOk;
            out.rows.clear();
            return out;
        }
        row.diff = std::move(d);
        out.rows.push_back(std::move(row));
    }
    out.added = result.added;
    out.removed = result.removed;
    out.changed = result.changed;
    out.unchanged = result.unchanged;
    return out;
}

std::string ChangeText(const EntryDiff& d) {
    switch (d.change) {
    case Change::Added:
        return "added";
    case Change::Removed:
        return "removed";
    case Change::Unchanged:
        return "same";
    case Change::Changed:
        break;
    }
    std::string what;
    auto also = [&what](const char* text) {
        what += (what.empty() ? "" : ", ") + std::string(text);
    };
    if (d.caseChanged) {
        also("letter case");
    }
    if (d.oldSize != d.newSize) {
        also("size");
    } else if (d.contentChanged) {
        also("data");
    } else if (d.unreadable) {
        also("unreadable");
    }
    return "changed: " + what;
}

std::string ComparisonCountsText(std::size_t added, std::size_t removed, std::size_t changed,
                                 std::size_t unchanged) {
    return std::to_string(added) + " added, " + std::to_string(removed) + " removed, " +
           std::to_string(changed) + " changed, " + std::to_string(unchanged) + " same";
}

bool ChangedPositions(const std::vector<EntryDiff>& entries, const std::vector<LGPEntry>& rows,
                      std::vector<std::size_t>& positions) {
    positions.clear();
    std::unordered_map<std::int64_t, std::size_t> rowOf;
    rowOf.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rowOf.emplace(rows[i].TableIndex, i);
    }
    for (const auto& d : entries) {
        if (d.change != Change::Added && d.change != Change::Changed) {
            continue;
        }
        const auto row = rowOf.find(d.newIndex);
        if (row == rowOf.end() || ShownName(rows[row->second]) != d.newName) {
            return false;
        }
        positions.push_back(row->second);
    }
    std::sort(positions.begin(), positions.end());
    return true;
}

} // namespace tesserine::archive
