// The order of rows by shown name, shared by the listing and SortRowsByName.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tesserine::archive {

// A row's shown name as its two parts, "folder/name" (just the name without a folder).
struct ShownParts {
    std::string_view folder;
    std::string_view name;
};

// The stable order of `rows` by shown name: ASCII letters without case (folded to lower
// case), every other byte as an unsigned number; equal names keep their order.
std::vector<std::uint32_t> SortedOrder(const std::vector<ShownParts>& rows);

// Indices 0 to n - 1 by `offset(i)` (a 32-bit data offset, negative ones first), then by
// index. The offset and index go packed in one number, which sorts several times faster
// than comparing through the indices; blocks already in table order are only checked.
template <typename Offset> std::vector<std::uint32_t> OrderByOffset(std::size_t n, Offset offset) {
    std::vector<std::uint64_t> keys(n);
    for (std::size_t i = 0; i < n; ++i) {
        const auto biased = static_cast<std::uint32_t>(static_cast<std::int32_t>(offset(i))) ^
                            0x80000000u; // unsigned order of the signed offsets
        keys[i] = std::uint64_t(biased) << 32 | i;
    }
    if (!std::is_sorted(keys.begin(), keys.end())) {
        std::sort(keys.begin(), keys.end());
    }
    std::vector<std::uint32_t> order(n);
    for (std::size_t k = 0; k < n; ++k) {
        order[k] = static_cast<std::uint32_t>(keys[k]);
    }
    return order;
}

} // namespace tesserine::archive
