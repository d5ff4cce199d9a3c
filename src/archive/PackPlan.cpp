// Planning a packed archive: the walk of the folder, the Names, the table order and the
// bytes in front of the data blocks.
//
// The paths section holds one group per name that more than one file in a subfolder shares
// (names compared as Windows compares them, as the game looks names up without case): the
// group's records are those files, each with its folder and its 0-based table index, in table
// order; groups are numbered from 1 in the table order of their first record, and every
// entry of a group carries that number at +25. A file directly in the folder, or one whose
// name no other file shares, has no record and 0 at +25, as in the game's own archives.
#include "archive/PackPlan.h"

#include "archive/Layout.h"
#include "archive/Names.h"
#include "archive/PackNames.h"
#include "archive/Paths.h"
#include "archive/Verify.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <system_error>
#include <unordered_map>

namespace tesserine::archive::packplan {
namespace {

namespace fs = std::filesystem;
using namespace packnames;

constexpr std::size_t kMaxEntries = 65535;
constexpr std::int64_t kMaxOffset = std::numeric_limits<std::int32_t>::max();

PackResult Fail(PackStatus status, std::string subject, std::string other = {}) {
    PackResult r;
    r.status = status;
    r.subject = std::move(subject);
    r.other = std::move(other);
    return r;
}

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Compares as std::string compares: byte by byte, unsigned.
int CompareAsciiLower(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t k = 0; k < n; ++k) {
        const auto x = static_cast<unsigned char>(AsciiLower(a[k]));
        const auto y = static_cast<unsigned char>(AsciiLower(b[k]));
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// Folded keys side by side in one buffer, sorted with the index of their item: equal keys
// form runs, in item order within a run. No allocation per key.
class FoldedKeys {
public:
    void Add(std::size_t item, std::string_view folder, std::string_view name) {
        const auto at = static_cast<std::uint32_t>(text_.size());
        if (!folder.empty()) {
            AppendWindowsNameBytes(text_, folder);
            text_ += '/';
        }
        AppendWindowsNameBytes(text_, name);
        keys_.push_back(
            {at, static_cast<std::uint32_t>(text_.size()) - at, static_cast<std::uint32_t>(item)});
    }
    void Sort() {
        std::sort(keys_.begin(), keys_.end(), [this](const Key& a, const Key& b) {
            const int c = Text(a).compare(Text(b));
            return c != 0 ? c < 0 : a.item < b.item;
        });
    }
    // Calls run(first, last) for each run of equal keys, [first, last) positions in Item().
    template <typename Run> void ForEachRun(Run run) const {
        for (std::size_t from = 0; from < keys_.size();) {
            std::size_t to = from + 1;
            while (to < keys_.size() && Text(keys_[to]) == Text(keys_[from])) {
                ++to;
            }
            run(from, to);
            from = to;
        }
    }
    std::size_t Item(std::size_t position) const { return keys_[position].item; }
    void Clear() {
        text_.clear();
        keys_.clear();
    }

private:
    struct Key {
        std::uint32_t at, size, item;
    };
    std::string_view Text(const Key& k) const {
        return std::string_view(text_).substr(k.at, k.size);
    }
    std::string text_;
    std::vector<Key> keys_;
};

// Puts `items` in the order of `order` (the index of the item for each place), in place:
// a fresh vector of items would cost a fault per page.
void Permute(std::vector<Item>& items, std::vector<std::uint32_t>& order) {
    for (std::size_t k = 0; k < order.size(); ++k) {
        if (order[k] == k) {
            continue;
        }
        Item held = std::move(items[k]);
        std::size_t at = k;
        while (order[at] != k) {
            const std::size_t from = order[at];
            items[at] = std::move(items[from]);
            order[at] = static_cast<std::uint32_t>(at);
            at = from;
        }
        items[at] = std::move(held);
        order[at] = static_cast<std::uint32_t>(at);
    }
}

std::vector<std::uint32_t> Identity(std::size_t n) {
    std::vector<std::uint32_t> order(n);
    for (std::size_t i = 0; i < n; ++i) {
        order[i] = static_cast<std::uint32_t>(i);
    }
    return order;
}

void Put16(std::string& out, std::size_t at, std::uint32_t v) {
    out[at] = static_cast<char>(v & 0xFF);
    out[at + 1] = static_cast<char>(v >> 8 & 0xFF);
}

void Put32(std::string& out, std::size_t at, std::uint32_t v) {
    Put16(out, at, v & 0xFFFF);
    Put16(out, at + 2, v >> 16);
}

// The file's name and its folder as 1252 texts; false when a part has no 1252 form.
bool SplitRelative(const fs::path& relative, std::string& folder, std::string& name) {
    folder.clear();
#ifdef _WIN32
    std::string part;
    for (auto it = relative.begin(); it != relative.end(); ++it) {
        if (!Cp1252FromPathPart(*it, part)) {
            return false;
        }
        if (std::next(it) == relative.end()) {
            name = part;
        } else {
            if (!folder.empty()) {
                folder += '/';
            }
            folder += part;
        }
    }
    return true;
#else
    // Parts of one folder each, "/" between them: the text is taken whole.
    const std::string& text = relative.native();
    const std::size_t slash = text.rfind('/');
    if (slash != std::string::npos &&
        !Cp1252FromUtf8(std::string_view(text).substr(0, slash), folder)) {
        return false;
    }
    return Cp1252FromUtf8(std::string_view(text).substr(slash + 1), name);
#endif
}

} // namespace

namespace {

// The table order of a slot's run as a three-way comparison: < 0, 0 or > 0.
int SlotOrderCompare(const SlotKey& a, const SlotKey& b) {
    if (a.slot != b.slot) {
        return a.slot < b.slot ? -1 : 1;
    }
    if (const int c = CompareAsciiLower(a.name, b.name); c != 0) {
        return c;
    }
    if (const int c = a.name.compare(b.name); c != 0) {
        return c;
    }
    return a.folder.compare(b.folder);
}

int SlotOrderCompare(const Item& a, const Item& b) {
    return SlotOrderCompare(SlotKey{a.slot, a.name, a.folder}, SlotKey{b.slot, b.name, b.folder});
}

} // namespace

bool SlotOrderLess(const Item& a, const Item& b) {
    return SlotOrderCompare(a, b) < 0;
}

bool SlotOrderLess(const SlotKey& a, const SlotKey& b) {
    return SlotOrderCompare(a, b) < 0;
}

PackResult Walk(InputFolder& input, const fs::path& folder, std::vector<Item>& items,
                bool sources) {
    std::error_code ec;
    const fs::file_status status = fs::status(folder, ec);
    if (status.type() == fs::file_type::not_found) {
        return Fail(PackStatus::FolderMissing, {});
    }
    if (!fs::is_directory(status) || !input.IsOpen()) {
        return Fail(PackStatus::FolderUnreadable, {});
    }
    std::vector<InputFolder::File> files;
    fs::path failed;
    switch (input.Walk(files, kMaxEntries, failed)) {
    case InputFolder::WalkStatus::Ok:
        break;
    case InputFolder::WalkStatus::Unreadable:
        return Fail(PackStatus::FolderUnreadable, {});
    case InputFolder::WalkStatus::LinkToFolder:
    case InputFolder::WalkStatus::NotAFile:
        return Fail(PackStatus::NotAFile, Utf8Of(failed));
    case InputFolder::WalkStatus::TooMany:
        return Fail(PackStatus::TooManyEntries, {});
    }
    items.reserve(items.size() + files.size());
    for (auto& file : files) {
        Item& item = items.emplace_back();
        if (sources) {
            item.source = folder / file.relative;
        }
#ifdef _WIN32
        item.relative = Utf8Of(file.relative);
#else
        item.relative = file.relative.native(); // taken as UTF-8, as its parts are
#endif
        item.size = file.size;
        if (!SplitRelative(file.relative, item.folder, item.name)) {
            return Fail(PackStatus::NotInCodePage, item.relative);
        }
        item.file = std::move(file);
    }
    return {};
}

PackResult Collect(InputFolder& input, const fs::path& folder, bool allowCaseTwins, Plan& plan) {
    auto& items = plan.items;
    if (auto walked = Walk(input, folder, items, false); walked.status != PackStatus::Ok) {
        return walked;
    }
    // The walk's order is the file system's; messages name the same file on every system.
    std::vector<std::uint32_t> order = Identity(items.size());
    std::sort(order.begin(), order.end(), [&items](std::uint32_t a, std::uint32_t b) {
        return items[a].relative < items[b].relative;
    });
    Permute(items, order);

    FoldedKeys keys;
    for (std::size_t i = 0; i < items.size(); ++i) {
        auto& item = items[i];
        if (auto s = CheckEntryName(item.name); s != PackStatus::Ok) {
            return Fail(s, item.relative);
        }
        item.slot = layout::LookupSlot(item.name);
        keys.Add(i, {}, item.name);
    }
    keys.Sort();
    // A name no other file shares goes without its folder; the first file in order whose
    // kept folder cannot be packed, or whose Name another file before it has as Windows
    // takes it, fails the pack.
    std::size_t failedAt = items.size();
    PackResult failure;
    auto failAt = [&](std::size_t i, PackResult why) {
        if (i < failedAt) {
            failedAt = i;
            failure = std::move(why);
        }
    };
    FoldedKeys names;
    std::unordered_map<std::string, PackStatus> folderChecks;
    keys.ForEachRun([&](std::size_t from, std::size_t to) {
        if (to - from == 1) {
            items[keys.Item(from)].folder.clear();
            return;
        }
        names.Clear();
        for (std::size_t k = from; k < to; ++k) {
            const std::size_t i = keys.Item(k);
            const std::string& at = items[i].folder;
            if (!at.empty()) {
                // Many files share a folder: each folder text is checked once.
                auto [known, added] = folderChecks.try_emplace(at, PackStatus::Ok);
                if (added) {
                    known->second = CheckFolder(at);
                }
                if (known->second != PackStatus::Ok) {
                    failAt(i, Fail(known->second, items[i].relative));
                }
            }
            names.Add(i, items[i].folder, items[i].name);
        }
        if (allowCaseTwins) {
            return;
        }
        names.Sort();
        names.ForEachRun([&](std::size_t first, std::size_t last) {
            if (last - first > 1) {
                const std::size_t i = names.Item(first + 1);
                // The folder's failure at the same file comes first, as it is met first.
                if (i < failedAt) {
                    failAt(i, Fail(PackStatus::CaseTwins, items[i].relative,
                                   items[names.Item(first)].relative));
                }
            }
        });
    });
    return failedAt < items.size() ? failure : PackResult{};
}

PackResult Order(const PackOptions& options, Plan& plan) {
    auto& items = plan.items;
    std::vector<std::uint32_t> sorted = Identity(items.size());
    std::sort(sorted.begin(), sorted.end(), [&items](std::uint32_t a, std::uint32_t b) {
        const int c = SlotOrderCompare(items[a], items[b]);
        return c != 0 ? c < 0 : a < b;
    });
    Permute(items, sorted);
    if (!options.useOrder) {
        return {};
    }
    std::unordered_map<std::string, std::size_t> byName;
    for (std::size_t i = 0; i < items.size(); ++i) {
        byName.emplace(items[i].Name(), i);
    }
    // The listed entries in their order; a slot's run may not be left and entered again.
    std::vector<std::size_t> listed;
    std::vector<bool> taken(items.size(), false);
    std::vector<std::size_t> lastOfSlot(layout::kLookupSlots, items.size());
    std::string name;
    std::vector<std::string> leftOut;
    for (const auto& line : options.order) {
        auto at = Cp1252FromUtf8(line, name) ? byName.find(name) : byName.end();
        if (at == byName.end()) {
            leftOut.push_back(line);
            continue;
        }
        const std::size_t i = at->second;
        if (taken[i]) {
            return Fail(PackStatus::OrderTwice, line);
        }
        const int slot = items[i].slot;
        std::size_t& last = lastOfSlot[static_cast<std::size_t>(slot)];
        if (last != items.size() && listed.back() != last) {
            return Fail(PackStatus::OrderSplitsSlot, items[i].relative, items[last].relative);
        }
        taken[i] = true;
        last = i;
        listed.push_back(i);
    }
    // Each slot met in the list keeps its place, its unlisted entries at the end of its run;
    // slots the list never names follow in slot order.
    std::vector<Item> ordered;
    ordered.reserve(items.size());
    auto addUnlisted = [&](int slot) {
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (!taken[i] && items[i].slot == slot) {
                taken[i] = true;
                ordered.push_back(std::move(items[i]));
            }
        }
    };
    for (std::size_t k = 0; k < listed.size(); ++k) {
        ordered.push_back(std::move(items[listed[k]]));
        if (k + 1 == listed.size() || items[listed[k + 1]].slot != ordered.back().slot) {
            addUnlisted(ordered.back().slot);
        }
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!taken[i]) {
            addUnlisted(items[i].slot);
        }
    }
    items = std::move(ordered);
    PackResult result;
    result.leftOut = std::move(leftOut);
    return result;
}

namespace {

std::string SubjectOf(const Item& item) {
    return item.relative;
}

std::string SubjectOf(const ViewItem& item) {
    return Utf8FromCp1252(ShownName(item.folder, item.name));
}

template <typename P> PackResult LayPlan(P& plan) {
    auto& items = plan.items;
    // One group per name, folded as Windows takes it, that files with folders share; groups
    // are numbered in the table order of their first file.
    FoldedKeys keys;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!items[i].folder.empty()) {
            keys.Add(i, {}, items[i].name);
        }
    }
    keys.Sort();
    std::vector<std::vector<std::size_t>> groups;
    keys.ForEachRun([&](std::size_t from, std::size_t to) {
        auto& g = groups.emplace_back();
        for (std::size_t k = from; k < to; ++k) {
            g.push_back(keys.Item(k));
        }
    });
    std::sort(groups.begin(), groups.end(),
              [](const auto& a, const auto& b) { return a.front() < b.front(); });
    for (std::size_t g = 0; g < groups.size(); ++g) {
        for (std::size_t i : groups[g]) {
            items[i].group = static_cast<std::uint16_t>(g + 1);
        }
    }
    std::int64_t pathsSize = 2;
    for (const auto& g : groups) {
        pathsSize += 2 + layout::kPathRecordSize * std::int64_t(g.size());
    }
    const std::int64_t tableAt = layout::kHeaderSize;
    const std::int64_t lookupAt = tableAt + layout::kEntrySize * std::int64_t(items.size());
    const std::int64_t pathsAt = lookupAt + layout::kLookupTableSize;
    std::int64_t cursor = pathsAt + pathsSize;
    plan.total = 0;
    for (auto& item : items) {
        item.offset = cursor;
        cursor += layout::kBlockHeaderSize + item.size;
        plan.total += item.size;
        if (item.size > kMaxOffset ||
            cursor + std::int64_t(layout::kTerminator.size()) > kMaxOffset) {
            return Fail(PackStatus::TooLarge, SubjectOf(item));
        }
    }
    plan.archiveSize = cursor + std::int64_t(layout::kTerminator.size());

    std::string& head = plan.head;
    head.assign(static_cast<std::size_t>(pathsAt + pathsSize), '\0');
    head.replace(0, layout::kCreator.size(), layout::kCreator);
    Put32(head, 12, static_cast<std::uint32_t>(items.size()));
    std::vector<std::uint32_t> first(layout::kLookupSlots, 0), count(layout::kLookupSlots, 0);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto& item = items[i];
        const auto at = static_cast<std::size_t>(tableAt + layout::kEntrySize * std::int64_t(i));
        head.replace(at, item.name.size(), item.name);
        Put32(head, at + layout::kNameSize, static_cast<std::uint32_t>(item.offset));
        head[at + layout::kEntryFlagOffset] = static_cast<char>(layout::kEntryFlag);
        Put16(head, at + layout::kEntryGroupOffset, item.group);
        if (item.slot < 0) {
            continue;
        }
        const auto slot = static_cast<std::size_t>(item.slot);
        if (count[slot]++ == 0) {
            first[slot] = static_cast<std::uint32_t>(i + 1);
        }
    }
    for (std::size_t s = 0; s < first.size(); ++s) {
        const auto at =
            static_cast<std::size_t>(lookupAt + layout::kLookupSlotSize * std::int64_t(s));
        Put16(head, at, first[s]);
        Put16(head, at + 2, count[s]);
    }
    auto at = static_cast<std::size_t>(pathsAt);
    Put16(head, at, static_cast<std::uint32_t>(groups.size()));
    at += 2;
    for (const auto& g : groups) {
        Put16(head, at, static_cast<std::uint32_t>(g.size()));
        at += 2;
        for (std::size_t i : g) {
            head.replace(at, items[i].folder.size(), items[i].folder);
            Put16(head, at + layout::kFolderSize, static_cast<std::uint32_t>(i));
            at += static_cast<std::size_t>(layout::kPathRecordSize);
        }
    }
    return {};
}

template <typename P>
bool CheckWrittenPlan(const fs::path& written, const P& plan, const EarlyBlockHeaders* early) {
    const ArchiveReader archive(written);
    if (!archive.IsOpen() || archive.Length() != plan.archiveSize) {
        return false;
    }
    // Everything in front of the data in one read, byte for byte the planned bytes.
    std::string head(plan.head.size(), '\0');
    if (archive.ReadAt(0, head.data(), head.size()) != head.size() || head != plan.head) {
        return false;
    }
    std::array<char, layout::kTerminator.size()> closing{};
    const std::int64_t mark = plan.archiveSize - std::int64_t(closing.size());
    if (archive.ReadAt(mark, closing.data(), closing.size()) != closing.size() ||
        !std::equal(closing.begin(), closing.end(), layout::kTerminator.begin())) {
        return false;
    }
    // The archive check's pass over the block headers gives their lengths. Its checks of the
    // names find warnings only, and the plan's own rules for names are stricter.
    std::vector<std::int64_t> lengths;
    const auto verified = VerifyArchive(archive, &lengths, false, early);
    if (verified.status != Status::Ok || verified.errors != 0 ||
        lengths.size() != plan.items.size()) {
        return false;
    }
    // As a listing reads those bytes: each entry's name, place and folder.
    const auto* bytes = reinterpret_cast<const unsigned char*>(head.data());
    std::vector<std::uint16_t> groupOf(plan.items.size());
    std::int64_t dataStart = plan.archiveSize;
    for (std::size_t i = 0; i < plan.items.size(); ++i) {
        const auto& item = plan.items[i];
        const unsigned char* entry = bytes + layout::kHeaderSize + layout::kEntrySize * i;
        if (lengths[i] != item.size || EntryNameView(entry) != item.name ||
            Int32At(entry + layout::kEntryStartOffset) != item.offset) {
            return false;
        }
        groupOf[i] = UInt16At(entry + layout::kEntryGroupOffset);
        dataStart = std::min(dataStart, item.offset);
    }
    const std::int64_t pathsAt = layout::kHeaderSize +
                                 layout::kEntrySize * std::int64_t(plan.items.size()) +
                                 layout::kLookupTableSize;
    const PathsSection paths = ReadPathsSection(archive, pathsAt, dataStart);
    const std::vector<std::uint32_t> folderOf = FolderRecords(paths, groupOf);
    for (std::size_t i = 0; i < plan.items.size(); ++i) {
        const std::uint32_t record = folderOf.empty() ? kNoRecord : folderOf[i];
        const std::string_view folder = record == kNoRecord
                                            ? std::string_view()
                                            : std::string_view(paths.records[record].folder);
        if (folder != plan.items[i].folder) {
            return false;
        }
    }
    return true;
}

} // namespace

PackResult Lay(Plan& plan) {
    return LayPlan(plan);
}

PackResult Lay(ViewPlan& plan) {
    return LayPlan(plan);
}

bool CheckWritten(const fs::path& written, const Plan& plan, const EarlyBlockHeaders* early) {
    return CheckWrittenPlan(written, plan, early);
}

bool CheckWritten(const fs::path& written, const ViewPlan& plan, const EarlyBlockHeaders* early) {
    return CheckWrittenPlan(written, plan, early);
}

} // namespace tesserine::archive::packplan
