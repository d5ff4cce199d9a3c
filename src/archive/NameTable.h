// A set of names for the plan of a run: each name folded once, its bytes kept back to back
// in one buffer behind its flags and length, found through an open-addressing table of
// eight-byte slots. No allocation of its own per name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tesserine::archive {

class NameTable {
public:
    // What a name stands for in the run; a name may be several at once.
    enum Flag : std::uint8_t { kTaken = 1, kFolder = 2, kAssigned = 4 };
    // A name's place in the table; it stays valid while the table lives.
    using Name = std::uint32_t;

    explicit NameTable(std::size_t expected);
    // `key` (UTF-8 of the folded name), added without flags when it is new.
    Name Add(std::string_view key);
    // The flags of `key`, 0 when it is not in the table.
    std::uint8_t Flags(std::string_view key) const;
    std::uint8_t FlagsOf(Name name) const { return static_cast<std::uint8_t>(bytes_[name]); }
    void Mark(Name name, std::uint8_t flags) {
        bytes_[name] = static_cast<char>(bytes_[name] | flags);
    }
    // The next number to try for a twin of the name; 0 before the first twin.
    std::uint32_t Next(Name name) const;
    void SetNext(Name name, std::uint32_t next) { next_[name] = next; }

private:
    struct Slot {
        std::uint32_t hash = 0; // 0: empty
        Name start = 0;         // of the name's flags, then its length (two bytes), then it
    };
    std::string_view KeyAt(Name start) const;
    std::size_t Find(std::string_view key, std::uint32_t hash) const;
    void Grow();
    std::vector<Slot> slots_;
    std::string bytes_;
    std::unordered_map<Name, std::uint32_t> next_; // only names with twins
    std::size_t used_ = 0;
};

} // namespace tesserine::archive
