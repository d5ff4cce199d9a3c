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
#include "archive/Verify.h"

#include <algorithm>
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

std::string AsciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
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
}

} // namespace

bool SlotOrderLess(const Item& a, const Item& b) {
    if (a.slot != b.slot) {
        return a.slot < b.slot;
    }
    const std::string la = AsciiLower(a.name), lb = AsciiLower(b.name);
    if (la != lb) {
        return la < lb;
    }
    if (a.name != b.name) {
        return a.name < b.name;
    }
    return a.folder < b.folder;
}

PackResult Walk(InputFolder& input, const fs::path& folder, std::vector<Item>& items) {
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
    for (auto& file : files) {
        Item item;
        item.source = folder / file.relative;
        item.relative = Utf8Of(file.relative);
        item.size = file.size;
        if (!SplitRelative(file.relative, item.folder, item.name)) {
            return Fail(PackStatus::NotInCodePage, item.relative);
        }
        item.file = std::move(file);
        items.push_back(std::move(item));
    }
    return {};
}

PackResult Collect(InputFolder& input, const fs::path& folder, bool allowCaseTwins, Plan& plan) {
    auto& items = plan.items;
    if (auto walked = Walk(input, folder, items); walked.status != PackStatus::Ok) {
        return walked;
    }
    // The walk's order is the file system's; messages name the same file on every system.
    std::sort(items.begin(), items.end(),
              [](const Item& a, const Item& b) { return a.relative < b.relative; });

    std::unordered_map<std::u32string, std::size_t> sharing;
    for (auto& item : items) {
        if (auto s = CheckEntryName(item.name); s != PackStatus::Ok) {
            return Fail(s, item.relative);
        }
        item.slot = layout::LookupSlot(item.name);
        ++sharing[WindowsNameKey(item.name)];
    }
    std::unordered_map<std::u32string, std::size_t> byName;
    for (std::size_t i = 0; i < items.size(); ++i) {
        auto& item = items[i];
        if (sharing[WindowsNameKey(item.name)] == 1) {
            item.folder.clear();
        } else if (auto s = item.folder.empty() ? PackStatus::Ok : CheckFolder(item.folder);
                   s != PackStatus::Ok) {
            return Fail(s, item.relative);
        }
        auto [at, added] = byName.emplace(WindowsNameKey(item.Name()), i);
        if (!added && !allowCaseTwins) {
            return Fail(PackStatus::CaseTwins, item.relative, items[at->second].relative);
        }
    }
    return {};
}

PackResult Order(const PackOptions& options, Plan& plan) {
    auto& items = plan.items;
    std::stable_sort(items.begin(), items.end(), SlotOrderLess);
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

PackResult Lay(Plan& plan) {
    auto& items = plan.items;
    std::vector<std::vector<std::size_t>> groups;
    std::unordered_map<std::u32string, std::size_t> groupOf;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].folder.empty()) {
            continue;
        }
        auto [at, added] = groupOf.emplace(WindowsNameKey(items[i].name), groups.size());
        if (added) {
            groups.emplace_back();
        }
        groups[at->second].push_back(i);
        items[i].group = static_cast<std::uint16_t>(at->second + 1);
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
            return Fail(PackStatus::TooLarge, item.relative);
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

bool CheckWritten(const fs::path& written, const Plan& plan) {
    const auto verified = VerifyArchive(written);
    if (verified.status != Status::Ok || verified.errors != 0) {
        return false;
    }
    const auto listed = ListArchive(written);
    if (listed.status != Status::Ok || listed.entries.size() != plan.items.size()) {
        return false;
    }
    for (std::size_t i = 0; i < plan.items.size(); ++i) {
        const auto& row = listed.entries[i];
        const auto& item = plan.items[i];
        if (row.Name != item.name || row.Folder != item.folder || row.Size != item.size ||
            row.StartPosition != item.offset) {
            return false;
        }
    }
    return true;
}

} // namespace tesserine::archive::packplan
