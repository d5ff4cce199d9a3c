// The check of an edited archive before it takes the original's name.
#pragma once

#include "archive/PackPlan.h"

#include <filesystem>

namespace tesserine::archive::editcheck {

// Read back from `written`: its length, every byte in front of the data and the terminator
// are the planned ones, the archive check finds no error, and each block header holds its
// entry's planned length. One pass over the block headers, in few reads.
bool Passes(const std::filesystem::path& written, const packplan::Plan& plan);

} // namespace tesserine::archive::editcheck
