// "diff --extract-changed": what NEW adds or changes, extracted where FFNx's direct mode reads
// loose files. A loose-file tree cannot take an entry away, so removed ones are only named.
#include "archive/Comparison.h"
#include "cli/Console.h"
#include "cli/ExtractRun.h"
#include "cli/Json.h"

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
    for (const auto& d : result.entries) {
        if (d.change == archive::Change::Removed) {
            ErrorLine("removed: " + Quoted(ShowName(d.oldName)) + " - not in " +
                      ShowPath(newArchive.path.filename()));
        }
    }
    std::vector<std::size_t> selected;
    if (!archive::ChangedPositions(result.entries, session.Rows(), selected)) {
        // The archive changed between the comparison and its opening.
        Fail(ShowPath(newArchive.path) + ": changed while being read");
        return kExitUsage;
    }
    ExtractRun run;
    run.form = form;
    return ExtractRows(session, selected, target, run);
}

} // namespace tesserine::cli
