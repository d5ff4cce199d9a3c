#include "archive/Comparison.h"

#include "archive/Names.h"
#include "archive/TableOfContents.h"

#include <algorithm>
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

// An old archive's row from its table alone: the comparison gives the entry's shown name
// and length, the table its own name and place. A listing would read every length again,
// which costs the comparison's own pass over the table once more.
bool OldRow(const TableOfContents& table, const EntryDiff& d, LGPEntry& out) {
    if (d.oldIndex < 0 || static_cast<std::size_t>(d.oldIndex) >= table.readable) {
        return false;
    }
    const auto k = static_cast<std::size_t>(d.oldIndex);
    const std::string_view name = table.Name(k);
    const std::string& shown = d.oldName;
    // The shown name is FOLDER/NAME, or NAME alone.
    if (shown.size() < name.size() ||
        shown.compare(shown.size() - name.size(), name.size(), name) != 0 ||
        (shown.size() > name.size() &&
         (shown.size() == name.size() + 1 || shown[shown.size() - name.size() - 1] != '/'))) {
        return false;
    }
    out.Name = std::string(name);
    out.Folder = shown.size() > name.size() ? shown.substr(0, shown.size() - name.size() - 1)
                                            : std::string();
    out.Size = d.oldSize;
    out.StartPosition = table.Start(k);
    out.EndPosition = std::int64_t(out.StartPosition) + out.Size;
    out.TableIndex = static_cast<std::uint32_t>(k);
    out.LengthKnown = true;
    return true;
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
    CompareResult result = CompareArchives(oldArchive, newArchive);
    out.status = result.status;
    out.newFailed = result.newFailed;
    if (result.status != Status::Ok) {
        return out;
    }
    const ArchiveReader oldFile(oldArchive);
    if (!oldFile.IsOpen()) {
        out.status = Status::OpenFailed;
        return out;
    }
    const TableOfContents before = ReadTableOfContents(oldFile);
    std::vector<LGPEntry> after;
    if (newRows ? !ByIndex(*newRows, out.status, after) : !ByIndex(newArchive, out.status, after)) {
        out.newFailed = true;
        return out;
    }
    out.rows.reserve(result.entries.size());
    for (auto& d : result.entries) {
        ComparedRow row;
        const bool oldOk = d.oldIndex < 0 || OldRow(before, d, row.oldRow);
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
