// "diff --extract-changed": what NEW adds or changes, extracted where FFNx's direct mode reads
// loose files. A loose-file tree cannot take an entry away, so removed ones are only named.
#include "archive/Compare.h"
#include "cli/Console.h"
#include "cli/ExtractRun.h"
#include "cli/Json.h"

#include <algorithm>
#include <unordered_map>

namespace tesserine::cli {

int DiffExtractCommand(const Argument& folder, const Argument& oldArchive,
                       const Argument& newArchive, ExtractForm form) {
    Argument target;
    if (!DirectFolder(folder, newArchive, target)) {
        return kExitFailed;
    }
    const auto result = archive::CompareArchives(oldArchive.path, newArchive.path);
    if (result.status != archive::Status::Ok) {
        FailArchive(result.newFailed ? newArchive : oldArchive, result.status);
        return kExitUsage;
    }
    archive::ArchiveSession session;
    if (const auto opened = session.Open(newArchive.path); opened != archive::Status::Ok) {
        FailArchive(newArchive, opened);
        return kExitUsage;
    }
    std::unordered_map<std::int64_t, std::size_t> rowOf;
    const auto& rows = session.Rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rowOf.emplace(rows[i].TableIndex, i);
    }
    std::vector<std::size_t> selected;
    for (const auto& d : result.entries) {
        if (d.change == archive::Change::Removed) {
            ErrorLine("removed: " + Quoted(ShowName(d.oldName)) + " - not in " +
                      ShowPath(newArchive.path.filename()));
        } else if (d.change != archive::Change::Unchanged) {
            const auto row = rowOf.find(d.newIndex);
            if (row == rowOf.end()) {
                // The archive changed between the comparison and its opening.
                Fail(ShowPath(newArchive.path) + ": changed while being read");
                return kExitUsage;
            }
            selected.push_back(row->second);
        }
    }
    std::sort(selected.begin(), selected.end());
    ExtractRun run;
    run.form = form;
    return ExtractRows(session, selected, target, run);
}

} // namespace tesserine::cli
