// The rows a NAME argument stands for: the entry's Name with or without its folder, compared
// as the platform compares file names.
#pragma once

#include "archive/Archive.h"
#include "cli/Cli.h"

#include <cstddef>
#include <vector>

namespace tesserine::cli {

// Positions in `rows` of the entries `name` matches, in the rows' order.
std::vector<std::size_t> RowsNamed(const std::vector<archive::LGPEntry>& rows,
                                   const Argument& name);

} // namespace tesserine::cli
