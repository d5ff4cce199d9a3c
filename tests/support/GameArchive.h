// Small archives laid out byte by byte as the game's own: table, lookup table, paths
// section, data blocks and the closing text, for tests that then damage one field.
#pragma once

#include "LgpWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tesserine::testkit {

struct GameEntry {
    std::string name;
    std::string folder; // "" for none; entries with a folder get a paths group per name
    std::string data;
};

struct GameArchive {
    LgpWriter writer;
    std::int64_t lookupAt = 0;         // the 900 slots of 4 bytes
    std::int64_t pathsAt = 0;          // the group count
    std::vector<std::int64_t> offsets; // D of each entry
    std::vector<std::int64_t> records; // each path record, in the order written
    std::int64_t SlotAt(int slot) const { return lookupAt + 4 * slot; }
};

// The entries in the given table order. Each slot's run starts at the slot's first entry
// and counts its entries, as a packer that takes the runs for contiguous writes it; without
// `pathsSection` the data follows the lookup table directly.
GameArchive BuildGameArchive(const std::vector<GameEntry>& entries, bool pathsSection = true);

} // namespace tesserine::testkit
