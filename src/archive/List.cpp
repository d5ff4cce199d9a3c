// Listing: the table of contents, the folders of the paths section, one length per entry.
#include "archive/Archive.h"
#include "archive/Layout.h"
#include "archive/Paths.h"
#include "archive/Sort.h"
#include "archive/TableOfContents.h"
#include "platform/GuardedView.h"

#include <algorithm>
#include <numeric>

namespace tesserine::archive {
namespace {

using namespace layout;

// The table as read, and per entry what the listing learns of it; rows are made from it
// once, in the order they are wanted.
struct Table {
    std::vector<unsigned char> bytes;
    std::size_t count = 0;
    std::vector<std::int32_t> start, size;
    std::vector<std::uint8_t> known;
    std::vector<std::uint16_t> group;
    PathsSection paths;
    std::vector<std::uint32_t> folderOf; // FolderRecords of the paths section

    // The names back to back once the table's bytes are let go (Compact).
    std::string names;
    std::vector<std::uint32_t> nameEnd;

    std::string_view Name(std::size_t k) const {
        if (bytes.empty()) {
            const std::uint32_t from = k == 0 ? 0 : nameEnd[k - 1];
            return std::string_view(names).substr(from, nameEnd[k] - from);
        }
        return EntryNameView(bytes.data() + kEntrySize * k);
    }
    // Keeps the names alone, so that the table's bytes are gone before the rows are made.
    void Compact() {
        std::size_t total = 0;
        for (std::size_t k = 0; k < count; ++k) {
            total += Name(k).size();
        }
        names.reserve(total);
        nameEnd.resize(count);
        for (std::size_t k = 0; k < count; ++k) {
            names += Name(k);
            nameEnd[k] = static_cast<std::uint32_t>(names.size());
        }
        bytes = std::vector<unsigned char>();
        group = std::vector<std::uint16_t>();
    }
    std::string_view Folder(std::size_t k) const {
        return folderOf.empty() || folderOf[k] == kNoRecord
                   ? std::string_view()
                   : std::string_view(paths.records[folderOf[k]].folder);
    }
    void Fill(std::size_t k, LGPEntry& row) const {
        row.Name = Name(k);
        row.Folder = Folder(k);
        row.StartPosition = start[k];
        row.TableIndex = static_cast<std::uint32_t>(k);
        if (known[k]) {
            row.Size = size[k];
            row.EndPosition = std::int64_t(start[k]) + size[k];
            row.LengthKnown = true;
        }
    }
};

// Lengths are read in the order of their offsets, several fields to a read where they lie
// close together, as they do when blocks follow one another. Under Windows a read costs a
// round trip to Wine's server, far more than copying the bytes between the fields.
#ifdef _WIN32
constexpr std::int64_t kWindow = 1024 * 1024;
constexpr std::int64_t kGap = 256 * 1024;
#else
constexpr std::int64_t kWindow = 64 * 1024;
constexpr std::int64_t kGap = 4 * 1024;
#endif

struct Field {
    std::int64_t at;
    std::uint32_t entry;
};

// Positioned reads; returns the first entry whose length could not be read, or the count.
std::size_t ReadLengthsByReads(const ArchiveReader& archive, Table& t) {
    std::size_t firstFailed = t.count;
    std::vector<Field> fields;
    fields.reserve(t.count);
    for (std::size_t k = 0; k < t.count; ++k) {
        if (t.start[k] < 0) {
            firstFailed = std::min(firstFailed, k);
        } else {
            fields.push_back({std::int64_t(t.start[k]) + kBlockLengthOffset, std::uint32_t(k)});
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
            firstFailed = std::min<std::size_t>(firstFailed, f.entry);
            continue;
        }
        t.size[f.entry] = Int32At(window.data() + (f.at - from));
        t.known[f.entry] = 1;
    }
    return firstFailed;
}

// Through a mapping, which touches a page per field instead of copying the data between
// them; a page lost to a file cut short under the mapping fails the read. The pages read
// are let go batch by batch, so that a big archive is not held in memory. False when the
// archive cannot be mapped.
bool ReadLengthsMapped(const ArchiveReader& archive, Table& t, std::size_t& firstFailed) {
    const MappedView view = MappedView::Map(archive.File(), archive.Length());
    if (!view.IsValid() || view.Size() != static_cast<std::size_t>(archive.Length())) {
        return false;
    }
    // The system maps a few pages around each one touched: a batch ends after so many
    // fields or so many bytes of the archive, whichever comes first.
    constexpr std::size_t kBatch = 1024;
    constexpr std::int64_t kSpan = 8 << 20;
    std::vector<std::int64_t> offsets;
    std::vector<std::uint32_t> values(kBatch);
    offsets.reserve(kBatch);
    firstFailed = t.count;
    for (std::size_t k = 0; k < t.count && firstFailed == t.count;) {
        const std::size_t first = k;
        offsets.clear();
        std::int64_t low = 0, high = 0;
        for (; k < t.count && offsets.size() < kBatch && high - low < kSpan; ++k) {
            const std::int64_t at = std::int64_t(t.start[k]) + kBlockLengthOffset;
            if (t.start[k] < 0 || at + 4 > archive.Length()) {
                firstFailed = k;
                break;
            }
            low = offsets.empty() ? at : std::min(low, at);
            high = std::max(high, at + 4);
            offsets.push_back(at);
        }
        const std::size_t got = GatherFields(view, offsets.data(), offsets.size(), values.data());
        for (std::size_t i = 0; i < got; ++i) {
            t.size[first + i] = Int32At(reinterpret_cast<const unsigned char*>(&values[i]));
            t.known[first + i] = 1;
        }
        if (got < offsets.size()) {
            firstFailed = first + got;
        }
        if (high > low) {
            view.ReleaseResident(static_cast<std::size_t>(low),
                                 static_cast<std::size_t>(high - low));
        }
    }
    return true;
}

// Through the mapping, a fault maps the pages around it (64 KiB), at about ten times the
// cost of a positioned read: fields more than a few KiB apart on average cost less read one
// by one; close together, the mapping spares the copies. On
// Windows the mapping's pages stay in the process (Wine drops none of them), so reads
// there keep the memory of a listing small.
bool LengthsSparse(const ArchiveReader& archive, const Table& t) {
#ifdef _WIN32
    (void)archive;
    (void)t;
    return true;
#else
    return t.count > 0 && archive.Length() / std::int64_t(t.count) > 2 * kGap;
#endif
}

// Every length; returns the first entry whose length could not be read, or the count. As
// in a pass in table order, no entry behind it has its length, unless `salvage` asks for
// every length the file holds.
std::size_t ReadLengths(const ArchiveReader& archive, Table& t, bool salvage) {
    std::size_t firstFailed = t.count;
    if (LengthsSparse(archive, t) || !ReadLengthsMapped(archive, t, firstFailed)) {
        firstFailed = ReadLengthsByReads(archive, t);
    }
    if (salvage && firstFailed < t.count) {
        return ReadLengthsByReads(archive, t); // these go on past a length they cannot read
    }
    std::fill(t.known.begin() + static_cast<std::ptrdiff_t>(firstFailed), t.known.end(), 0);
    return firstFailed;
}

// The folders of the paths section, which lies behind the lookup table and must end at or
// before the first data block.
void ReadFolders(const ArchiveReader& archive, Table& t, std::int64_t tableEnd) {
    std::int64_t end = archive.Length();
    for (std::size_t k = 0; k < t.count; ++k) {
        if (t.start[k] >= 0) {
            end = std::min<std::int64_t>(end, t.start[k]);
        }
    }
    t.paths = ReadPathsSection(archive, tableEnd + kLookupTableSize, end);
    t.folderOf = FolderRecords(t.paths, t.group);
}

// What a listing reads beside the table: the lengths, unless it leaves them out, and the
// header and the table's bytes as read, when asked for them.
struct Wanted {
    bool salvage = false;
    bool lengths = true;
    std::string* head = nullptr;
};

// The table pass and everything the listing reads of it.
Status ReadTable(const ArchiveReader& archive, Table& t, const Wanted& wanted,
                 std::size_t& declared) {
    const bool salvage = wanted.salvage;
    TableOfContents toc = ReadTableOfContents(archive);
    if (!toc.headerRead) {
        return Status::ReadFailed;
    }
    if (wanted.head != nullptr) {
        wanted.head->assign(toc.header.begin(), toc.header.end());
        wanted.head->append(toc.bytes.begin(), toc.bytes.end());
    }
    declared = toc.count > 0 ? static_cast<std::size_t>(toc.count) : 0;
    if (!toc.tableRead) {
        return Status::ReadFailed;
    }
    if (toc.count <= 0) {
        return Status::Ok; // an empty archive
    }
    t.count = toc.readable;
    t.start.resize(t.count);
    t.size.assign(t.count, 0);
    t.known.assign(t.count, 0);
    t.group.resize(t.count);
    for (std::size_t k = 0; k < t.count; ++k) {
        t.start[k] = toc.Start(k);
        t.group[k] = toc.Group(k);
    }
    t.bytes = std::move(toc.bytes);
    if (t.count < static_cast<std::size_t>(toc.count)) {
        if (salvage) {
            ReadLengths(archive, t, true); // the paths section lay behind the lost part
        }
        return Status::ReadFailed;
    }
    ReadFolders(archive, t, toc.End());
    if (wanted.lengths && ReadLengths(archive, t, salvage) < t.count) {
        return Status::ReadFailed;
    }
    return Status::Ok;
}

ListResult List(const Path& path, bool sorted, const Wanted& wanted = {}) {
    ListResult result;
    ArchiveReader archive(path);
    if (!archive.IsOpen()) {
        result.status = Status::OpenFailed;
        return result;
    }
    Table t;
    result.status = ReadTable(archive, t, wanted, result.declared);
    if (archive.Changed() && result.status != Status::OpenFailed) {
        result.status = Status::ArchiveChanged;
    }
    std::vector<std::uint32_t> order;
    if (sorted && result.status == Status::Ok) {
        std::vector<ShownParts> parts(t.count);
        for (std::size_t k = 0; k < t.count; ++k) {
            parts[k] = {t.Folder(k), t.Name(k)};
        }
        order = SortedOrder(parts);
    } else {
        order.resize(t.count);
        std::iota(order.begin(), order.end(), 0u);
    }
    t.Compact();
    result.entries.resize(t.count);
    for (std::size_t i = 0; i < t.count; ++i) {
        t.Fill(order[i], result.entries[i]);
    }
    return result;
}

} // namespace

ListResult ListArchive(const Path& path) {
    return List(path, false);
}

ListResult ListSorted(const Path& path) {
    return List(path, true);
}

ListResult ListSalvage(const Path& path) {
    Wanted wanted;
    wanted.salvage = true;
    return List(path, true, wanted);
}

ListResult ListTable(const Path& path, std::string& head) {
    Wanted wanted;
    wanted.lengths = false;
    wanted.head = &head;
    return List(path, false, wanted);
}

} // namespace tesserine::archive
