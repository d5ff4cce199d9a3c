// The folder tree of a listing: nested folders, entries at the root, folders that are one
// on disk, and which rows a folder holds.
#include "archive/FolderTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tesserine::archive {
namespace {

LGPEntry Row(std::uint32_t index, std::string folder, std::string name = "x.p") {
    LGPEntry row;
    row.TableIndex = index;
    row.Folder = std::move(folder);
    row.Name = std::move(name);
    return row;
}

// "name@depth" per node, in the tree's order.
std::vector<std::string> Shape(const FolderTree& tree) {
    std::vector<std::string> shape;
    for (const FolderNode& node : tree.Nodes()) {
        shape.push_back(node.name + "@" + std::to_string(node.depth));
    }
    return shape;
}

TEST(FolderTree, SplitsFolderTextsIntoNestedFoldersInNameOrder) {
    const std::vector<LGPEntry> rows = {Row(0, "summon/ifrit"),
                                        Row(1, ""),
                                        Row(2, "aero"),
                                        Row(3, "summon"),
                                        Row(4, "summon/bahamut/zero"),
                                        Row(5, "Summon/IFRIT"),
                                        Row(6, "aero//x"),
                                        Row(7, "aero."),
                                        Row(8, "caf\xE9"),
                                        Row(9, "CAF\xC9")};
    const FolderTree tree(rows);
    EXPECT_TRUE(tree.HasFolders());
    // Letter case, trailing dots and empty parts aside, as Windows finds folders.
    EXPECT_EQ(Shape(tree), (std::vector<std::string>{"@0", "aero@1", "x@2", "caf\xE9@1", "summon@1",
                                                     "bahamut@2", "zero@3", "ifrit@2"}));
    const std::size_t summon = tree.Find("summon");
    const std::size_t ifrit = tree.Find("SUMMON/ifrit");
    ASSERT_NE(summon, FolderTree::kNone);
    ASSERT_NE(ifrit, FolderTree::kNone);
    EXPECT_EQ(tree.Nodes()[ifrit].parent, summon);
    EXPECT_EQ(tree.Find(""), FolderTree::kRoot);
    EXPECT_EQ(tree.Find("ifrit"), FolderTree::kNone);

    auto held = [&](std::size_t node) {
        std::vector<std::uint32_t> indexes;
        for (const LGPEntry& row : rows) {
            if (tree.Holds(node, row)) {
                indexes.push_back(row.TableIndex);
            }
        }
        return indexes;
    };
    EXPECT_EQ(held(FolderTree::kRoot).size(), rows.size());
    EXPECT_EQ(held(summon), (std::vector<std::uint32_t>{0, 3, 4, 5}));
    EXPECT_EQ(held(ifrit), (std::vector<std::uint32_t>{0, 5}));
    EXPECT_EQ(held(tree.Find("aero")), (std::vector<std::uint32_t>{2, 6, 7}));
    EXPECT_EQ(held(tree.Find("caf\xC9")), (std::vector<std::uint32_t>{8, 9}));
    // A row the tree was not made from is placed by its folder text.
    EXPECT_TRUE(tree.Holds(ifrit, Row(99, "summon/ifrit")));
    EXPECT_FALSE(tree.Holds(ifrit, Row(99, "summon")));
    EXPECT_FALSE(tree.Holds(tree.Nodes().size(), rows[0]));
}

TEST(FolderTree, AnArchiveWithoutFoldersHasTheRootAlone) {
    const FolderTree tree({Row(0, ""), Row(1, "/"), Row(2, "")});
    EXPECT_FALSE(tree.HasFolders());
    EXPECT_EQ(tree.Nodes().size(), 1u);
    EXPECT_TRUE(tree.Holds(FolderTree::kRoot, Row(1, "/")));
    EXPECT_FALSE(FolderTree().HasFolders());
}

} // namespace
} // namespace tesserine::archive
