// "diff": one line per added, removed and changed entry and a closing count, or the same as
// JSON; exit 0 when equal, 1 when different, 2 on trouble, as diff does.
#include "archive/Compare.h"
#include "cli/Console.h"
#include "cli/DiffText.h"
#include "cli/Json.h"

namespace tesserine::cli {

using archive::Change;
using archive::EntryDiff;

namespace {

std::string Bytes(std::int64_t n) {
    // Zero is spelled out without AddCommas, and the singular is for exactly 1: 0 bytes, 1 byte, 2
    // bytes.
    return (n == 0 ? std::string("0") : archive::AddCommas(static_cast<double>(n))) +
           (n == 1 ? " byte" : " bytes");
}

} // namespace

// An added or removed entry shows the one side it has. A changed one lists its reasons in
// brackets, as in "~ a.tex -> A.TEX (letter case, size 10 bytes -> 12 bytes)".
std::string DiffLine(const EntryDiff& d) {
    switch (d.change) {
    case Change::Added:
        return "+ " + ShowName(d.newName) + " (" + Bytes(d.newSize) + ")";
    case Change::Removed:
        return "- " + ShowName(d.oldName) + " (" + Bytes(d.oldSize) + ")";
    default:
        break;
    }
    std::string line = "~ " + ShowName(d.oldName);
    std::string what;
    if (d.caseChanged) {
        line += " -> " + ShowName(d.newName);
        what = "letter case";
    }
    auto also = [&what](const std::string& text) { what += (what.empty() ? "" : ", ") + text; };
    // At most one of these three is named, the size first, since different sizes already imply
    // different content. Each can follow "letter case", and also() then puts the comma between
    // them.
    if (d.oldSize != d.newSize) {
        also("size " + Bytes(d.oldSize) + " -> " + Bytes(d.newSize));
    } else if (d.contentChanged) {
        also("content, " + Bytes(d.newSize));
    } else if (d.unreadable) {
        also("data unreadable");
    }
    return line + " (" + what + ")";
}

nlohmann::ordered_json DiffJson(const EntryDiff& d) {
    static constexpr const char* kChanges[] = {"added", "removed", "changed", "unchanged"};
    // The table is indexed by the number of the Change value, so its order has to follow the
    // enum's, and a new value needs a text here.
    nlohmann::ordered_json item = {{"change", kChanges[static_cast<int>(d.change)]}};
    // A negative index means that side has no entry, and its three keys are then left out; 0 is a
    // valid index.
    if (d.oldIndex >= 0) {
        item["old_name"] = ShowName(d.oldName);
        item["old_index"] = d.oldIndex;
        item["old_size"] = d.oldSize;
    }
    if (d.newIndex >= 0) {
        item["new_name"] = ShowName(d.newName);
        item["new_index"] = d.newIndex;
        item["new_size"] = d.newSize;
    }
    if (d.change == Change::Changed) {
        item["case_changed"] = d.caseChanged;
        item["content_changed"] = d.contentChanged;
        item["unreadable"] = d.unreadable;
    }
    return item;
}

std::string DiffCounts(const archive::CompareResult& result) {
    return std::to_string(result.added) + " added, " + std::to_string(result.removed) +
           " removed, " + std::to_string(result.changed) + " changed, " +
           std::to_string(result.unchanged) + " unchanged";
}

nlohmann::ordered_json DiffChanges(const archive::CompareResult& result) {
    // Made an array explicitly, because a default json value is null and equal archives would then
    // give null instead of [].
    nlohmann::ordered_json changes = nlohmann::ordered_json::array();
    for (const auto& d : result.entries) {
        if (d.change != Change::Unchanged) {
            changes.push_back(DiffJson(d));
        }
    }
    return changes;
}

int DiffCommand(const Argument& oldArchive, const Argument& newArchive, bool json) {
    const auto result = archive::CompareArchives(oldArchive.path, newArchive.path);
    if (result.status != archive::Status::Ok) {
        FailArchive(result.newFailed ? newArchive : oldArchive, result.status);
        // Trouble has to return 2 here, because 1 already tells a script that the archives differ.
        return kExitUsage;
    }
    const std::string closing = DiffCounts(result);
    if (json) {
        WriteJson({{"old", ShowPath(oldArchive.path)},
                   {"new", ShowPath(newArchive.path)},
                   {"equal", result.Equal()},
                   {"added", result.added},
                   {"removed", result.removed},
                   {"changed", result.changed},
                   {"unchanged", result.unchanged},
                   {"changes", DiffChanges(result)}});
    } else {
        Output out;
        for (const auto& d : result.entries) {
            if (d.change != Change::Unchanged) {
                out.Write(DiffLine(d) + "\n");
            }
        }
        out.Write(closing + "\n");
    }
    // kExitFailed is used for its value 1, meaning "different"; nothing has failed at this point.
    return result.Equal() ? kExitOk : kExitFailed;
}

} // namespace tesserine::cli
