// The byte layout of an LGP archive, as far as any part of the program reads or writes it:
// header, table of contents, lookup table, paths section, data blocks, terminator.
#pragma once

#include <cstdint>
#include <string_view>

namespace tesserine::archive::layout {

constexpr std::int64_t kHeaderSize = 16;
constexpr std::int64_t kCreatorSize = 12;
constexpr std::int64_t kCountOffset = 12; // i32 entry count of the header
constexpr std::int64_t kEntrySize = 27;
constexpr std::size_t kNameSize = 20;
constexpr std::int64_t kEntryStartOffset = 20; // i32 D, the data block's offset
constexpr std::int64_t kEntryFlagOffset = 24;  // the byte at +24 of an entry; 14 as written
constexpr std::int64_t kEntryGroupOffset = 25; // u16: 0 unique name, else 1-based group
constexpr std::uint8_t kEntryFlag = 14;
// An entry is read when its name, D and flag are in the file; its group field may be cut
// off (the last entry's is in a file of the shortest form).
constexpr std::int64_t kEntryReadSize = kEntryGroupOffset;
constexpr std::int64_t kBlockLengthOffset = 20; // i32 L behind the block's 20-byte name
constexpr std::int64_t kBlockHeaderSize = 24;   // 20-byte name and the length L

// Lookup table: 30 x 30 slots, each a u16 first table index (1-based, 0 empty) and a u16
// count of the entries in the slot's run.
constexpr int kLookupSide = 30;
constexpr int kLookupSlots = kLookupSide * kLookupSide;
constexpr std::int64_t kLookupSlotSize = 4;
constexpr std::int64_t kLookupTableSize = kLookupSlots * kLookupSlotSize; // 3600

// Paths section: u16 group count; per group a u16 record count and its records, each a
// NUL-padded folder text and a u16 0-based table index.
constexpr std::size_t kFolderSize = 128;
constexpr std::int64_t kPathRecordSize = 130;

constexpr std::string_view kCreator("\0\0SQUARESOFT", 12);
constexpr std::string_view kTerminator = "FINAL FANTASY7";

// The value of a name's character in the lookup: a-z in either case 0-25, 0-9 as 0-9, '_'
// 10, '-' 11, '.' -1; -2 for a character that has no value.
constexpr int LookupValue(char c) {
    if (c >= 'a' && c <= 'z') {
        return c - 'a';
    }
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    switch (c) {
    case '_':
        return 10;
    case '-':
        return 11;
    case '.':
        return -1;
    default:
        return -2;
    }
}

// The name's slot in the lookup table (0 to 899), or -1 when the name has none: its first
// character must have a value of 0 or more, its second (a NUL when the name has one
// character) a value of -1 or more.
constexpr int LookupSlot(std::string_view name) {
    if (name.empty()) {
        return -1;
    }
    const int first = LookupValue(name[0]);
    const int second = name.size() > 1 ? LookupValue(name[1]) : -1;
    if (first < 0 || second < -1) {
        return -1;
    }
    const int slot = first * kLookupSide + second + 1;
    return slot < kLookupSlots ? slot : -1;
}

} // namespace tesserine::archive::layout
