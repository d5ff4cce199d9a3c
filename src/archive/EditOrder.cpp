#include "archive/EditOrder.h"

#include "archive/Layout.h"

#include <algorithm>

namespace tesserine::archive::editorder {
namespace {

using packplan::Item;

// Where `item` goes in `order`: before the first entry of its slot's run that pack would put
// behind it, else at the end of the run; a slot without a run starts one behind the runs of
// the lower slots.
std::size_t PlaceOf(const std::vector<const Item*>& items, const std::vector<std::size_t>& order,
                    const Item& item) {
    std::size_t behind = 0, runEnd = 0;
    bool inRun = false;
    for (std::size_t j = 0; j < order.size(); ++j) {
        const Item& other = *items[order[j]];
        if (other.slot == item.slot) {
            if (packplan::SlotOrderLess(item, other)) {
                return j;
            }
            inRun = true;
            runEnd = j + 1;
        } else if (other.slot >= 0 && other.slot < item.slot) {
            behind = j + 1;
        }
    }
    return inRun ? runEnd : behind;
}

} // namespace

std::vector<std::size_t> Arrange(const std::vector<const Item*>& items,
                                 const std::vector<std::uint8_t>& moved) {
    std::vector<std::size_t> order;
    order.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!moved[i]) {
            order.push_back(i);
        }
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (moved[i]) {
            const std::size_t at =
                items[i]->slot < 0 ? order.size() : PlaceOf(items, order, *items[i]);
            order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), i);
        }
    }
    // A run the original split is drawn together where it first begins; an entry without a
    // slot stays where it is.
    std::vector<std::size_t> firstAt(layout::kLookupSlots, SIZE_MAX);
    std::vector<std::size_t> key(order.size());
    for (std::size_t j = 0; j < order.size(); ++j) {
        const int slot = items[order[j]]->slot;
        if (slot < 0) {
            key[j] = j;
            continue;
        }
        auto& first = firstAt[static_cast<std::size_t>(slot)];
        first = std::min(first, j);
        key[j] = first;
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
