#include "archive/EditOrder.h"

#include "archive/Layout.h"

#include <algorithm>

namespace tesserine::archive::editorder {
namespace {

// Where `key` goes in `order`: before the first entry of its slot's run that pack would put
// behind it, else at the end of the run; a slot without a run starts one behind the runs of
// the lower slots. `slots` holds the slot of each place of `order`, so that the scan reads a
// small array instead of every key.
std::size_t PlaceOf(const std::vector<Key>& keys, const std::vector<std::size_t>& order,
                    const std::vector<std::int16_t>& slots, const Key& key) {
    std::size_t behind = 0, runEnd = 0;
    bool inRun = false;
    for (std::size_t j = 0; j < slots.size(); ++j) {
        const int slot = slots[j];
        if (slot == key.slot) {
            if (packplan::SlotOrderLess(key, keys[order[j]])) {
                return j;
            }
            inRun = true;
            runEnd = j + 1;
        } else if (slot >= 0 && slot < key.slot) {
            behind = j + 1;
        }
    }
    return inRun ? runEnd : behind;
}

} // namespace

std::vector<std::size_t> Arrange(const std::vector<Key>& keys) {
    std::vector<std::size_t> order;
    std::vector<std::int16_t> slots;
    order.reserve(keys.size());
    slots.reserve(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (!keys[i].moved) {
            order.push_back(i);
            slots.push_back(static_cast<std::int16_t>(keys[i].slot));
        }
    }
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i].moved) {
            const std::size_t at =
                keys[i].slot < 0 ? order.size() : PlaceOf(keys, order, slots, keys[i]);
            order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), i);
            slots.insert(slots.begin() + static_cast<std::ptrdiff_t>(at),
                         static_cast<std::int16_t>(keys[i].slot));
        }
    }
    // A run the original split is drawn together where it first begins; an entry without a
    // slot stays where it is.
    std::vector<std::size_t> firstAt(layout::kLookupSlots, SIZE_MAX);
    std::vector<std::size_t> key(order.size());
    bool sorted = true;
    for (std::size_t j = 0; j < order.size(); ++j) {
        const int slot = slots[j];
        if (slot < 0) {
            key[j] = j;
        } else {
            auto& first = firstAt[static_cast<std::size_t>(slot)];
            first = std::min(first, j);
            key[j] = first;
        }
        sorted = sorted && (j == 0 || key[j - 1] <= key[j]);
    }
    if (sorted) {
        return order; // every run already contiguous
    }
    std::vector<std::size_t> positions(order.size());
    for (std::size_t j = 0; j < positions.size(); ++j) {
        positions[j] = j;
    }
    std::stable_sort(positions.begin(), positions.end(),
                     [&](std::size_t a, std::size_t b) { return key[a] < key[b]; });
    std::vector<std::size_t> arranged(order.size());
    for (std::size_t j = 0; j < positions.size(); ++j) {
        arranged[j] = order[positions[j]];
    }
    return arranged;
}

} // namespace tesserine::archive::editorder
