// Finding entries across archives: the .lgp files below a folder, and the rows of each
// archive that name patterns pick, archives read side by side.
#pragma once

#include "archive/Archive.h"
#include "archive/NamePattern.h"

#include <cstddef>
#include <functional>
#include <system_error>
#include <utility>
#include <vector>

namespace tesserine::archive {

// A file name ending in ".lgp", in any letter case.
bool IsArchiveName(const Path& path);

// The archives in a folder and the folders below it, each folder's items in the order of
// their names; links to folders are not followed, so that a loop cannot hold the walk.
struct ArchiveWalk {
    std::vector<Path> archives;
    std::vector<std::pair<Path, std::error_code>> problems; // folders that could not be read
};
ArchiveWalk ArchivesIn(const Path& folder);

// The rows the patterns pick in one archive (SelectByName), in table order. On failure the
// status says why and no rows are given.
ListResult FindInArchive(const Path& archive, const std::vector<NamePattern>& patterns);

// FindInArchive for every archive, several at a time, handed to `found` in the order of
// `archives` on the calling thread; false from `found` ends the search. Only a few
// archives' rows are held at any moment, however many there are. `threads` 0: as many as
// help.
void FindInArchives(const std::vector<Path>& archives, const std::vector<NamePattern>& patterns,
                    const std::function<bool(std::size_t index, ListResult& found)>& found,
                    unsigned threads = 0);

} // namespace tesserine::archive
