// The folders of an archive's paths section as a tree: whole folder texts split at "/",
// the archive itself the root, entries without a folder at the root. Folders whose texts
// differ in letter case only (as Windows compares names) are one folder, as they are one
// folder on disk once extracted.
#pragma once

#include "archive/LGPEntry.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tesserine::archive {

struct FolderNode {
    std::string name;       // its part of the folder text (1252); empty for the root
    std::size_t parent = 0; // the root is its own parent
    std::size_t end = 1;    // the folders below it are the nodes after it, up to `end`
    std::size_t depth = 0;  // 0 for the root
};

class FolderTree {
public:
    static constexpr std::size_t kRoot = 0;
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    // A root alone.
    FolderTree();
    explicit FolderTree(const std::vector<LGPEntry>& rows);

    // In depth-first order, each folder's children by name as Windows orders them.
    const std::vector<FolderNode>& Nodes() const { return nodes_; }
    bool HasFolders() const { return nodes_.size() > 1; }
    // The node of a folder text (empty parts aside), kRoot for the empty text, kNone for a
    // folder that no row has.
    std::size_t Find(std::string_view folder) const;
    // The row stands in `node` or in a folder below it.
    bool Holds(std::size_t node, const LGPEntry& row) const;

private:
    std::size_t NodeOf(const LGPEntry& row) const;

    std::vector<FolderNode> nodes_;
    std::unordered_map<std::string, std::size_t> byFolded_; // folded parts joined by "/"
    std::vector<std::uint32_t> rowNodes_;                   // by table index
};

} // namespace tesserine::archive
