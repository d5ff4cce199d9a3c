#include "archive/Comparison.h"

#include "GameArchive.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

using namespace tesserine::archive;
using namespace tesserine::testkit;

namespace {

TEST(CompareListings, GivesEveryRowBothPlacesAndItsChangeText) {
    TempFolder dir;
    BuildGameArchive({{"same.p", "", "same"},
                      {"data.p", "", "12345"},
                      {"size.p", "", "333"},
                      {"gone.p", "", "bye"},
                      {"Case.p", "", "c"},
                      {"wind.p", "aero", "a"}})
        .writer.Save(dir / "old.lgp");
    BuildGameArchive({{"new.p", "", "hi"},
                      {"wind.p", "bio", "b"},
                      {"case.p", "", "c"},
                      {"size.p", "", "3333"},
                      {"data.p", "", "12346"},
                      {"same.p", "", "same"}})
        .writer.Save(dir / "new.lgp");
    const Comparison c = CompareListings(dir / "old.lgp", dir / "new.lgp");
    ASSERT_EQ(c.status, Status::Ok);
    const ListResult oldListed = ListArchive(dir / "old.lgp");
    const ListResult newListed = ListArchive(dir / "new.lgp");
    struct Row {
        const char* shown;
        const char* change;
    };
    const Row expected[] = {
        {"aero/wind.p", "removed"},
        {"bio/wind.p", "added"},
        {"case.p", "changed: letter case"},
        {"data.p", "changed: data"},
        {"gone.p", "removed"},
        {"new.p", "added"},
        {"same.p", "same"},
        {"size.p", "changed: size"},
    };
    ASSERT_EQ(c.rows.size(), std::size(expected));
    for (std::size_t k = 0; k < c.rows.size(); ++k) {
        const ComparedRow& row = c.rows[k];
        EXPECT_EQ(ShownName(row.Shown()), expected[k].shown) << k;
        EXPECT_EQ(ChangeText(row.diff), expected[k].change) << k;
        // Each side's row is its own archive's entry as its listing gives it.
        auto expectListed = [k](const LGPEntry& got, const ListResult& listed, std::int64_t index) {
            ASSERT_LT(index, static_cast<std::int64_t>(listed.entries.size())) << k;
            const LGPEntry& want = listed.entries[static_cast<std::size_t>(index)];
            EXPECT_EQ(got.Name, want.Name) << k;
            EXPECT_EQ(got.Folder, want.Folder) << k;
            EXPECT_EQ(got.Size, want.Size) << k;
            EXPECT_EQ(got.StartPosition, want.StartPosition) << k;
            EXPECT_EQ(got.EndPosition, want.EndPosition) << k;
            EXPECT_EQ(got.TableIndex, want.TableIndex) << k;
            EXPECT_TRUE(got.LengthKnown) << k;
        };
        if (row.diff.oldIndex >= 0) {
            expectListed(row.oldRow, oldListed, row.diff.oldIndex);
        }
        if (row.diff.newIndex >= 0) {
            expectListed(row.newRow, newListed, row.diff.newIndex);
        }
    }
    EXPECT_EQ(ComparisonCountsText(c.added, c.removed, c.changed, c.unchanged),
              "2 added, 2 removed, 3 changed, 1 same");

    // What an export writes: the added and changed rows of the new archive's listing.
    ListResult listed = ListSorted(dir / "new.lgp");
    std::vector<EntryDiff> diffs;
    for (const auto& row : c.rows) {
        diffs.push_back(row.diff);
    }
    std::vector<std::size_t> positions;
    ASSERT_TRUE(ChangedPositions(diffs, listed.entries, positions));
    std::vector<std::string> names;
    for (std::size_t p : positions) {
        names.push_back(ShownName(listed.entries[p]));
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{"bio/wind.p", "case.p", "data.p", "new.p", "size.p"}));

    // A listing that no longer holds a changed entry is refused.
    listed.entries.erase(listed.entries.begin() + static_cast<std::ptrdiff_t>(positions[2]));
    EXPECT_FALSE(ChangedPositions(diffs, listed.entries, positions));
}

TEST(CompareListings, SaysWhichArchiveFailed) {
    TempFolder dir;
    BuildGameArchive({{"a.p", "", "a"}}).writer.Save(dir / "old.lgp");
    const Comparison c = CompareListings(dir / "old.lgp", dir / "missing.lgp");
    EXPECT_EQ(c.status, Status::OpenFailed);
    EXPECT_TRUE(c.newFailed);
    EXPECT_TRUE(c.rows.empty());
}

} // namespace
