// The plan that keeps every entry of a run, and what a run reports.
#include "archive/ArchiveSession.h"

#include "LgpWriter.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace tesserine::archive;
using namespace tesserine::testkit;
using tesserine::OutputFolder;
namespace fs = std::filesystem;

namespace {

const std::string kMagic = "ff7/data/battle/magic/";

LGPEntry Row(std::string name, std::uint32_t tableIndex, std::string folder = {}) {
    LGPEntry row;
    row.Name = std::move(name);
    row.Folder = std::move(folder);
    row.TableIndex = tableIndex;
    row.LengthKnown = true;
    return row;
}

// A run that wrote the plan's first `n` rows.
ExtractRunResult FirstWritten(std::size_t n) {
    ExtractRunResult run;
    for (std::size_t j = 0; j < n; ++j) {
        run.writtenRows.push_back(j);
    }
    run.written = n;
    return run;
}

TEST(Plan, SameRunCollisionsAreRenamedByTheFolderRules) {
    struct Case {
        const char* what;
        std::vector<LGPEntry> rows; // in list order
        std::vector<std::string> windows, exact;
    } cases[] = {
        {"case twins", {Row("RTAA", 0), Row("rtaa", 1)}, {"RTAA", "rtaa (2)"}, {"RTAA", "rtaa"}},
        {"twins outside ASCII",
         {Row("caf\xE9.tex", 0), Row("CAF\xC9.TEX", 1), Row("\xFF.p", 2), Row("\x9F.p", 3)},
         {"caf\xE9.tex", "CAF\xC9 (2).TEX", "\xFF.p", "\x9F (2).p"},
         {"caf\xE9.tex", "CAF\xC9.TEX", "\xFF.p", "\x9F.p"}},
        {"trailing dots and spaces",
         {Row("A.TEX.", 0), Row("A.TEX", 1), Row("B. .", 2)},
         {"A.TEX", "A (2).TEX", "B"},
         {"A.TEX.", "A.TEX", "B. ."}},
        {"three of one name, and a taken (2)",
         {Row("x.p", 0), Row("x.p", 1), Row("x.p", 2), Row("x (2).p", 3)},
         {"x.p", "x (3).p", "x (4).p", "x (2).p"},
         {"x.p", "x (3).p", "x (4).p", "x (2).p"}},
        {"the later one in table order is renamed",
         {Row("z", 7), Row("Z", 3), Row(".rc", 9), Row(".rc", 8)},
         {"z (2)", "Z", ".rc (2)", ".rc"},
         {"z", "Z", ".rc (2)", ".rc"}},
        {"folders fold as names do, and a file may not take a folder's name",
         {Row("w.p", 0, "Aero"), Row("w.p", 1, "aero"), Row("aero", 2)},
         {"Aero/w.p", "aero/w (2).p", "aero (2)"},
         {"Aero/w.p", "aero/w.p", "aero (2)"}},
        {"unsafe rows take no name", {Row("..", 0), Row("a", 1, "..")}, {"", ""}, {"", ""}},
        {"names that are or trim to nothing take no name, in a folder too",
         {Row("", 0, "aero"), Row("...", 1, "aero"), Row(". ", 2, "aero"), Row("...", 3)},
         {"", "", "", ""},
         {"", "aero/...", "aero/. ", "..."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PlanExtraction(c.rows, true).outputs, c.windows);
        EXPECT_EQ(PlanExtraction(c.rows, false).outputs, c.exact);
    }
    // Thousands of one name, as a hostile archive may hold, each take the next number.
    std::vector<LGPEntry> many;
    for (std::uint32_t i = 0; i < 5000; ++i) {
        many.push_back(Row(i % 2 ? "x.p" : "X.P", i));
    }
    const auto manyPlan = PlanExtraction(many, true);
    EXPECT_EQ(manyPlan.outputs[1], "x (2).p");
    EXPECT_EQ(manyPlan.outputs[4999], "x (5000).p");
    EXPECT_EQ(std::set<std::string>(manyPlan.outputs.begin(), manyPlan.outputs.end()).size(),
              5000u);

    auto plan = PlanExtraction({Row("RTAA", 0), Row("rtaa", 1), Row("b", 2)}, true);
    EXPECT_EQ(plan.renamed, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(RenamedLines(plan, FirstWritten(3)),
              std::vector<std::string>{"rtaa written as rtaa (2)."});
    EXPECT_TRUE(RenamedLines(plan, FirstWritten(1)).empty());
}

TEST(Plan, RenamedSummaryShowsTwentyLinesThenTheRest) {
    std::vector<std::string> lines;
    for (int i = 0; i < 23; ++i) {
        lines.push_back(std::to_string(i).insert(0, 1, 'l')); // not "l" + ...: GCC 12 -Wrestrict
    }
    const std::string text = RenamedSummary(lines);
    EXPECT_EQ(text.rfind("l0\nl1\n", 0), 0u);
    EXPECT_NE(text.find("\nl19\nand 3 more"), std::string::npos) << text;
    EXPECT_EQ(text.find("l20"), std::string::npos);
    lines.resize(20);
    EXPECT_EQ(RenamedSummary(lines).find("more"), std::string::npos);
}

TEST(Plan, ASecondRunIntoTheSameFolderGivesTheSameFiles) {
    TempFolder dir;
    LgpWriter w = BattleLikeArchive();
    w.Save(dir / "battle.lgp");
    fs::create_directory(dir / "out");
    auto listed = ListArchive(dir / "battle.lgp");
    ASSERT_EQ(listed.status, Status::Ok);
    SortRowsByName(listed.entries);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        auto run = ExtractRun(dir / "battle.lgp", listed.entries, dir / "out");
        ASSERT_EQ(run.status, Status::Ok);
        EXPECT_EQ(run.written, 3u);
        const bool windows = UsesWindowsRules(OutputFolder(dir / "out"));
        const std::set<std::string> expected =
            windows ? std::set<std::string>{"rtaa", "RTAA (2)", "rtaa (3)"}
                    : std::set<std::string>{"rtaa", "RTAA", "rtaa (2)"};
        EXPECT_EQ(FilesIn(dir / "out"), expected);
        EXPECT_EQ(ReadBytes(dir / "out" / "rtaa"), "first");
        EXPECT_EQ(ReadBytes(dir / "out" / (windows ? "RTAA (2)" : "RTAA")), "second");
        EXPECT_EQ(ReadBytes(dir / "out" / (windows ? "rtaa (3)" : "rtaa (2)")), "third");
    }
}

TEST(Run, AFailedRunSaysHowManyFilesItWroteAndWhere) {
    TempFolder dir;
    MagicLikeArchive(kMagicGroups).Save(dir / "a.lgp");
    fs::create_directory(dir / "out");
    ArchiveSession session;
    ASSERT_EQ(session.Open(dir / "a.lgp"), Status::Ok);
    std::vector<LGPEntry> rows = session.Rows();
    rows[2].EndPosition = 1 << 30; // ff7/.../summon/ifrit/wind_1.p is now corrupt
    auto run = ExtractRun(dir / "a.lgp", rows, dir / "out");
    EXPECT_EQ(run.status, Status::Corrupt);
    EXPECT_EQ(run.written, 2u);
    EXPECT_EQ(run.writtenBytes, 12 + 10);
    EXPECT_EQ(run.failedName, kMagic + "summon/ifrit/wind_1.p");
    EXPECT_EQ(RunClosingText(run, 1.5), "2 of 6 files (22 bytes) extracted in 1.5s - failed at " +
                                            kMagic + "summon/ifrit/wind_1.p");
    run.status = Status::Ok;
    EXPECT_EQ(RunClosingText(run, 2),
              "6 files (" + AddCommas(double(run.total)) + " bytes) extracted in 2s");
    EXPECT_EQ(StatusLine(Status::Corrupt, "A.TEX"), "A.TEX is corrupt");
    EXPECT_EQ(MessageFor(Status::Corrupt).box, MessageBox::CorruptEntry);
    EXPECT_EQ(MessageFor(Status::ArchiveChanged).box, MessageBox::GenericError);

    // A row whose length the listing never read holds no bytes to write.
    rows = session.Rows();
    rows[0].LengthKnown = false;
    fs::remove_all(dir / "out");
    fs::create_directory(dir / "out");
    run = ExtractRun(dir / "a.lgp", rows, dir / "out");
    EXPECT_EQ(run.status, Status::ReadFailed);
    EXPECT_EQ(run.written, 0u);
    EXPECT_TRUE(fs::is_empty(dir / "out"));
    EXPECT_EQ(ViewEntry(dir / "a.lgp", rows[0], dir / "out", nullptr), Status::ReadFailed);
    EXPECT_TRUE(fs::is_empty(dir / "out"));

    // Asked to stop, the run ends before the next entry.
    int asked = 0;
    ExtractCallbacks stop;
    stop.cancelled = [&asked] { return ++asked == 3; };
    run = ExtractRun(dir / "a.lgp", session.Rows(), dir / "out", stop);
    EXPECT_EQ(run.status, Status::Cancelled);
    EXPECT_EQ(run.written, 2u);
    // A stop is the user's choice, not a failure.
    EXPECT_TRUE(RunClosingText(run, 1).starts_with("2 of ")) << RunClosingText(run, 1);
    EXPECT_TRUE(RunClosingText(run, 1).ends_with(" extracted in 1s - stopped"));
    EXPECT_EQ(MessageFor(Status::Cancelled).box, MessageBox::None);
}

} // namespace

TEST(Plan, KeepsTheRowsItWasMadeOfWhileTheSessionChanges) {
    TempFolder dir;
    MagicLikeArchive(kMagicGroups).Save(dir / "a.lgp");
    BattleLikeArchive().Save(dir / "b.lgp");
    fs::create_directory(dir / "out");
    ArchiveSession session;
    ASSERT_EQ(session.Open(dir / "a.lgp"), Status::Ok);
    const std::vector<LGPEntry> before = session.Rows();
    const OutputFolder folder(dir / "out");
    const ExtractPlan all = session.Plan({0, 1, 2, 3, 4, 5}, folder);
    const ExtractPlan some = session.Plan({4, 1, 9}, folder); // 9: no such row
    ASSERT_EQ(all.rows.size(), before.size());
    ASSERT_EQ(some.rows.size(), 2u);

    // A sort of the window's list, then another archive: the plans still name the rows
    // they were made of, and the session shows its own.
    session.Reorder([](std::vector<LGPEntry>& rows) { std::reverse(rows.begin(), rows.end()); });
    EXPECT_EQ(ShownName(session.Rows()[0]), ShownName(before.back()));
    ASSERT_EQ(session.Open(dir / "b.lgp"), Status::Ok);
    for (std::size_t j = 0; j < before.size(); ++j) {
        EXPECT_EQ(ShownName(all.rows[j]), ShownName(before[j]));
        EXPECT_EQ(all.outputs[j], ShownName(before[j]));
    }
    EXPECT_EQ(ShownName(some.rows[0]), ShownName(before[4]));
    EXPECT_EQ(some.outputs[1], ShownName(before[1]));
}
