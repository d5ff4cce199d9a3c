// "list --json": every row with its name, folder, size, positions and table index.
#include "cli/Console.h"
#include "cli/Json.h"

namespace tesserine::cli {

// Lists the archive, sorts its rows in place and writes one document; a failed listing prints no
// JSON, only the error line.
int ListJsonCommand(const Argument& archivePath) {
    auto listed = archive::ListArchive(archivePath.path);
    if (listed.status != archive::Status::Ok) {
        FailArchive(archivePath, listed.status);
        return kExitFailed;
    }
    // Each row carries its TableIndex with it, so the sort loses nothing: a script can order by
    // index to get the table order back.
    archive::SortRowsByName(listed.entries);
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    for (const auto& row : listed.entries) {
        rows.push_back({{"name", ShowName(row.Name)},
                        {"folder", ShowName(row.Folder)},
                        {"size", row.Size},
                        {"start", row.StartPosition},
                        {"end", row.EndPosition},
                        {"index", row.TableIndex}});
    }
    WriteJson({{"archive", ShowPath(archivePath.path)}, {"entries", std::move(rows)}});
    return kExitOk;
}

} // namespace tesserine::cli
