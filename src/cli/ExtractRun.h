// The extraction of chosen rows of an open archive, shared by "extract" and "diff".
#pragma once

#include "archive/ArchiveSession.h"
#include "cli/Cli.h"

namespace tesserine::cli {

struct ExtractRun {
    bool keepGoing = false;
    ExtractForm form;
    bool skipExisting = false;
};

// Writes rows `selected` (indices of session.Rows()) into `folder`, made when missing, with
// the run's messages and closing line; `lost` entries of a cut table count as skipped.
int ExtractRows(archive::ArchiveSession& session, std::vector<std::size_t> selected,
                const Argument& folder, const ExtractRun& run, std::size_t lost = 0);

// FOLDER/<the archive's file name without its extension>: FFNx's direct-mode layout; false,
// said on stderr, when no folder inside FOLDER can be named so.
bool DirectFolder(const Argument& folder, const Argument& archive, Argument& out);

} // namespace tesserine::cli
