// Messages of the commands that name what failed and, where the system tells, why.
#pragma once

#include "archive/Archive.h"

#include <filesystem>
#include <string>

namespace tesserine::cli {

// "PATH: cannot open: No such file or directory": the status's line from the core's table,
// with the system's reason when the archive did not open.
std::string ArchiveFailure(const std::filesystem::path& archive, archive::Status status);

} // namespace tesserine::cli
