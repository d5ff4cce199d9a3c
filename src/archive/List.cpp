// Listing: the table of contents, the folders of the paths section, one length per entry.
#include "archive/Archive.h"
#include "archive/Layout.h"

#include <algorithm>
#include <cstring>

namespace tesserine::archive {
namespace {

using namespace layout;

// Name, data offset and the 1-byte field: what the pass needs of each entry.
constexpr std::int64_t kEntryRead = kEntryGroupOffset;

// Lengths are read in the order of their offsets, several fields to a read where they lie
// close together, as they do when blocks follow one another.
constexpr std::int64_t kWindow = 64 * 1024;
constexpr std::int64_t kGap = 4 * 1024;

struct Field {
    std::int64_t at;
    std::uint32_t row;
};

// Reads every length; returns the table index of the first row whose length could not be
// read, or rows.size().
std::size_t ReadLengths(const ArchiveReader& archive, std::vector<LGPEntry>& rows) {
    std::size_t firstFailed = rows.size();
    std::vector<Field> fields;
    fields.reserve(rows.size());
    for (std::size_t k = 0; k < rows.size(); ++k) {
        if (rows[k].StartPosition < 0) {
            firstFailed = std::min(firstFailed, k);
        } else {
            fields.push_back({std::int64_t(rows[k].StartPosition) + 20, std::uint32_t(k)});
        }
    }
    auto byOffset = [](const Field& a, const Field& b) { return a.at < b.at; };
    if (!std::is_sorted(fields.begin(), fields.end(), byOffset)) {
        std::stable_sort(fields.begin(), fields.end(), byOffset);
    }
    std::vector<unsigned char> window(static_cast<std::size_t>(kWindow));
    std::int64_t from = 0, got = 0; // the window holds [from, from + got)
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const Field& f = fields[i];
        if (f.at < from || f.at + 4 > from + got) {
            std::size_t last = i;
            while (last + 1 < fields.size() && fields[last + 1].at + 4 - f.at <= kWindow &&
                   fields[last + 1].at - fields[last].at <= kGap) {
                ++last;
            }
            from = f.at;
            got = static_cast<std::int64_t>(archive.ReadAt(
                from, window.data(), static_cast<std::size_t>(fields[last].at + 4 - from)));
        }
        if (f.at + 4 > from + got) {
            firstFailed = std::min<std::size_t>(firstFailed, f.row);
            continue;
        }
        LGPEntry& row = rows[f.row];
        row.Size = Int32At(window.data() + (f.at - from));
        row.EndPosition = std::int64_t(row.StartPosition) + row.Size;
        row.LengthKnown = true;
    }
    // As in a pass in table order: no row behind the first failure has its length.
    for (std::size_t k = firstFailed; k < rows.size(); ++k) {
        rows[k].Size = 0;
        rows[k].EndPosition = 0;
        rows[k].LengthKnown = false;
    }
    return firstFailed;
}

// The folders of the paths section, which lies behind the lookup table and must end at or
// before the first data block; anything else is no paths section, and a record that does
// not fit its entry is passed over.
void ReadFolders(const ArchiveReader& archive, std::vector<LGPEntry>& rows,
                 const std::vector<std::uint16_t>& groups, std::int64_t tableEnd) {
    std::int64_t end = archive.Length();
    for (const auto& row : rows) {
        if (row.StartPosition >= 0) {
            end = std::min<std::int64_t>(end, row.StartPosition);
        }
    }
    std::int64_t at = tableEnd + kLookupTableSize;
    unsigned char count[2];
    if (at + 2 > end || archive.ReadAt(at, count, 2) != 2) {
        return;
    }
    at += 2;
    struct Record {
        std::uint16_t group, index;
        std::string folder;
    };
    std::vector<Record> records;
    std::vector<unsigned char> bytes;
    const unsigned groupCount = UInt16At(count);
    for (unsigned g = 1; g <= groupCount; ++g) {
        if (at + 2 > end || archive.ReadAt(at, count, 2) != 2) {
            return;
        }
        at += 2;
        const std::int64_t size = std::int64_t(UInt16At(count)) * kPathRecordSize;
        if (at + size > end) {
            return;
        }
        bytes.resize(static_cast<std::size_t>(size));
        if (archive.ReadAt(at, bytes.data(), bytes.size()) != bytes.size()) {
            return;
        }
        at += size;
        for (std::int64_t r = 0; r < size; r += kPathRecordSize) {
            const unsigned char* record = bytes.data() + r;
            records.push_back({static_cast<std::uint16_t>(g), UInt16At(record + kFolderSize),
                               FieldText(record, kFolderSize)});
        }
    }
    for (auto& record : records) {
        if (record.index < rows.size() && groups[record.index] == record.group) {
            rows[record.index].Folder = std::move(record.folder);
        }
    }
}

ListResult Finish(ListResult result, const ArchiveReader& archive) {
    if (result.status != Status::Ok && archive.Changed()) {
        result.status = Status::ArchiveChanged;
    }
    return result;
}

unsigned char Folded(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// The bytes of a row's shown name, "folder/name", without making the text.
struct Shown {
    const std::string& folder;
    const std::string& name;
    explicit Shown(const LGPEntry& row) : folder(row.Folder), name(row.Name) {}
    std::size_t Size() const {
        return folder.empty() ? name.size() : folder.size() + 1 + name.size();
    }
    unsigned char At(std::size_t i) const {
        if (folder.empty()) {
            return static_cast<unsigned char>(name[i]);
        }
        if (i < folder.size()) {
            return static_cast<unsigned char>(folder[i]);
        }
        return i == folder.size() ? '/' : static_cast<unsigned char>(name[i - folder.size() - 1]);
    }
};

bool NameLess(const LGPEntry& a, const LGPEntry& b) {
    const Shown x(a), y(b);
    const std::size_t n = std::min(x.Size(), y.Size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char p = Folded(x.At(i)), q = Folded(y.At(i));
        if (p != q) {
            return p < q;
        }
    }
    return x.Size() < y.Size();
}

// The first eight folded bytes of a shown name as one big-endian word: comparing words
// compares those prefixes, since names hold no NUL and a shorter name is padded with NULs.
// Most names differ within them, so the full comparison is left for rows whose words tie.
struct SortKey {
    std::uint64_t prefix;
    std::uint32_t index;
    bool operator<(const SortKey& o) const {
        return prefix != o.prefix ? prefix < o.prefix : index < o.index;
    }
};

std::uint64_t PrefixWord(const LGPEntry& row) {
    const Shown shown(row);
    const std::size_t size = shown.Size();
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        v = v << 8 | (i < size ? Folded(shown.At(i)) : 0);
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
    unsigned char header[kHeaderSize];
    if (archive.ReadAt(0, header, sizeof header) != sizeof header) {
        result.status = Status::ReadFailed;
        return Finish(std::move(result), archive);
    }
    const std::int32_t count = Int32At(header + 12);
    if (count <= 0) {
        return result; // an empty archive
    }

    // The pass needs 16 + 27 x N - 2 bytes; only the entries the file holds are taken, so
    // a count the file cannot hold costs no more than the file itself.
    const std::int64_t length = archive.Length();
    const std::int64_t whole = length < kHeaderSize + kEntryRead
                                   ? 0
                                   : (length - kHeaderSize - kEntryRead) / kEntrySize + 1;
    const std::int64_t readable = std::min<std::int64_t>(count, whole);
    std::vector<std::uint16_t> groups;
    if (readable > 0) {
        // The last entry's group field may lie beyond the end of the file; it is 0 then.
        const std::size_t tableSize = static_cast<std::size_t>(
            std::min<std::int64_t>(kEntrySize * readable, length - kHeaderSize));
        std::vector<unsigned char> table(tableSize);
        if (archive.ReadAt(kHeaderSize, table.data(), tableSize) != tableSize) {
            result.status = Status::ReadFailed;
            return Finish(std::move(result), archive);
        }
        result.entries.resize(static_cast<std::size_t>(readable));
        groups.resize(static_cast<std::size_t>(readable));
        for (std::int64_t k = 0; k < readable; ++k) {
            const unsigned char* entry = table.data() + kEntrySize * k;
            LGPEntry& row = result.entries[static_cast<std::size_t>(k)];
            row.Name = EntryNameOf(entry);
            row.StartPosition = Int32At(entry + kNameSize);
            row.TableIndex = static_cast<std::uint32_t>(k);
            if (kEntrySize * (k + 1) <= std::int64_t(tableSize)) {
                groups[static_cast<std::size_t>(k)] = UInt16At(entry + kEntryGroupOffset);
            }
        }
    }
    if (readable < count) {
        result.status = Status::ReadFailed;
        return Finish(std::move(result), archive);
    }
    ReadFolders(archive, result.entries, groups, kHeaderSize + kEntrySize * std::int64_t(count));
    if (ReadLengths(archive, result.entries) < result.entries.size()) {
        result.status = Status::ReadFailed;
    } else if (archive.Changed()) {
        result.status = Status::ArchiveChanged;
    }
    return Finish(std::move(result), archive);
}

void SortRowsByName(std::vector<LGPEntry>& rows) {
    if (rows.size() > UINT32_MAX) {
        std::stable_sort(rows.begin(), rows.end(), NameLess);
        return;
    }
    // Sort small keys, finish ties on the whole name, then move each row once.
    std::vector<SortKey> keys(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        keys[i] = {PrefixWord(rows[i]), static_cast<std::uint32_t>(i)};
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
