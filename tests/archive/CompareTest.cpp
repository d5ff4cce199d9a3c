#include "archive/Compare.h"

#include "GameArchive.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

using namespace tesserine::archive;
using namespace tesserine::testkit;

namespace {

struct Expected {
    Change change;
    std::string oldName, newName;
    std::int32_t oldSize, newSize;
    bool caseChanged, contentChanged, unreadable;
};

void ExpectDiff(const CompareResult& r, const std::vector<Expected>& expected) {
    ASSERT_EQ(r.status, Status::Ok);
    ASSERT_EQ(r.entries.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
        const EntryDiff& d = r.entries[k];
        const Expected& e = expected[k];
        EXPECT_EQ(d.change, e.change) << k;
        EXPECT_EQ(d.oldName, e.oldName) << k;
        EXPECT_EQ(d.newName, e.newName) << k;
        EXPECT_EQ(d.oldSize, e.oldSize) << k;
        EXPECT_EQ(d.newSize, e.newSize) << k;
        EXPECT_EQ(d.caseChanged, e.caseChanged) << k;
        EXPECT_EQ(d.contentChanged, e.contentChanged) << k;
        EXPECT_EQ(d.unreadable, e.unreadable) << k;
    }
}

const std::vector<GameEntry> kOld = {
    {"a.tex", "", "same"},   {"b.tex", "", "12345"},
    {"c.tex", "", "333"},    {"dup.p", "", "first"},
    {"dup.p", "", "second"}, {"rtaa", "", "x"},
    {"gone.p", "", "bye"},   {"big.bin", "", std::string(3 << 20, 'q')}};

TEST(CompareArchives, AnArchiveEqualsItself) {
    TempFolder dir;
    BuildGameArchive(kOld).writer.Save(dir / "a.lgp");
    auto r = CompareArchives(dir / "a.lgp", dir / "a.lgp");
    EXPECT_TRUE(r.Equal());
    EXPECT_EQ(r.unchanged, kOld.size());
    EXPECT_EQ(r.added + r.removed + r.changed, 0u);
}

TEST(CompareArchives, PairsByNameThenByLetterCaseAndComparesBytes) {
    TempFolder dir;
    BuildGameArchive(kOld).writer.Save(dir / "old.lgp");
    std::string big(3 << 20, 'q');
    big[(3 << 20) - 1] = 'r'; // differs in the last chunk only
    // Another order, so that the data lies elsewhere.
    BuildGameArchive({{"new.tex", "", "hi"},
                      {"RTAA", "", "x"},
                      {"big.bin", "", big},
                      {"dup.p", "", "first"},
                      {"dup.p", "", "SECOND"},
                      {"c.tex", "", "3333"},
                      {"b.tex", "", "12346"},
                      {"a.tex", "", "same"}})
        .writer.Save(dir / "new.lgp");
    auto r = CompareArchives(dir / "old.lgp", dir / "new.lgp");
    ExpectDiff(r, {{Change::Unchanged, "a.tex", "a.tex", 4, 4, false, false, false},
                   {Change::Changed, "b.tex", "b.tex", 5, 5, false, true, false},
                   {Change::Changed, "big.bin", "big.bin", 3 << 20, 3 << 20, false, true, false},
                   {Change::Changed, "c.tex", "c.tex", 3, 4, false, false, false},
                   {Change::Unchanged, "dup.p", "dup.p", 5, 5, false, false, false},
                   {Change::Changed, "dup.p", "dup.p", 6, 6, false, true, false},
                   {Change::Removed, "gone.p", "", 3, 0, false, false, false},
                   {Change::Added, "", "new.tex", 0, 2, false, false, false},
                   {Change::Changed, "rtaa", "RTAA", 1, 1, true, false, false}});
    EXPECT_FALSE(r.Equal());
    EXPECT_EQ(r.added, 1u);
    EXPECT_EQ(r.removed, 1u);
    EXPECT_EQ(r.changed, 5u);
    EXPECT_EQ(r.unchanged, 2u);
}

TEST(CompareArchives, PairsEntriesByTheirFolders) {
    TempFolder dir;
    BuildGameArchive({{"wind_1.p", "aero", "a"}, {"wind_1.p", "bio", "b"}})
        .writer.Save(dir / "old.lgp");
    BuildGameArchive({{"wind_1.p", "tornado", "t"}, {"wind_1.p", "bio", "B"}})
        .writer.Save(dir / "new.lgp");
    ExpectDiff(CompareArchives(dir / "old.lgp", dir / "new.lgp"),
               {{Change::Removed, "aero/wind_1.p", "", 1, 0, false, false, false},
                {Change::Changed, "bio/wind_1.p", "bio/wind_1.p", 1, 1, false, true, false},
                {Change::Added, "", "tornado/wind_1.p", 0, 1, false, false, false}});
}

TEST(CompareArchives, ReportsDataItCannotReadAndArchivesItCannotList) {
    TempFolder dir;
    auto a = BuildGameArchive({{"a.tex", "", "abcdef"}});
    a.writer.Save(dir / "old.lgp");
    a.writer.Resize(a.offsets[0] + 24 + 3).Save(dir / "cut.lgp");
    auto r = CompareArchives(dir / "old.lgp", dir / "cut.lgp");
    ExpectDiff(r, {{Change::Changed, "a.tex", "a.tex", 6, 6, false, false, true}});

    r = CompareArchives(dir / "old.lgp", dir / "missing.lgp");
    EXPECT_EQ(r.status, Status::OpenFailed);
    EXPECT_TRUE(r.newFailed);
    EXPECT_FALSE(r.Equal());
}

} // namespace
