// The check of an edited archive before it takes the original's name.
#pragma once

#include "archive/PackPlan.h"

#include <filesystem>

namespace tesserine::archive::editcheck {

// Read back from `written`: its length, every byte in front of the data and the terminator
// are the planned ones, the archive check finds no error, each block header holds its
// entry's planned length, and the listing's names, places and folders are the plan's.
bool Passes(const std::filesystem::path& written, const packplan::Plan& plan);

} // namespace tesserine::archive::editcheck
