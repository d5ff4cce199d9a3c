#include "archive/FolderTree.h"

#include "archive/Names.h"

#include <algorithm>
#include <map>

namespace tesserine::archive {
namespace {

// The key under which Windows finds one folder of a path: letters folded, trailing dots
// and spaces dropped (a part of dots and spaces alone keeps them, so "." stays apart).
void AppendKey(std::string& key, std::string_view part) {
    std::string trimmed = WindowsTrimmed(part);
    if (trimmed.empty()) {
        trimmed = part;
    }
    for (char c : trimmed) {
        key += static_cast<char>(kWindowsUpperBytes[static_cast<unsigned char>(c)]);
    }
}

// Each part between "/", empty ones left out ("a//b" is "a/b").
template <typename Visit> void ForEachPart(std::string_view folder, Visit&& visit) {
    while (!folder.empty()) {
        const std::size_t slash = folder.find('/');
        const std::string_view part = folder.substr(0, slash);
        if (!part.empty()) {
            visit(part);
        }
        if (slash == std::string_view::npos) {
            break;
        }
        folder.remove_prefix(slash + 1);
    }
}

struct Building {
    std::string name;
    std::map<std::string, std::size_t> children; // by key
};

} // namespace

FolderTree::FolderTree() : nodes_(1) {
    byFolded_.emplace(std::string(), kRoot);
}

FolderTree::FolderTree(const std::vector<LGPEntry>& rows) {
    // The folders as met, each whole folder text split once however many rows share it.
    std::vector<Building> build(1);
    std::unordered_map<std::string, std::size_t> byText;
    std::vector<std::size_t> rowBuild(rows.size());
    std::string key;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        auto [known, added] = byText.try_emplace(rows[r].Folder, 0);
        if (added) {
            std::size_t at = 0;
            ForEachPart(rows[r].Folder, [&](std::string_view part) {
                key.clear();
                AppendKey(key, part);
                auto [child, isNew] = build[at].children.try_emplace(key, build.size());
                const std::size_t next = child->second;
                if (isNew) {
                    build.push_back({std::string(part), {}});
                }
                at = next;
            });
            known->second = at;
        }
        rowBuild[r] = known->second;
    }

    // Depth first, children in key order; a stack, not recursion, however deep the texts.
    std::vector<std::size_t> placed(build.size());
    std::vector<std::string> keys;
    nodes_.reserve(build.size());
    keys.reserve(build.size());
    struct Pending {
        std::size_t building, parent, depth;
        std::string key;
    };
    std::vector<Pending> stack{{0, kRoot, 0, std::string()}};
    while (!stack.empty()) {
        Pending p = std::move(stack.back());
        stack.pop_back();
        const std::size_t index = nodes_.size();
        placed[p.building] = index;
        nodes_.push_back(
            {build[p.building].name, index == 0 ? kRoot : p.parent, index + 1, p.depth});
        const auto& children = build[p.building].children;
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            std::string childKey = p.key.empty() ? it->first : p.key + "/" + it->first;
            stack.push_back({it->second, index, p.depth + 1, std::move(childKey)});
        }
        keys.push_back(std::move(p.key));
    }
    // Each folder ends where its last descendant does.
    for (std::size_t n = nodes_.size(); n-- > 1;) {
        FolderNode& parent = nodes_[nodes_[n].parent];
        parent.end = std::max(parent.end, nodes_[n].end);
    }
    for (std::size_t n = 0; n < nodes_.size(); ++n) {
        byFolded_.emplace(std::move(keys[n]), n);
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::uint32_t index = rows[r].TableIndex;
        if (index >= rowNodes_.size()) {
            rowNodes_.resize(std::size_t(index) + 1, kRoot);
        }
        rowNodes_[index] = static_cast<std::uint32_t>(placed[rowBuild[r]]);
    }
}

std::size_t FolderTree::Find(std::string_view folder) const {
    std::string key;
    ForEachPart(folder, [&](std::string_view part) {
        if (!key.empty()) {
            key += '/';
        }
        AppendKey(key, part);
    });
    const auto found = byFolded_.find(key);
    return found == byFolded_.end() ? kNone : found->second;
}

std::size_t FolderTree::NodeOf(const LGPEntry& row) const {
    return row.TableIndex < rowNodes_.size() ? rowNodes_[row.TableIndex] : Find(row.Folder);
}

bool FolderTree::Holds(std::size_t node, const LGPEntry& row) const {
    if (node == kRoot) {
        return true;
    }
    if (node >= nodes_.size()) {
        return false;
    }
    const std::size_t at = NodeOf(row);
    return at != kNone && at >= node && at < nodes_[node].end;
}

} // namespace tesserine::archive
