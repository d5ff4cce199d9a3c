// "diff OLDFOLDER NEWFOLDER": every archive of the two trees, one pair at a time, then a
// total. An archive on one side only is a difference, not an error.
#include "archive/CompareTree.h"
#include "cli/Console.h"
#include "cli/DiffText.h"
#include "cli/Json.h"
#include "cli/Messages.h"

#include <algorithm>

namespace tesserine::cli {
namespace {

struct Totals {
    std::size_t archives = 0, oldOnly = 0, newOnly = 0, failed = 0;
    archive::CompareResult sum;
    void Add(const archive::CompareResult& r) {
        ++archives;
        sum.added += r.added;
        sum.removed += r.removed;
        sum.changed += r.changed;
        sum.unchanged += r.unchanged;
    }
    bool Equal() const { return oldOnly + newOnly == 0 && sum.Equal(); }
    std::string Line() const {
        return std::to_string(archives) + (archives == 1 ? " archive" : " archives") +
               " compared, " + std::to_string(oldOnly) + " only in OLD, " +
               std::to_string(newOnly) + " only in NEW: " + DiffCounts(sum);
    }
};

archive::TreePairing Paired(const Argument& oldFolder, const Argument& newFolder) {
    auto pairing = archive::PairArchiveTrees(oldFolder.path, newFolder.path);
    if (pairing.status != archive::Status::Ok) {
        Fail(ArchiveFailure(pairing.failedPath, pairing.status));
    }
    return pairing;
}

} // namespace

int DiffTreeCommand(const Argument& oldFolder, const Argument& newFolder, bool json) {
    const auto pairing = Paired(oldFolder, newFolder);
    if (pairing.status != archive::Status::Ok) {
        return kExitUsage;
    }
    Totals totals;
    nlohmann::ordered_json archives = nlohmann::ordered_json::array();
    Output out;
    for (const auto& pair : pairing.pairs) {
        const std::string shown = ShowPath(pair.relative);
        nlohmann::ordered_json item = {{"archive", shown}};
        if (pair.oldPath.empty() || pair.newPath.empty()) {
            const bool oldOnly = pair.newPath.empty();
            ++(oldOnly ? totals.oldOnly : totals.newOnly);
            item["only_in"] = oldOnly ? "old" : "new";
            if (!json) {
                out.Write(shown + (oldOnly ? ": only in OLD\n" : ": only in NEW\n"));
            }
        } else {
            // One pair's entries at a time: the memory of the largest archive, not the tree's.
            const auto result = archive::CompareArchives(pair.oldPath, pair.newPath);
            if (result.status != archive::Status::Ok) {
                const std::string reason =
                    ArchiveFailure(result.newFailed ? pair.newPath : pair.oldPath, result.status);
                out.Flush();
                Fail(reason);
                ++totals.failed;
                item["error"] = reason;
            } else {
                totals.Add(result);
                if (json) {
                    item["equal"] = result.Equal();
                    item["added"] = result.added;
                    item["removed"] = result.removed;
                    item["changed"] = result.changed;
                    item["unchanged"] = result.unchanged;
                    item["changes"] = DiffChanges(result);
                } else {
                    for (const auto& d : result.entries) {
                        if (d.change != archive::Change::Unchanged) {
                            out.Write(shown + ": " + DiffLine(d) + "\n");
                        }
                    }
                    out.Write(shown + ": " + DiffCounts(result) + "\n");
                }
            }
        }
        if (json) {
            archives.push_back(std::move(item));
        }
    }
    if (json) {
        WriteJson({{"old", ShowPath(oldFolder.path)},
                   {"new", ShowPath(newFolder.path)},
                   {"equal", totals.failed == 0 && totals.Equal()},
                   {"archives_compared", totals.archives},
                   {"only_in_old", totals.oldOnly},
                   {"only_in_new", totals.newOnly},
                   {"failed", totals.failed},
                   {"added", totals.sum.added},
                   {"removed", totals.sum.removed},
                   {"changed", totals.sum.changed},
                   {"unchanged", totals.sum.unchanged},
                   {"archives", std::move(archives)}});
    } else {
        out.Write(totals.Line() + "\n");
    }
    return totals.failed > 0 ? kExitUsage : totals.Equal() ? kExitOk : kExitFailed;
}

int DiffTreeExtractCommand(const Argument& folder, const Argument& oldFolder,
                           const Argument& newFolder, ExtractForm form) {
    const auto pairing = Paired(oldFolder, newFolder);
    if (pairing.status != archive::Status::Ok) {
        return kExitUsage;
    }
    if (const auto clash = archive::DirectModeClash(pairing)) {
        Fail(Quoted(ShowPath(clash->first)) + " and " + Quoted(ShowPath(clash->second)) +
             " would both be exported to the same folder; nothing was written");
        return kExitUsage;
    }
    int status = kExitOk;
    for (const auto& pair : pairing.pairs) {
        int one = kExitOk;
        if (pair.newPath.empty()) {
            ErrorLine("removed: " + Quoted(ShowPath(pair.relative)) + " - only in OLD");
        } else if (pair.oldPath.empty()) {
            one = ExtractCommand({pair.newPath}, folder, {}, false, form, false, nullptr, true);
        } else {
            one = DiffExtractCommand(folder, {pair.oldPath}, {pair.newPath}, form);
        }
        status = std::max(status, one);
    }
    return status;
}

} // namespace tesserine::cli
