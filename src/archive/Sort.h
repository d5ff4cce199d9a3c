// The order of rows by shown name, shared by the listing and SortRowsByName.
#pragma once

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

} // namespace tesserine::archive
