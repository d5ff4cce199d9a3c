// Test-only builders of archive files: a byte-level writer for small fixtures and a
// generator of realistic archives laid out the way the game ships them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tesserine::testkit {

using Path = std::filesystem::path;

// Builds a file byte by byte. Every write lands at an explicit offset; the file grows with
// zero bytes as needed, so gaps, overlaps and tables pointing anywhere are easy to make.
class LgpWriter {
public:
    static constexpr std::int64_t kHeaderSize = 16;
    static constexpr std::int64_t kEntrySize = 27;

    // Offset of table entry k (1-based).
    static std::int64_t EntryOffset(int k) { return kHeaderSize + kEntrySize * (k - 1); }

    // The 16-byte header: `first12` (padded with NULs or cut to 12 bytes), then N.
    LgpWriter& Header(std::int32_t count,
                      std::string_view first12 = std::string_view("\0\0SQUARESOFT", 12));
    // Table entry k (1-based): name field (NUL-padded to 20), D, the 1-byte field and the
    // closing 2-byte field.
    LgpWriter& Entry(int k, std::string_view name, std::int32_t dataOffset,
                     std::uint8_t flag = 0x0E, std::int16_t tail = 0);
    // A data block at D: 20-byte name field, L, then `data`.
    LgpWriter& Block(std::int64_t dataOffset, std::string_view name, std::int32_t length,
                     std::string_view data);
    // A data block whose L is data.size().
    LgpWriter& Block(std::int64_t dataOffset, std::string_view name, std::string_view data);

    // The paths section at `offset`: the group count, then per group its record count and
    // records (a 128-byte NUL-padded folder text, a 0-based table index). Returns the
    // offset just past it through `end` when given.
    struct PathRecord {
        std::string folder;
        std::uint16_t index;
    };
    LgpWriter& Paths(std::int64_t offset, const std::vector<std::vector<PathRecord>>& groups,
                     std::int64_t* end = nullptr);
    // Offset of the paths section of an archive of `count` entries: behind the lookup table.
    static std::int64_t PathsOffset(int count) { return EntryOffset(count + 1) + 3600; }

    LgpWriter& Bytes(std::int64_t offset, std::string_view bytes);
    LgpWriter& Int16(std::int64_t offset, std::int16_t value);
    LgpWriter& Int32(std::int64_t offset, std::int32_t value);
    // Cuts or extends (with zero bytes) the file to exactly `size` bytes.
    LgpWriter& Resize(std::int64_t size);

    std::int64_t Size() const { return static_cast<std::int64_t>(bytes_.size()); }
    const std::string& Contents() const { return bytes_; }
    // Writes the bytes to `path`, replacing any file; throws std::runtime_error on failure.
    void Save(const Path& path) const;

private:
    void Put(std::int64_t offset, const void* data, std::size_t size);
    std::string bytes_;
};

// Writes `bytes` to `path`, replacing any file; throws std::runtime_error on failure.
void WriteBytes(const Path& path, std::string_view bytes);
// The whole file as bytes; throws std::runtime_error when it cannot be read.
std::string ReadBytes(const Path& path);
// `n` bytes that differ from their neighbours, starting at `seed`.
std::string Pattern(std::size_t n, char seed);

// The example archive: table order B.TEX, C.TEX, A.TEX at 97, 1000 and 2000, holding `b`
// (10 bytes), nothing and `a` (5000 bytes); A.TEX ends the file.
LgpWriter ExampleArchive(std::string_view b, std::string_view a);
// The same holding "0123456789" and 5000 times 'a'.
LgpWriter ExampleArchive();

// magic.lgp in small: table order wind_1.p, wind_1.p, wind_1.p, fire.p, wind_1.p, x.tex,
// the wind_1.p entries in group 1 of the paths section `groups`, which lies behind the
// lookup table; the blocks follow it (at `dataAt`, 100 bytes apart), entry k holding
// Pattern(10 + k, 'a' + k).
extern const std::vector<std::vector<LgpWriter::PathRecord>> kMagicGroups;
LgpWriter
MagicLikeArchive(const std::vector<std::vector<LgpWriter::PathRecord>>& groups = kMagicGroups,
                 std::int64_t* dataAt = nullptr);
// battle.lgp's case twins: table order rtaa, RTAA, rtaa holding "first", "second" and
// "third", their blocks named in other letter cases.
LgpWriter BattleLikeArchive();

struct SyntheticEntry {
    std::string name;
    std::string folder;      // "" for none
    std::int32_t offset = 0; // D
    std::int32_t length = 0; // L
};

struct SyntheticArchive {
    std::uint64_t seed = 0;
    std::vector<SyntheticEntry> entries; // table order
    std::int64_t fileSize = 0;
    // The data bytes of entry `index`, as written.
    std::string Data(std::size_t index) const;
};

// Writes a realistic archive of `count` entries whose sizes vary and add up to exactly
// `totalBytes`; the same seed gives the same file. Throws std::runtime_error on failure and
// std::length_error when the archive would not fit 32-bit offsets.
SyntheticArchive WriteSyntheticArchive(const Path& path, std::size_t count,
                                       std::uint64_t totalBytes, std::uint64_t seed = 1);
// An archive shaped like the game's magic.lgp: `count` entries, of which `pairs` names are
// held twice in two folders and wind_1.p four times (aero, tornado, bio, summon/ifrit),
// every folder a whole path below ff7/data/battle/magic; a paths section keeps them apart.
SyntheticArchive WriteMagicLikeArchive(const Path& path, std::size_t count, std::size_t pairs,
                                       std::uint64_t seed = 1);
// The same with every entry exactly `entrySize` bytes long.
SyntheticArchive WriteUniformSyntheticArchive(const Path& path, std::size_t count,
                                              std::uint32_t entrySize, std::uint64_t seed = 1);

} // namespace tesserine::testkit
