// The table order of an edited archive: the entries it keeps stay where they were, and each
// added or renamed entry joins the run of its lookup slot, as pack would place it there.
#pragma once

#include "archive/PackPlan.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tesserine::archive::editorder {

// One entry of the new table as the order sees it: views of texts the edit holds.
struct Key : packplan::SlotKey {
    bool moved = false;   // needs a place in its slot's run: added, or renamed into another
    bool newName = false; // added or renamed
};

// `keys` holds the kept entries in their table order and the others (`moved` true) behind
// them; returns the positions in `keys` in the new table order. Every slot's run ends up
// contiguous, also where the original had split one.
std::vector<std::size_t> Arrange(const std::vector<Key>& keys);

} // namespace tesserine::archive::editorder
