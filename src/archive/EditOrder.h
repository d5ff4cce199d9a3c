// The table order of an edited archive: the entries it keeps stay where they were, and each
// added or renamed entry joins the run of its lookup slot, as pack would place it there.
#pragma once

#include "archive/PackPlan.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tesserine::archive::editorder {

// `items` holds the kept entries in their table order and the others (`moved` true) behind
// them; returns the positions in `items` in the new table order. Every slot's run ends up
// contiguous, also where the original had split one.
std::vector<std::size_t> Arrange(const std::vector<const packplan::Item*>& items,
                                 const std::vector<std::uint8_t>& moved);

} // namespace tesserine::archive::editorder
