// The folder that "extract" writes into.
#pragma once

#include <filesystem>
#include <string>

namespace tesserine::cli {

// Makes `folder` and its parents when it does not exist, as unzip -d and 7z x -o do. Empty
// when the folder stands ready, else what went wrong ("PATH: is not a folder", "PATH: cannot
// create the folder: Permission denied").
std::string PrepareFolder(const std::filesystem::path& folder);

} // namespace tesserine::cli
