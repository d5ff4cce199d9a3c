// Listing: the table-of-contents pass, then one length per entry.
#include "archive/Archive.h"

#include <algorithm>
#include <cstring>

namespace tesserine::archive {
namespace {

constexpr std::int64_t kHeaderSize = 16;
constexpr std::int64_t kEntrySize = 27;
// Name, data offset and the 1-byte field: what the pass reads of each entry.
constexpr std::int64_t kEntryRead = 25;
constexpr std::size_t kNameSize = 20;

// Up to the first NUL, trailing spaces removed.
std::string EntryName(const unsigned char* field) {
    const void* nul = std::memchr(field, 0, kNameSize);
    std::size_t n = nul ? static_cast<const unsigned char*>(nul) - field : kNameSize;
    while (n > 0 && field[n - 1] == ' ') {
        --n;
    }
    return std::string(reinterpret_cast<const char*>(field), n);
}

unsigned char Folded(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

bool NameLess(const LGPEntry& a, const LGPEntry& b) {
    return std::lexicographical_compare(
        a.Name.begin(), a.Name.end(), b.Name.begin(), b.Name.end(), [](char x, char y) {
            return Folded(static_cast<unsigned char>(x)) < Folded(static_cast<unsigned char>(y));
        });
}

// The first eight folded bytes of a name as one big-endian word: comparing words compares
// those prefixes, since names hold no NUL and a shorter name is padded with NULs. Most
// names differ within them, so the full comparison is left for rows whose words tie.
struct SortKey {
    std::uint64_t prefix;
    std::uint32_t index;
    bool operator<(const SortKey& o) const {
        return prefix != o.prefix ? prefix < o.prefix : index < o.index;
    }
};

std::uint64_t PrefixWord(const std::string& name) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        v = v << 8 | (i < name.size() ? Folded(static_cast<unsigned char>(name[i])) : 0);
    }
    return v;
}

} // namespace

ListResult ListArchive(const Path& path) {
    ListResult result;
    ArchiveReader archive(path);
    if (!archive.IsOpen()) {
        result.status = Status::OpenFailed;
        return result;
    }
    archive.Map();
    std::vector<unsigned char> scratch;
    const unsigned char* header = archive.Bytes(0, kHeaderSize, scratch);
    if (header == nullptr) {
        result.status = Status::ReadFailed;
        return result;
    }
    const std::int32_t count = Int32At(header + 12);
    if (count <= 0) {
        return result; // an empty archive
    }

    // The pass needs 16 + 27 x N - 2 bytes; only the entries the file holds are taken, so
    // a count the file cannot hold costs no more than the file itself.
    const std::int64_t length = archive.Length();
    std::int64_t whole = length < kHeaderSize + kEntryRead
                             ? 0
                             : (length - kHeaderSize - kEntryRead) / kEntrySize + 1;
    const std::int64_t readable = std::min<std::int64_t>(count, whole);
    if (readable > 0) {
        const std::size_t tableSize =
            static_cast<std::size_t>(kEntrySize * (readable - 1) + kEntryRead);
        const unsigned char* table = archive.Bytes(kHeaderSize, tableSize, scratch);
        if (table == nullptr) {
            result.status = Status::ReadFailed;
            return result;
        }
        result.entries.reserve(static_cast<std::size_t>(readable));
        for (std::int64_t k = 0; k < readable; ++k) {
            const unsigned char* entry = table + kEntrySize * k;
            LGPEntry row;
            row.Name = EntryName(entry);
            row.StartPosition = Int32At(entry + kNameSize);
            row.TableIndex = static_cast<std::uint32_t>(k);
            result.entries.push_back(std::move(row));
        }
    }
    if (readable < count) {
        result.status = Status::ReadFailed;
        return result;
    }

    // Every length read maps in the pages around it; letting them go now and then keeps a
    // listing of a big archive from holding much of it in memory.
    constexpr std::size_t kReleaseEvery = 256;
    std::int64_t touchedFrom = INT64_MAX, touchedTo = 0;
    std::vector<unsigned char> lengthScratch;
    for (std::size_t k = 0; k < result.entries.size(); ++k) {
        auto& row = result.entries[k];
        const std::int64_t at = std::int64_t(row.StartPosition) + 20;
        const unsigned char* field =
            row.StartPosition < 0 ? nullptr : archive.Bytes(at, 4, lengthScratch);
        if (field == nullptr) {
            result.status = Status::ReadFailed;
            return result;
        }
        row.Size = Int32At(field);
        row.EndPosition = std::int64_t(row.StartPosition) + row.Size;
        row.LengthKnown = true;
        touchedFrom = std::min(touchedFrom, at);
        touchedTo = std::max(touchedTo, at + 4);
        if ((k + 1) % kReleaseEvery == 0) {
            archive.ReleaseMapped(touchedFrom, touchedTo);
            touchedFrom = INT64_MAX;
            touchedTo = 0;
        }
    }
    return result;
}

void SortRowsByName(std::vector<LGPEntry>& rows) {
    if (rows.size() > UINT32_MAX) {
        std::stable_sort(rows.begin(), rows.end(), NameLess);
        return;
    }
    // Sort small keys, finish ties on the whole name, then move each row once.
    std::vector<SortKey> keys(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        keys[i] = {PrefixWord(rows[i].Name), static_cast<std::uint32_t>(i)};
    }
    std::sort(keys.begin(), keys.end());
    for (std::size_t from = 0; from < keys.size();) {
        std::size_t to = from + 1;
        while (to < keys.size() && keys[to].prefix == keys[from].prefix) {
            ++to;
        }
        if (to - from > 1) {
            // Already in table order, so a stable sort keeps equal names in it.
            std::stable_sort(keys.begin() + from, keys.begin() + to,
                             [&rows](const SortKey& a, const SortKey& b) {
                                 return NameLess(rows[a.index], rows[b.index]);
                             });
        }
        from = to;
    }
    std::vector<LGPEntry> sorted;
    sorted.reserve(rows.size());
    for (const auto& key : keys) {
        sorted.push_back(std::move(rows[key.index]));
    }
    rows = std::move(sorted);
}

} // namespace tesserine::archive
