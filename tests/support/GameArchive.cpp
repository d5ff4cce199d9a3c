/*
 * Lays out an archive front to back while noting where its parts landed, so that a test can
 * overwrite a chosen field later. A first pass over the entries collects the lookup runs and the
 * folder groups. The lookup table and paths section are written next, and the table entries come
 * last with the data, because they need the group number and the final data offset.
 */
#include "GameArchive.h"

#include "archive/Layout.h"

#include <map>

namespace tesserine::testkit {

namespace layout = tesserine::archive::layout;

GameArchive BuildGameArchive(const std::vector<GameEntry>& entries, bool pathsSection) {
    GameArchive a;
    const auto n = static_cast<int>(entries.size());
    LgpWriter& w = a.writer;
    w.Header(n);
    // One past the last entry is the end of the table: 16 + 27 * 2 = 70 for two entries.
    a.lookupAt = LgpWriter::EntryOffset(n + 1);
    a.pathsAt = a.lookupAt + layout::kLookupTableSize;

    std::vector<int> first(layout::kLookupSlots, 0), count(layout::kLookupSlots, 0);
    std::map<std::string, std::vector<int>> groups; // name -> entries with a folder
    std::vector<std::string> groupOrder;
    for (int i = 0; i < n; ++i) {
        const int slot = layout::LookupSlot(entries[i].name);
        if (slot >= 0) {
            // Positions are 1-based, so 0 can mean an empty slot. Entries falling in slots s, t, s
            // give s a first of 1 and a count of 2, although its second entry is the third in the
            // table.
            first[slot] = first[slot] == 0 ? i + 1 : first[slot];
            ++count[slot];
        }
        if (!entries[i].folder.empty()) {
            auto& members = groups[entries[i].name];
            // The map sorts by name; this list keeps the order of first appearance, which decides
            // the group numbers.
            if (members.empty()) {
                groupOrder.push_back(entries[i].name);
            }
            members.push_back(i);
        }
    }
    w.Resize(a.pathsAt);
    for (int slot = 0; slot < layout::kLookupSlots; ++slot) {
        w.Int16(a.SlotAt(slot), static_cast<std::int16_t>(first[slot]));
        w.Int16(a.SlotAt(slot) + 2, static_cast<std::int16_t>(count[slot]));
    }
    std::vector<int> groupOf(entries.size(), 0);
    std::int64_t at = a.pathsAt;
    if (pathsSection) {
        w.Int16(at, static_cast<std::int16_t>(groupOrder.size()));
        at += 2;
        for (std::size_t g = 0; g < groupOrder.size(); ++g) {
            const auto& members = groups[groupOrder[g]];
            w.Int16(at, static_cast<std::int16_t>(members.size()));
            at += 2;
            for (int i : members) {
                // Group numbers start at 1, as 0 marks an entry without a group, while the
                // record's own index `i` is 0-based.
                groupOf[i] = static_cast<int>(g + 1);
                a.records.push_back(at);
                w.Bytes(at, std::string(layout::kFolderSize, '\0'));
                w.Bytes(at, entries[i].folder);
                w.Int16(at + layout::kFolderSize, static_cast<std::int16_t>(i));
                at += layout::kPathRecordSize;
            }
        }
    }
    for (int i = 0; i < n; ++i) {
        a.offsets.push_back(at);
        w.Entry(i + 1, entries[i].name, static_cast<std::int32_t>(at), layout::kEntryFlag,
                static_cast<std::int16_t>(groupOf[i]));
        w.Block(at, entries[i].name, entries[i].data);
        at += layout::kBlockHeaderSize + std::int64_t(entries[i].data.size());
    }
    w.Bytes(at, layout::kTerminator);
    return a;
}

} // namespace tesserine::testkit
