// tesserine-cli diff through the built program.
#include "CliFixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <set>
#include <string>
#include <system_error>

using namespace tesserine::testkit;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

TEST(CliDiff, EqualDifferentAndTrouble) {
    TempFolder dir;
    Sample().writer.Save(dir / "old.lgp");
    BuildGameArchive({{"AA.TEX", "", "hello"}, {"ab.p", "", "w0rld!"}, {"new.p", "", "12"}})
        .writer.Save(dir / "new.lgp");

    auto r = RunCli({"diff", U8(dir / "old.lgp"), U8(dir / "old.lgp")});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "0 added, 0 removed, 0 changed, 3 unchanged\n");

    r = RunCli({"diff", U8(dir / "old.lgp"), U8(dir / "new.lgp")});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.out, "~ aa.tex -> AA.TEX (letter case)\n"
                     "~ ab.p (content, 6 bytes)\n"
                     "+ new.p (2 bytes)\n"
                     "- wind_1.p (1 byte)\n"
                     "1 added, 1 removed, 2 changed, 0 unchanged\n");

    r = RunCli({"diff", "--json", U8(dir / "old.lgp"), U8(dir / "new.lgp")});
    EXPECT_EQ(r.exitCode, 1);
    const json d = json::parse(r.out);
    EXPECT_EQ(d["equal"], false);
    EXPECT_EQ(d["unchanged"], 0);
    ASSERT_EQ(d["changes"].size(), 4u);
    EXPECT_EQ(d["changes"][0]["change"], "changed");
    EXPECT_EQ(d["changes"][0]["old_name"], "aa.tex");
    EXPECT_EQ(d["changes"][0]["new_name"], "AA.TEX");
    EXPECT_EQ(d["changes"][0]["case_changed"], true);
    EXPECT_EQ(d["changes"][1]["content_changed"], true);
    EXPECT_EQ(d["changes"][2]["change"], "added");
    EXPECT_EQ(d["changes"][2]["new_size"], 2);
    EXPECT_FALSE(d["changes"][2].contains("old_name"));
    EXPECT_EQ(d["changes"][3]["change"], "removed");
    EXPECT_EQ(d["changes"][3]["old_index"], 2);

    r = RunCli({"diff", U8(dir / "old.lgp"), U8(dir / "missing.lgp")});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("missing.lgp: cannot open"), std::string::npos) << r.err;
    EXPECT_EQ(RunCli({"diff", U8(dir / "old.lgp")}).exitCode, 2);
}

} // namespace

namespace {

// What a mod changed, as FFNx's direct mode reads loose files: FOLDER/<stem>/[folder/]NAME.
TEST(CliDiffExtract, WritesWhatNewAddsOrChangesInTheDirectLayout) {
    TempFolder dir;
    BuildGameArchive({{"aa.tex", "", "hello"},
                      {"ab.p", "", "world!"},
                      {"x.p", "", "zero"},
                      {"gone.p", "", "bye"},
                      {"m.p", "sub", "old"}})
        .writer.Save(dir / "old.lgp");
    BuildGameArchive({{"aa.tex", "", "hello"},
                      {"ab.p", "", "w0rld!"},
                      {"x.p", "", "one"},
                      {"x.p", "", "two"},
                      {"m.p", "sub", "new"}})
        .writer.Save(dir / "char.lgp");
    const fs::path out = dir / "direct";

    auto r =
        RunCli({"diff", "--extract-changed", U8(out), U8(dir / "old.lgp"), U8(dir / "char.lgp")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "removed: 'gone.p' - not in char.lgp\nx.p written as x (2).p.\n");
    EXPECT_TRUE(IsClosingLine(r.out, "4 files (15 bytes) extracted in ")) << r.out;
    EXPECT_EQ(FilesIn(out), std::set<std::string>{"char"});
    EXPECT_EQ(FilesIn(out / "char"), (std::set<std::string>{"ab.p", "x.p", "x (2).p", "sub"}));
    EXPECT_EQ(ReadBytes(out / "char" / "x.p"), "one");
    EXPECT_EQ(ReadBytes(out / "char" / "x (2).p"), "two");
    EXPECT_EQ(ReadBytes(out / "char" / "sub" / "m.p"), "new");

    // Equal archives write nothing and still succeed; trouble is 2, a failed write 1.
    r = RunCli(
        {"diff", "--extract-changed", U8(dir / "same"), U8(dir / "old.lgp"), U8(dir / "old.lgp")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(FilesIn(dir / "same" / "old"), std::set<std::string>{});
    r = RunCli(
        {"diff", "--extract-changed", U8(out), U8(dir / "missing.lgp"), U8(dir / "char.lgp")});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_THAT(r.err, testing::HasSubstr("missing.lgp: cannot open"));
    WriteBytes(dir / "file", "x");
    r = RunCli(
        {"diff", "--extract-changed", U8(dir / "file"), U8(dir / "old.lgp"), U8(dir / "char.lgp")});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(RunCli({"diff", "--json", "--extract-changed", U8(out), U8(dir / "old.lgp"),
                      U8(dir / "char.lgp")})
                  .exitCode,
              2);
}

TEST(CliExtract, DirectWritesUnderTheArchivesStem) {
    TempFolder dir;
    BuildGameArchive({{"aa.tex", "", "hello"}, {"m.p", "sub", "new"}})
        .writer.Save(dir / "char.lgp");
    auto r = RunCli({"extract", "--direct", U8(dir / "char.lgp"), U8(dir / "direct")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadBytes(dir / "direct" / "char" / "aa.tex"), "hello");
    EXPECT_EQ(ReadBytes(dir / "direct" / "char" / "sub" / "m.p"), "new");

    // "...lgp" would name the folder's parent.
    BuildGameArchive({{"aa.tex", "", "hello"}}).writer.Save(dir / "...lgp");
    r = RunCli({"extract", "--direct", U8(dir / "...lgp"), U8(dir / "dots" / "in")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, testing::HasSubstr("can be named after this archive"));
    EXPECT_FALSE(fs::exists(dir / "dots"));
}

} // namespace

namespace {

// Two data trees: archives paired by their paths as Windows pairs names, one on each side
// alone, and the export of all of them.
TEST(CliDiffTrees, PairsArchivesByPathAndNamesThoseOnOneSide) {
    TempFolder dir;
    const fs::path before = dir / "old", after = dir / "new";
    fs::create_directories(before / "field");
    fs::create_directories(after / "FIELD");
    Sample().writer.Save(before / "char.lgp");
    Sample().writer.Save(after / "char.lgp");
    Sample().writer.Save(before / "field" / "flevel.lgp");
    BuildGameArchive({{"aa.tex", "", "hello"}, {"ab.p", "", "w0rld!"}, {"wind_1.p", "", "A"}})
        .writer.Save(after / "FIELD" / "Flevel.LGP");
    Sample().writer.Save(before / "magic.lgp");
    Sample().writer.Save(after / "moviecam.lgp");
    WriteBytes(after / "notes.txt", "not an archive");

    auto r = RunCli({"diff", U8(before), U8(after)});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string level = U8(fs::path("FIELD") / "Flevel.LGP");
    EXPECT_EQ(r.out, "char.lgp: 0 added, 0 removed, 0 changed, 3 unchanged\n" + level +
                         ": ~ ab.p (content, 6 bytes)\n" + level +
                         ": 0 added, 0 removed, 1 changed, 2 unchanged\n"
                         "magic.lgp: only in OLD\n"
                         "moviecam.lgp: only in NEW\n"
                         "2 archives compared, 1 only in OLD, 1 only in NEW: "
                         "0 added, 0 removed, 1 changed, 5 unchanged\n");

    r = RunCli({"diff", "--json", U8(before), U8(after)});
    EXPECT_EQ(r.exitCode, 1);
    const json d = json::parse(r.out);
    EXPECT_EQ(d["equal"], false);
    EXPECT_EQ(d["only_in_old"], 1);
    EXPECT_EQ(d["changed"], 1);
    ASSERT_EQ(d["archives"].size(), 4u);
    EXPECT_EQ(d["archives"][1]["changes"][0]["new_name"], "ab.p");
    EXPECT_EQ(d["archives"][2]["only_in"], "old");

    const fs::path out = dir / "direct";
    r = RunCli({"diff", "--extract-changed", U8(out), U8(before), U8(after)});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_THAT(r.err, testing::HasSubstr("removed: 'magic.lgp' - only in OLD\n"));
    EXPECT_EQ(FilesIn(out), (std::set<std::string>{"char", "Flevel", "moviecam"}));
    EXPECT_EQ(FilesIn(out / "Flevel"), std::set<std::string>{"ab.p"});
    EXPECT_EQ(FilesIn(out / "moviecam").size(), 3u);

    // The same tree is equal; an unreadable archive is trouble, the others still compared.
    EXPECT_EQ(RunCli({"diff", U8(before), U8(before)}).exitCode, 0);
    WriteBytes(after / "char.lgp", "broken");
    r = RunCli({"diff", U8(before), U8(after)});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_THAT(r.err, testing::HasSubstr("char.lgp"));
    EXPECT_THAT(r.out, testing::HasSubstr("moviecam.lgp: only in NEW\n"));

    // Two new archives that the loader reads from one folder are refused before any write.
    fs::create_directories(after / "backup");
    Sample().writer.Save(after / "char.lgp");
    Sample().writer.Save(after / "backup" / "MovieCam..lgp");
    const fs::path clashed = dir / "clashed";
    r = RunCli({"diff", "--extract-changed", U8(clashed), U8(before), U8(after)});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_THAT(r.err, testing::HasSubstr("would both be exported to the same folder"));
    EXPECT_FALSE(fs::exists(clashed));
}

} // namespace
