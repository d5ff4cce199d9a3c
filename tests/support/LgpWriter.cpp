/*
 * Assembles archive bytes in memory and builds the small fixtures from them. The field writers all
 * end in Put, which grows the buffer, so parts may be written in any order and a later write
 * replaces what it overlaps. Offsets and lengths are stored as given, without checking them
 * against each other, which lets a test describe a broken file. Nothing reaches the disk until
 * Save.
 */
#include "LgpWriter.h"

#include <cstring>
#include <fstream>
#include <stdexcept>

namespace tesserine::testkit {

// Grows the buffer but never shrinks it: 4 bytes at offset 10 of an empty file make 14, the first
// ten zero. A write of size 0 past the end still extends the file.
void LgpWriter::Put(std::int64_t offset, const void* data, std::size_t size) {
    if (offset < 0) {
        throw std::invalid_argument("LgpWriter: negative offset");
    }
    std::size_t end = static_cast<std::size_t>(offset) + size;
    if (bytes_.size() < end) {
        bytes_.resize(end, '\0');
    }
    // An empty view may carry a null pointer, which memcpy must not be given.
    if (size != 0) {
        std::memcpy(bytes_.data() + offset, data, size);
    }
}

LgpWriter& LgpWriter::Bytes(std::int64_t offset, std::string_view bytes) {
    Put(offset, bytes.data(), bytes.size());
    return *this;
}

LgpWriter& LgpWriter::Int16(std::int64_t offset, std::int16_t value) {
    // Going through unsigned keeps the shifts well defined for negative values. The low byte comes
    // first: 258 is stored as 02 01, -2 as FE FF.
    auto u = static_cast<std::uint16_t>(value);
    unsigned char b[2] = {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8)};
    Put(offset, b, sizeof b);
    return *this;
}

LgpWriter& LgpWriter::Int32(std::int64_t offset, std::int32_t value) {
    auto u = static_cast<std::uint32_t>(value);
    unsigned char b[4] = {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8),
                          static_cast<unsigned char>(u >> 16), static_cast<unsigned char>(u >> 24)};
    Put(offset, b, sizeof b);
    return *this;
}

// Cuts or pads to exactly `width`; a text that fills the field has no closing NUL.
static std::string Field(std::string_view text, std::size_t width) {
    std::string field(text.substr(0, width));
    field.resize(width, '\0');
    return field;
}

LgpWriter& LgpWriter::Header(std::int32_t count, std::string_view first12) {
    Bytes(0, Field(first12, 12));
    return Int32(12, count);
}

LgpWriter& LgpWriter::Entry(int k, std::string_view name, std::int32_t dataOffset,
                            std::uint8_t flag, std::int16_t tail) {
    // The fields sit at 0, 20, 24 and 25, which makes 27 bytes. Entry 3 starts at 16 + 27 * 2 =
    // 70.
    std::int64_t at = EntryOffset(k);
    Bytes(at, Field(name, 20));
    Int32(at + 20, dataOffset);
    Put(at + 24, &flag, 1);
    return Int16(at + 25, tail);
}

// `length` may disagree with `data`, and a larger one does not extend the file.
LgpWriter& LgpWriter::Block(std::int64_t dataOffset, std::string_view name, std::int32_t length,
                            std::string_view data) {
    Bytes(dataOffset, Field(name, 20));
    Int32(dataOffset + 20, length);
    return Bytes(dataOffset + 24, data);
}

LgpWriter& LgpWriter::Block(std::int64_t dataOffset, std::string_view name, std::string_view data) {
    return Block(dataOffset, name, static_cast<std::int32_t>(data.size()), data);
}

// Takes 2 bytes, plus 2 per group and 130 per record: one group of four records fills 2 + 2 + 520
// = 524.
LgpWriter& LgpWriter::Paths(std::int64_t offset, const std::vector<std::vector<PathRecord>>& groups,
                            std::int64_t* end) {
    std::int64_t at = offset;
    Int16(at, static_cast<std::int16_t>(groups.size()));
    at += 2;
    for (const auto& group : groups) {
        Int16(at, static_cast<std::int16_t>(group.size()));
        at += 2;
        for (const auto& record : group) {
            Bytes(at, Field(record.folder, 128));
            Int16(at + 128, static_cast<std::int16_t>(record.index));
            at += 130;
        }
    }
    if (end) {
        *end = at;
    }
    return *this;
}

LgpWriter& LgpWriter::Resize(std::int64_t size) {
    bytes_.resize(static_cast<std::size_t>(size), '\0');
    return *this;
}

void LgpWriter::Save(const Path& path) const {
    WriteBytes(path, bytes_);
}

void WriteBytes(const Path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a late write failure shows up only in the check after it.
    out.close();
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

std::string ReadBytes(const Path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path.string());
    }
    std::string bytes;
    in.seekg(0, std::ios::end);
    bytes.resize(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Catches a read that came up short; an empty file passes and gives an empty string.
    if (!in) {
        throw std::runtime_error("cannot read " + path.string());
    }
    return bytes;
}

std::string Pattern(std::size_t n, char seed) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) {
        // Steps of 7 wrap around at a byte, so the pattern repeats after 256 bytes. Pattern(3,
        // 'a') is "aho".
        s[i] = static_cast<char>(seed + i * 7);
    }
    return s;
}

// The table ends at 16 + 3 * 27 = 97, where the first block begins. `b` may hold up to 879 bytes
// before the block at 1000 overwrites its end.
LgpWriter ExampleArchive(std::string_view b, std::string_view a) {
    LgpWriter w;
    w.Header(3)
        .Entry(1, "B.TEX", 97)
        .Entry(2, "C.TEX", 1000)
        .Entry(3, "A.TEX", 2000)
        .Block(97, "B.TEX", b)
        .Block(1000, "C.TEX", "")
        .Block(2000, "A.TEX", a);
    return w;
}

LgpWriter ExampleArchive() {
    return ExampleArchive("0123456789", std::string(5000, 'a'));
}

// Index 3 is left out because fire.p, the fourth entry, belongs to no group.
const std::vector<std::vector<LgpWriter::PathRecord>> kMagicGroups = {
    {{"ff7/data/battle/magic/aero", 0},
     {"ff7/data/battle/magic/summon/ifrit", 1},
     {"bio", 2},
     {"ff7/data/battle/magic/tornado", 4}}};

// Other `groups` change the paths section alone; the entries keep the fixed group numbers below.
// The lookup table stays zero.
LgpWriter MagicLikeArchive(const std::vector<std::vector<LgpWriter::PathRecord>>& groups,
                           std::int64_t* dataAt) {
    LgpWriter w;
    w.Header(6);
    const char* names[] = {"wind_1.p", "wind_1.p", "wind_1.p", "fire.p", "wind_1.p", "x.tex"};
    const std::int16_t group[] = {1, 1, 1, 0, 1, 0};
    std::int64_t at = 0;
    // Has to come first, as its end decides where the blocks go: 3778 + 524 = 4302 with the
    // default groups.
    w.Paths(LgpWriter::PathsOffset(6), groups, &at);
    for (int k = 0; k < 6; ++k) {
        w.Entry(k + 1, names[k], static_cast<std::int32_t>(at + 100 * k), 0x0E, group[k]);
        // The longest block takes 24 + 15 = 39 bytes, well within the spacing of 100.
        w.Block(at + 100 * k, names[k], Pattern(10 + k, static_cast<char>('a' + k)));
    }
    if (dataAt) {
        *dataAt = at;
    }
    return w;
}

LgpWriter BattleLikeArchive() {
    LgpWriter w;
    // Blocks start at 100, just past the table's end at 97.
    w.Header(3).Entry(1, "rtaa", 100).Entry(2, "RTAA", 200).Entry(3, "rtaa", 300);
    w.Block(100, "RTAA", "first").Block(200, "rtaa", "second").Block(300, "Rtaa", "third");
    return w;
}

} // namespace tesserine::testkit
