// Folders of the paths section, the names users see, and the plan that keeps every entry.
#include "archive/ArchiveSession.h"

#include "LgpWriter.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

using namespace tesserine::archive;
using namespace tesserine::testkit;
using tesserine::OutputFolder;
namespace fs = std::filesystem;

namespace {

const std::string kMagic = "ff7/data/battle/magic/";

LgpWriter MagicFixture(const std::vector<std::vector<LgpWriter::PathRecord>>& groups,
                       std::int64_t* dataAt = nullptr) {
    return MagicLikeArchive(groups, dataAt);
}

std::vector<std::string> Shown(const std::vector<LGPEntry>& rows) {
    std::vector<std::string> names;
    for (const auto& row : rows) {
        names.push_back(ShownName(row));
    }
    return names;
}

std::set<std::string> TreeOf(const fs::path& root) {
    std::set<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (!e.is_directory()) {
            auto text = fs::relative(e.path(), root).generic_u8string();
            files.insert(std::string(text.begin(), text.end()));
        }
    }
    return files;
}

TEST(PathsSection, FoldersKeepSameNamedEntriesApart) {
    TempFolder dir;
    MagicFixture(kMagicGroups).Save(dir / "magic.lgp");
    ArchiveSession session;
    ASSERT_EQ(session.Open(dir / "magic.lgp"), Status::Ok);
    EXPECT_EQ(Shown(session.Rows()),
              (std::vector<std::string>{"bio/wind_1.p", kMagic + "aero/wind_1.p",
                                        kMagic + "summon/ifrit/wind_1.p",
                                        kMagic + "tornado/wind_1.p", "fire.p", "x.tex"}));
    EXPECT_EQ(session.Rows()[0].TableIndex, 2u);

    fs::create_directory(dir / "out");
    OutputFolder out(dir / "out");
    std::vector<std::size_t> all{0, 1, 2, 3, 4, 5};
    auto plan = session.Plan(all, out);
    auto run = session.Run(plan, out);
    ASSERT_EQ(run.status, Status::Ok);
    EXPECT_EQ(run.written, 6u);
    EXPECT_EQ(TreeOf(dir / "out"),
              (std::set<std::string>{"bio/wind_1.p", kMagic + "aero/wind_1.p",
                                     kMagic + "summon/ifrit/wind_1.p", kMagic + "tornado/wind_1.p",
                                     "fire.p", "x.tex"}));
    EXPECT_EQ(ReadBytes(dir / "out" / "bio" / "wind_1.p"), Pattern(12, 'c'));
    EXPECT_EQ(ReadBytes(dir / "out" / (kMagic + "tornado") / "wind_1.p"), Pattern(14, 'e'));

    // The view's copy goes under the entry's own file name, without its folder.
    std::vector<fs::path> launched;
    EXPECT_EQ(session.View(1, dir.Path(), [&](const fs::path& p) { launched.push_back(p); }),
              Status::Ok);
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0], dir / "wind_1.p");
    EXPECT_EQ(ReadBytes(launched[0]), Pattern(10, 'a'));
}

TEST(PathsSection, AMissingShortOrInconsistentSectionNeverFailsTheListing) {
    struct Case {
        const char* what;
        std::vector<std::vector<LgpWriter::PathRecord>> groups;
        int cut; // bytes taken off the section's end by moving the data up
        std::set<std::string> withFolder;
    } cases[] = {
        {"whole", kMagicGroups, 0, {"aero", "ifrit", "bio", "tornado"}},
        {"no section: the data begins behind the lookup table", {}, 2, {}},
        {"cut short by the first block", kMagicGroups, 1, {}},
        {"index out of range", {{{"aero", 0}, {"far", 99}}}, 0, {"aero"}},
        {"record of an entry in no group", {{{"aero", 0}, {"fire", 3}}}, 0, {"aero"}},
        {"group number past the count", {}, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        std::int64_t dataAt = 0;
        LgpWriter w = MagicFixture(c.groups, &dataAt);
        if (c.cut > 0) {
            // The section's last bytes and the first block overlap: D moves into it.
            w.Entry(1, "wind_1.p", static_cast<std::int32_t>(dataAt - c.cut), 0x0E, 1);
            w.Block(dataAt - c.cut, "wind_1.p", Pattern(10, 'a'));
        }
        w.Save(dir / "a.lgp");
        auto listed = ListArchive(dir / "a.lgp");
        EXPECT_EQ(listed.status, Status::Ok);
        ASSERT_EQ(listed.entries.size(), 6u);
        std::set<std::string> withFolder;
        for (const auto& row : listed.entries) {
            if (!row.Folder.empty()) {
                withFolder.insert(row.Folder.substr(row.Folder.rfind('/') + 1));
            }
        }
        EXPECT_EQ(withFolder, c.withFolder);
    }
}

TEST(PathsSection, HostileFoldersAreUnsafeNamesAndNothingLeavesTheFolder) {
    const char* folders[] = {"..",      "C:",   "\\\\server\\x", "/etc",      "a/../b",
                             "a//b",    "a/",   "CON",           "x/nul.txt", ". .",
                             "a/..  .", "lpt1", "a\x01",         "d:/x",      "a/b?"};
    for (const char* folder : folders) {
        SCOPED_TRACE(folder);
        EXPECT_FALSE(IsSafeFolder(folder));
        TempFolder dir;
        MagicFixture({{{kMagic + "aero", 0}, {folder, 1}}}).Save(dir / "a.lgp");
        fs::create_directory(dir / "out");
        auto listed = ListArchive(dir / "a.lgp");
        ASSERT_EQ(listed.status, Status::Ok);
        EXPECT_EQ(listed.entries[1].Folder, folder);
        auto run = ExtractRun(dir / "a.lgp", listed.entries, dir / "out");
        EXPECT_EQ(run.status, Status::UnsafeName);
        EXPECT_EQ(run.failedIndex, 1u);
        EXPECT_EQ(run.written, 1u);
        EXPECT_EQ(FilesIn(dir.Path()), (std::set<std::string>{"a.lgp", "out"}));
        EXPECT_EQ(TreeOf(dir / "out"), std::set<std::string>{kMagic + "aero/wind_1.p"});
        // The view takes no folder, so its copy stays where it is asked to go.
        fs::remove_all(dir / "out");
        fs::create_directory(dir / "out");
        EXPECT_EQ(ViewEntry(dir / "a.lgp", listed.entries[1], dir / "out", {}), Status::Ok);
        EXPECT_EQ(TreeOf(dir / "out"), std::set<std::string>{"wind_1.p"});
    }
    for (const char* folder : {"aero", "summon/ifrit", "ff7/data/battle/magic/tornado", ".x",
                               "a..b", "console", "com10", "caf\xE9"}) {
        EXPECT_TRUE(IsSafeFolder(folder)) << folder;
    }
}

TEST(PathsSection, AFolderThatIsALinkIsRefused) {
    TempFolder dir, outside;
    MagicFixture(kMagicGroups).Save(dir / "a.lgp");
    fs::create_directory(dir / "out");
    std::error_code error;
    fs::create_directory_symlink(outside.Path(), dir / "out" / "ff7", error);
    if (error) {
        GTEST_SKIP() << "no symbolic links here: " << error.message();
    }
    ArchiveSession session;
    ASSERT_EQ(session.Open(dir / "a.lgp"), Status::Ok);
    OutputFolder out(dir / "out");
    auto run = session.Run(session.Plan({0, 1}, out), out);
    EXPECT_EQ(run.status, Status::UnsafeName);
    EXPECT_EQ(run.written, 1u); // bio/wind_1.p
    EXPECT_TRUE(fs::is_empty(outside.Path()));
}

LGPEntry Row(std::string name, std::uint32_t tableIndex, std::string folder = {}) {
    LGPEntry row;
    row.Name = std::move(name);
    row.Folder = std::move(folder);
    row.TableIndex = tableIndex;
    row.LengthKnown = true;
    return row;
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
    EXPECT_EQ(RenamedLines(plan, 3), std::vector<std::string>{"rtaa written as rtaa (2)."});
    EXPECT_TRUE(RenamedLines(plan, 1).empty());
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
    MagicFixture(kMagicGroups).Save(dir / "a.lgp");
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

TEST(Names, CodePage1252EverywhereAndBack) {
    EXPECT_EQ(Utf8FromCp1252("caf\xE9 \x80\x9F"), "caf\u00e9 \u20ac\u0178");
    for (int b = 0; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        std::string back;
        ASSERT_TRUE(Cp1252FromUtf8(Utf8FromCp1252(one), back)) << b;
        EXPECT_EQ(back, one) << b;
        ASSERT_TRUE(Cp1252FromWide(WideFromCp1252(one), back)) << b;
        EXPECT_EQ(back, one) << b;
    }
    std::string out;
    EXPECT_FALSE(Cp1252FromUtf8("\u65e5", out));
    EXPECT_FALSE(Cp1252FromUtf8("\xC3", out));
    EXPECT_FALSE(Cp1252FromUtf8("\xE9", out));
}

TEST(Listing, AnArchiveCutShortWhileItIsListedFailsCleanly) {
    TempFolder dir;
    const fs::path archive = dir / "big.lgp";
    WriteSyntheticArchive(archive, 20000, 20000 * 512, 3);
    const std::string whole = ReadBytes(archive);
    for (int round = 0; round < 20; ++round) {
        WriteBytes(archive, whole);
        std::atomic<bool> started{false};
        std::thread cutter([&] {
            while (!started) {
            }
            // Windows refuses to cut a file that is mapped; elsewhere the cut lands.
            std::error_code ignored;
            fs::resize_file(archive, whole.size() / (2 + round % 3), ignored);
        });
        started = true;
        auto listed = ListArchive(archive);
        cutter.join();
        EXPECT_TRUE(listed.status == Status::Ok || listed.status == Status::ArchiveChanged ||
                    listed.status == Status::ReadFailed)
            << StatusText(listed.status);
        if (listed.status != Status::Ok) {
            for (const auto& row : listed.entries) {
                EXPECT_TRUE(row.LengthKnown || (row.Size == 0 && row.EndPosition == 0));
            }
        }
    }
    // Cut or grown between the open and the reads: a change, not a corrupt archive.
    for (std::uintmax_t size : {std::uintmax_t(100), std::uintmax_t(whole.size() + 1)}) {
        WriteBytes(archive, whole);
        ArchiveReader reader(archive);
        EXPECT_FALSE(reader.Changed());
        fs::resize_file(archive, size);
        EXPECT_TRUE(reader.Changed()) << size;
    }
}

TEST(RoundTrip, AMagicLikeArchiveGivesBackEveryEntry) {
    TempFolder dir;
    auto a = WriteMagicLikeArchive(dir / "magic.lgp", 5252, 1224, 5);
    fs::create_directory(dir / "out");
    ArchiveSession session;
    ASSERT_EQ(session.Open(dir / "magic.lgp"), Status::Ok);
    ASSERT_EQ(session.Rows().size(), 5252u);
    std::vector<std::size_t> all(session.Rows().size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        all[i] = i;
    }
    OutputFolder out(dir / "out");
    auto plan = session.Plan(all, out);
    auto run = session.Run(plan, out);
    ASSERT_EQ(run.status, Status::Ok) << run.failedName;
    EXPECT_EQ(run.written, 5252u);
    EXPECT_EQ(RenamedLines(plan, run.written).size(), 0u);
    std::size_t files = 0;
    for (const auto& e : fs::recursive_directory_iterator(dir / "out")) {
        files += e.is_regular_file() ? 1 : 0;
    }
    EXPECT_EQ(files, 5252u);
    for (std::size_t i = 0; i < a.entries.size(); ++i) {
        const auto& e = a.entries[i];
        const fs::path file =
            e.folder.empty() ? dir / "out" / e.name : dir / "out" / e.folder / e.name;
        ASSERT_EQ(ReadBytes(file), a.Data(i)) << e.folder << "/" << e.name;
    }
}

} // namespace
