// A set of names for the plan of a run: each name folded once, its bytes kept back to back
// in one buffer, found through an open-addressing table of hashes. A few bytes an entry
// and no allocation of its own per name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tesserine::archive {

class NameTable {
public:
    // What a name stands for in the run; a name may be several at once.
    enum Flag : std::uint8_t { kTaken = 1, kFolder = 2, kAssigned = 4 };
    struct Slot {
        std::uint32_t hash = 0; // 0: empty
        std::uint32_t start = 0;
        std::uint32_t next = 0; // the next number to try for a twin of the name; 0 before
        std::uint16_t length = 0;
        std::uint8_t flags = 0;
    };

    explicit NameTable(std::size_t expected);
    // The slot of `key` (UTF-8 of the folded name), made empty-flagged when it is new.
    Slot& Add(std::string_view key);
    // The flags of `key`, 0 when it is not in the table.
    std::uint8_t Flags(std::string_view key) const;

private:
    std::size_t Find(std::string_view key, std::uint32_t hash) const;
    void Grow();
    std::vector<Slot> slots_;
    std::string bytes_;
    std::size_t used_ = 0;
};

} // namespace tesserine::archive
