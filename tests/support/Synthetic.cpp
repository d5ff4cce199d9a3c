// Realistic archives: header, table in lookup order, lookup table, paths section, data
// blocks in table order and the closing text, as the game's own files are laid out.
#include "LgpWriter.h"

#include "archive/Layout.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace tesserine::testkit {
namespace {

// Room for 900 slots of 4 bytes: a 16-bit first index, then a 16-bit count.
constexpr std::int64_t kLookupTableSize = 3600;
constexpr char kClosing[] = "FINAL FANTASY7";

// The state steps by a fixed constant and the output is a mix of it, so a seed gives the same
// sequence on every platform, which the standard library's distributions do not promise.
struct SplitMix {
    std::uint64_t state;
    std::uint64_t Next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // A value from 0 to n - 1; n must not be 0, as it is the divisor.
    std::uint64_t Below(std::uint64_t n) { return Next() % n; }
};

// The bytes depend on the seed and the index alone, so SyntheticArchive::Data can produce an
// entry's content again without reading the file. Whole 8-byte values come first and a last value
// is cut to fit: 10 bytes take one value and 2 bytes of the next.
void FillData(std::uint64_t seed, std::size_t index, char* out, std::size_t size) {
    SplitMix rng{seed * 0xD1B54A32D192ED03ULL + index};
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t v = rng.Next();
        std::memcpy(out + i, &v, 8);
    }
    if (i < size) {
        std::uint64_t v = rng.Next();
        std::memcpy(out + i, &v, size - i);
    }
}

// Short lowercase 8.3 names as the game uses, unique through the letters of `code`.
std::string NameFor(std::uint64_t code, SplitMix& rng) {
    static const char* const kExtensions[] = {"tex", "p", "hrc", "rsd", "a", "akb", "tim", "dat"};
    std::string base;
    // Base-26 digits, the lowest first, padded with 'a' to four letters: code 27 gives "bbaa".
    // Different codes give different letters, so the random extension cannot make two names equal.
    do {
        base += static_cast<char>('a' + code % 26);
        code /= 26;
    } while (code != 0 || base.size() < 4);
    return base + "." + kExtensions[rng.Below(std::size(kExtensions))];
}

// Stores the value low byte first, whatever the byte order of the host.
void PutInt32(char* at, std::int32_t value) {
    auto u = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<char>(u >> (8 * i));
    }
}

// An empty folder means that the entry gets no record in the paths section.
struct Spec {
    std::string name;
    std::string folder;
    std::uint32_t size;
};

// The paths section of the specs: one group per name that entries with a folder share.
std::string PathsSection(const std::vector<Spec>& specs, std::vector<std::uint16_t>& group) {
    // The map is sorted by name, so the groups are numbered in name order. A name that has a
    // folder forms a group even when a single entry bears it.
    std::map<std::string, std::vector<std::size_t>> byName;
    for (std::size_t i = 0; i < specs.size(); ++i) {
        if (!specs[i].folder.empty()) {
            byName[specs[i].name].push_back(i);
        }
    }
    // Holds the place of the group count, which is known only after the loop; with no folders the
    // section is just these two zero bytes.
    std::string section(2, '\0');
    std::uint16_t groups = 0;
    // Group numbers start at 1, so 0 stays free to mean "no group".
    group.assign(specs.size(), 0);
    for (const auto& [name, members] : byName) {
        ++groups;
        const auto n = static_cast<std::uint16_t>(members.size());
        section += static_cast<char>(n & 0xFF);
        section += static_cast<char>(n >> 8);
        for (std::size_t i : members) {
            // A record is 128 bytes of folder, padded with zeros or cut to fit, and the entry's
            // 16-bit index in the table. The specs must therefore already be in their final order.
            std::string record(130, '\0');
            std::memcpy(record.data(), specs[i].folder.data(),
                        std::min<std::size_t>(128, specs[i].folder.size()));
            record[128] = static_cast<char>(i & 0xFF);
            record[129] = static_cast<char>(i >> 8);
            section += record;
            group[i] = groups;
        }
    }
    section[0] = static_cast<char>(groups & 0xFF);
    section[1] = static_cast<char>(groups >> 8);
    return section;
}

// The sort and the lookup table both take their slot from here, so they cannot disagree.
int Slot(const std::string& name) {
    return archive::layout::LookupSlot(name);
}

// The game's tables run in lookup order.
std::vector<Spec> InLookupOrder(std::vector<Spec> specs) {
    // Entries of one slot must lie next to each other, because the lookup table describes them by
    // a first index and a count. The stable sort keeps their given order within the slot.
    std::stable_sort(specs.begin(), specs.end(),
                     [](const Spec& a, const Spec& b) { return Slot(a.name) < Slot(b.name); });
    return specs;
}

// Expects the specs in lookup order. It fixes every offset first and then writes the file front to
// back without seeking, so the sizes computed here must match the bytes written below.
SyntheticArchive WriteSpecs(const Path& path, const std::vector<Spec>& specs, std::uint64_t seed) {
    const std::size_t count = specs.size();
    std::vector<std::uint16_t> group;
    const std::string paths = PathsSection(specs, group);

    SyntheticArchive archive;
    archive.seed = seed;
    archive.entries.resize(count);
    // The first data block follows the header, table, lookup table and paths section. With two
    // entries and no folders that is 16 + 54 + 3600 + 2 = 3672.
    std::int64_t cursor = LgpWriter::kHeaderSize + LgpWriter::kEntrySize * std::int64_t(count) +
                          kLookupTableSize + std::int64_t(paths.size());
    for (std::size_t i = 0; i < count; ++i) {
        auto& e = archive.entries[i];
        e.name = specs[i].name;
        e.folder = specs[i].folder;
        e.length = static_cast<std::int32_t>(specs[i].size);
        e.offset = static_cast<std::int32_t>(cursor);
        cursor += 24 + std::int64_t(specs[i].size);
        // Tested after the block is added, so this covers the entry's length and its end as well
        // as the next offset. No file has been opened yet, so a request that is too large leaves
        // nothing behind.
        if (cursor > INT32_MAX) {
            throw std::length_error("synthetic archive too large for 32-bit offsets");
        }
    }
    archive.fileSize = cursor + 14;

    std::ofstream out;
    auto buffer = std::make_unique<char[]>(1 << 20);
    // The buffer is set before open because libstdc++ ignores one given to a file that is already
    // open.
    out.rdbuf()->pubsetbuf(buffer.get(), 1 << 20);
    out.open(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        throw std::runtime_error("cannot create " + path.string());
    }
    // Filled with zeros, so the bytes not set below, such as the rest of a short name, are zero.
    std::string head(16 + 27 * count + kLookupTableSize, '\0');
    std::memcpy(head.data() + 2, "SQUARESOFT", 10);
    PutInt32(head.data() + 12, static_cast<std::int32_t>(count));
    char* lookup = head.data() + 16 + 27 * count;
    for (std::size_t i = 0; i < count; ++i) {
        char* at = head.data() + 16 + 27 * i;
        // The name has 20 bytes before the offset; a longer one would run into the fields that
        // follow.
        std::memcpy(at, archive.entries[i].name.data(), archive.entries[i].name.size());
        PutInt32(at + 20, archive.entries[i].offset);
        at[24] = 0x0E;
        at[25] = static_cast<char>(group[i] & 0xFF);
        at[26] = static_cast<char>(group[i] >> 8);
        // The lookup slot: the 1-based index of its first entry and their count.
        const int slot = Slot(archive.entries[i].name);
        // An entry with a negative slot stays in the table but gets no lookup record. The index
        // limit keeps i + 1 within 16 bits.
        if (slot >= 0 && i < 0xFFFF) {
            char* entry = lookup + 4 * slot;
            // Stored indexes start at 1, so zero means that the slot is still unused. Entries come
            // in ascending order, so the first one seen is the lowest.
            if (entry[0] == 0 && entry[1] == 0) {
                entry[0] = static_cast<char>((i + 1) & 0xFF);
                entry[1] = static_cast<char>((i + 1) >> 8);
            }
            // The casts to unsigned char stop a byte of 0x80 or more from being read as negative.
            // Entries 4 and 5 in one slot leave the first index 5 and the count 2.
            const auto n = static_cast<std::uint16_t>(
                (static_cast<unsigned char>(entry[2]) | static_cast<unsigned char>(entry[3]) << 8) +
                1);
            entry[2] = static_cast<char>(n & 0xFF);
            entry[3] = static_cast<char>(n >> 8);
        }
    }
    out.write(head.data(), static_cast<std::streamsize>(head.size()));
    out.write(paths.data(), static_cast<std::streamsize>(paths.size()));

    std::string block;
    for (std::size_t i = 0; i < count; ++i) {
        const auto& e = archive.entries[i];
        // Each block repeats the name in 20 bytes and the length in 4 before the data, which makes
        // up the 24 bytes counted in the offsets.
        block.assign(24 + std::size_t(e.length), '\0');
        std::memcpy(block.data(), e.name.data(), e.name.size());
        PutInt32(block.data() + 20, e.length);
        FillData(seed, i, block.data() + 24, std::size_t(e.length));
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    // The length leaves out the terminating zero of the array.
    out.write(kClosing, 14);
    // Closing flushes the buffer, and a stream keeps its failure state, so the one check below
    // also catches earlier failed writes.
    out.close();
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
    return archive;
}

SyntheticArchive Write(const Path& path, std::vector<std::uint32_t> sizes, std::uint64_t seed) {
    const std::size_t count = sizes.size();
    SplitMix rng{seed};
    std::vector<std::uint64_t> codes(count);
    for (std::size_t i = 0; i < count; ++i) {
        codes[i] = i;
    }
    // A Fisher-Yates shuffle, so that names do not follow the order of the sizes. The entries are
    // sorted afterwards, so sizes[i] need not belong to entry i of the archive.
    for (std::size_t i = count; i > 1; --i) {
        std::swap(codes[i - 1], codes[rng.Below(i)]);
    }
    std::vector<Spec> specs(count);
    for (std::size_t i = 0; i < count; ++i) {
        specs[i] = {NameFor(codes[i], rng), "", sizes[i]};
    }
    return WriteSpecs(path, InLookupOrder(std::move(specs)), seed);
}

} // namespace

// The index is the position in the finished table, after sorting; one out of range throws
// std::out_of_range.
std::string SyntheticArchive::Data(std::size_t index) const {
    std::string data(std::size_t(entries.at(index).length), '\0');
    FillData(seed, index, data.data(), data.size());
    return data;
}

// Shares totalBytes among the entries by random weight; the sizes add up to exactly totalBytes.
SyntheticArchive WriteSyntheticArchive(const Path& path, std::size_t count,
                                       std::uint64_t totalBytes, std::uint64_t seed) {
    if (count == 0) {
        if (totalBytes != 0) {
            throw std::invalid_argument("bytes without entries");
        }
        return Write(path, {}, seed);
    }
    // Mostly small entries with a few large ones, as in the game's archives.
    SplitMix rng{seed ^ 0x5A5A5A5A5A5A5A5AULL};
    std::vector<std::uint64_t> weights(count);
    unsigned __int128 sum = 0;
    for (auto& w : weights) {
        // Weights run from 1 to 1000, and about one in fifty is made 20 times larger. None is 0,
        // so the sum is a valid divisor.
        w = 1 + rng.Below(1000);
        if (rng.Below(50) == 0) {
            w *= 20;
        }
        sum += w;
    }
    std::vector<std::uint32_t> sizes(count);
    std::uint64_t given = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // The product can exceed 64 bits, hence the 128-bit type. The division rounds down: 10
        // bytes over three equal weights give 3, 3 and 3.
        auto share = static_cast<std::uint64_t>((unsigned __int128)totalBytes * weights[i] / sum);
        if (share > INT32_MAX) {
            throw std::length_error("synthetic entry too large");
        }
        sizes[i] = static_cast<std::uint32_t>(share);
        given += share;
    }
    // Hands out what rounding lost, one byte per entry from the front, so 3, 3, 3 becomes 4, 3, 3.
    // Each share lost less than one byte, so one pass is enough.
    for (std::size_t i = 0; given < totalBytes; i = (i + 1) % count, ++given) {
        ++sizes[i];
    }
    return Write(path, std::move(sizes), seed);
}

SyntheticArchive WriteUniformSyntheticArchive(const Path& path, std::size_t count,
                                              std::uint32_t entrySize, std::uint64_t seed) {
    return Write(path, std::vector<std::uint32_t>(count, entrySize), seed);
}

} // namespace tesserine::testkit

namespace tesserine::testkit {

// Builds an archive with repeated names: four entries share one name in four folders, each pair
// shares a name in two folders, and the rest have unique names and no folder.
SyntheticArchive WriteMagicLikeArchive(const Path& path, std::size_t count, std::size_t pairs,
                                       std::uint64_t seed) {
    static const char* const kFolders[] = {"aero", "tornado", "bio",   "summon/ifrit", "fire",
                                           "ice",  "bolt",    "quake", "summon/shiva", "cure"};
    const std::string base = "ff7/data/battle/magic/";
    if (count < 4 + 2 * pairs) {
        throw std::invalid_argument("magic-like archive: too few entries for its pairs");
    }
    SplitMix rng{seed};
    std::vector<Spec> specs;
    // Sizes run from 0 to 2047, so an entry can be empty.
    auto size = [&rng] { return static_cast<std::uint32_t>(rng.Below(2048)); };
    for (int i = 0; i < 4; ++i) {
        specs.push_back({"wind_1.p", base + kFolders[i], size()});
    }
    for (std::size_t i = 0; i < pairs; ++i) {
        const std::string name = NameFor(i, rng);
        const std::size_t f = rng.Below(std::size(kFolders));
        specs.push_back({name, base + kFolders[f], size()});
        // The step from the first folder is 1 to 9 of 10, so the second always differs. With f = 7
        // and a draw of 4, (7 + 1 + 4) % 10 picks folder 2.
        specs.push_back(
            {name,
             base + kFolders[(f + 1 + rng.Below(std::size(kFolders) - 1)) % std::size(kFolders)],
             size()});
    }
    // Codes go on after those of the pairs, so no name here repeats a paired one.
    for (std::size_t i = pairs; specs.size() < count; ++i) {
        specs.push_back({NameFor(i, rng), "", size()});
    }
    return WriteSpecs(path, InLookupOrder(std::move(specs)), seed);
}

} // namespace tesserine::testkit
