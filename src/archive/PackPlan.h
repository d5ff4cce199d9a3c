// The plan of a packed archive: which files, their Names, the table order and every byte in
// front of the data blocks, all settled before anything is written.
#pragma once

#include "archive/Pack.h"
#include "archive/Verify.h"
#include "platform/InputFolder.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tesserine::archive::packplan {

struct Item {
    std::filesystem::path source; // the file on disk; empty in a pack, which reads by `file`
    InputFolder::File file;       // where the walk found it
    std::string relative;         // its path in the folder, UTF-8, for messages
    std::string name;             // code page 1252
    std::string folder;           // 1252, "/" between parts; empty when stored without one
    std::int64_t size = 0;
    int slot = 0;
    std::uint16_t group = 0; // 0, or the 1-based group of the paths section
    std::int64_t offset = 0; // D

    std::string Name() const { return folder.empty() ? name : folder + "/" + name; }
};

// An entry as an edit lays it out: views of the Names the edit holds, and nothing of a walk,
// so that the plan of a big archive costs little memory.
struct ViewItem {
    std::string_view name;   // code page 1252
    std::string_view folder; // 1252, "/" between parts; empty when stored without one
    std::int64_t size = 0;
    int slot = 0;
    std::uint16_t group = 0;
    std::int64_t offset = 0;
};

template <typename ItemType> struct BasicPlan {
    std::vector<ItemType> items; // table order once ordered
    std::string head;            // header, table, lookup table and paths section
    std::int64_t total = 0;      // bytes of the files
    std::int64_t archiveSize = 0;
};
using Plan = BasicPlan<Item>;
using ViewPlan = BasicPlan<ViewItem>;

// Every file under `input`, the folder at `folder`, with its name, folder and size (and its
// path on disk with `sources`); fails on the first one that cannot be packed (no file, no
// 1252 form, unreadable).
PackResult Walk(InputFolder& input, const std::filesystem::path& folder, std::vector<Item>& items,
                bool sources = true);
// Walks `input`, the folder at `folder`, and settles the Names. Fails on the first file that
// cannot be packed.
PackResult Collect(InputFolder& input, const std::filesystem::path& folder, bool allowCaseTwins,
                   Plan& plan);
// Puts the items in table order: by slot, lower-cased name and name, or as `order` says.
PackResult Order(const PackOptions& options, Plan& plan);
// Offsets, groups and the bytes in front of the data; refuses what 16-bit indices or 32-bit
// offsets cannot hold. An item without a slot (-1, kept from an archive) is left out of the
// lookup table.
PackResult Lay(Plan& plan);
PackResult Lay(ViewPlan& plan);

// The table order of a slot's run: lower-cased name, name, folder.
bool SlotOrderLess(const Item& a, const Item& b);
struct SlotKey {
    int slot = 0;
    std::string_view name, folder; // 1252
};
bool SlotOrderLess(const SlotKey& a, const SlotKey& b);

// The check of a written archive before it takes the target's name: the archive check finds
// no error, and read back as a listing reads it, it holds the planned entries with their
// folders, places and lengths. `early`: block headers already read back from it.
bool CheckWritten(const std::filesystem::path& written, const Plan& plan,
                  const EarlyBlockHeaders* early = nullptr);
bool CheckWritten(const std::filesystem::path& written, const ViewPlan& plan,
                  const EarlyBlockHeaders* early = nullptr);

} // namespace tesserine::archive::packplan
