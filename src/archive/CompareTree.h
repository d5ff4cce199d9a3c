// Two folders of archives (the game's data trees) paired for comparison: every .lgp file
// found below each, matched by its path inside the folder as Windows matches file names.
#pragma once

#include "archive/Archive.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tesserine::archive {

struct ArchivePair {
    Path relative; // inside the folders, as found on the new side when it has one
    Path oldPath;  // empty on the side without it
    Path newPath;
};

struct TreePairing {
    Status status = Status::Ok; // a folder that could not be read
    bool newFailed = false;     // which folder `status` speaks of
    Path failedPath;
    std::vector<ArchivePair> pairs; // by path inside the folders
};

TreePairing PairArchiveTrees(const Path& oldFolder, const Path& newFolder);

// Where FFNx's direct mode looks for the loose files of an archive: FOLDER/<its file name
// without the extension>. False when that name, once Windows drops trailing dots and
// spaces, is empty or "." or ".." (as of "...lgp"), which would name FOLDER or its parent.
bool DirectModeFolder(const Path& folder, const Path& archive, Path& out);

// Two archives of the new side whose direct-mode folders are one folder to Windows (the
// loader reads <stem>/ whatever subfolder the archive sits in): exporting both would mix
// their entries. Their relative paths, or nothing when every new archive has its own.
std::optional<std::pair<Path, Path>> DirectModeClash(const TreePairing& pairing);

} // namespace tesserine::archive
