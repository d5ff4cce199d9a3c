// verify, diff and list --json through the built program.
#include "CliRunner.h"
#include "GameArchive.h"
#include "TempFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace tesserine::testkit;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Drives the verify, diff, extract and list commands of the built program on small archives saved
// in a temporary folder, and checks their exit codes, text and JSON. Where a test needs damage, it
// overwrites fields or cuts bytes in the archive's writer before saving, at the slot and block
// offsets that came with the built archive. Sample gives three entries of 5, 6 and 1 bytes, whose
// order fixes the indexes 0, 1 and 2 in the expectations, so a change to it alters several tests.
GameArchive Sample() {
    return BuildGameArchive(
        {{"aa.tex", "", "hello"}, {"ab.p", "", "world!"}, {"wind_1.p", "", "A"}});
}

TEST(CliVerify, CleanArchiveExitsZeroWithTheClosingLine) {
    TempFolder dir;
    Sample().writer.Save(dir / "a.lgp");
    auto r = RunCli({"verify", U8(dir / "a.lgp")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "0 errors, 0 warnings, 0 notes in a.lgp\n");
    EXPECT_EQ(r.err, "");
}

TEST(CliVerify, FindingsGroupedBySeverityTextAndJson) {
    TempFolder dir;
    auto a = Sample();
    a.writer.Int16(a.SlotAt(1) + 2, 0);    // aa.tex outside its slot
    a.writer.Bytes(a.offsets[1], "AB.P");  // a case-only block name
    // The marker "FINAL FANTASY7" is 14 characters long, so the cut takes just that and leaves the
    // entries' data whole; a larger cut would add a truncation finding.
    a.writer.Resize(a.writer.Size() - 14); // no terminator
    a.writer.Save(dir / "bad.lgp");
    auto r = RunCli({"verify", U8(dir / "bad.lgp")});
    EXPECT_EQ(r.exitCode, 1);
    // Groups run from errors to notes, a severity without findings gets no heading, and within the
    // notes the archive's own finding stands before those of entries.
    EXPECT_EQ(r.out, "Errors:\n"
                     "  entry 0 aa.tex: it lies outside its lookup slot 1: the game may not find "
                     "aa.tex\n"
                     "Notes:\n"
                     "  archive: the file does not end with \"FINAL FANTASY7\"\n"
                     "  entry 1 ab.p: its block header names it \"AB.P\" (letter case differs)\n"
                     "1 error, 0 warnings, 2 notes in bad.lgp\n");

    r = RunCli({"verify", "--json", U8(dir / "bad.lgp")});
    EXPECT_EQ(r.exitCode, 1);
    const json report = json::parse(r.out);
    EXPECT_EQ(report["errors"], 1);
    EXPECT_EQ(report["warnings"], 0);
    EXPECT_EQ(report["notes"], 2);
    EXPECT_EQ(report["summary"], "1 error, 0 warnings, 2 notes in bad.lgp");
    // The report is const, and indexing a const json array past its end is undefined, so the test
    // must stop here if the size is wrong.
    ASSERT_EQ(report["findings"].size(), 3u);
    EXPECT_EQ(report["findings"][0]["severity"], "error");
    EXPECT_EQ(report["findings"][0]["index"], 0);
    EXPECT_EQ(report["findings"][0]["entry"], "aa.tex");
    // This note concerns the whole archive, so index and entry are present as keys but hold null.
    EXPECT_TRUE(report["findings"][1]["index"].is_null());
    EXPECT_TRUE(report["findings"][1]["entry"].is_null());
    EXPECT_EQ(report["findings"][2]["text"], "its block header names it \"AB.P\" (letter case "
                                             "differs)");
    EXPECT_EQ(report["findings"][2]["count"], 1);
    EXPECT_TRUE(report["findings"][2]["cause"].is_null());
}

TEST(CliVerify, ACutArchiveIsOneFindingWithItsCount) {
    TempFolder dir;
    auto a = Sample();
    // The cut falls three bytes into the block of entry 1. Entry 0 stays whole, while entries 1
    // and 2 are lost together, which is why the single finding below has a count of 2.
    a.writer.Resize(a.offsets[1] + 3);
    a.writer.Save(dir / "cut.lgp");
    auto r = RunCli({"verify", U8(dir / "cut.lgp")});
    EXPECT_EQ(r.exitCode, 1);
    const std::string end = std::to_string(a.offsets[1] + 3);
    // The message groups thousands, so the expected text puts a comma after the first digit: 4321
    // would become 4,321. This holds only while the end offset has four digits.
    EXPECT_EQ(r.out, "Errors:\n  archive: the archive ends at byte " + end.substr(0, 1) + "," +
                         end.substr(1) + "; entries from index 1 on lie beyond it\n" +
                         "1 error, 0 warnings, 0 notes in cut.lgp\n");
    r = RunCli({"verify", "--json", U8(dir / "cut.lgp")});
    const json report = json::parse(r.out);
    EXPECT_EQ(report["errors"], 1);
    ASSERT_EQ(report["findings"].size(), 1u);
    EXPECT_EQ(report["findings"][0]["count"], 2);
    EXPECT_EQ(report["findings"][0]["cause"], "truncated");
}

TEST(CliVerify, AnArchiveThatCannotBeOpenedIsAnError) {
    TempFolder dir;
    auto r = RunCli({"verify", U8(dir / "missing.lgp")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("missing.lgp: cannot open"), std::string::npos) << r.err;
    // A missing argument is a usage error with status 2, whereas an archive that cannot be opened
    // shares status 1 with one that has errors.
    EXPECT_EQ(RunCli({"verify"}).exitCode, 2);
}

TEST(CliDiff, EqualDifferentAndTrouble) {
    TempFolder dir;
    Sample().writer.Save(dir / "old.lgp");
    // One case of each kind against Sample: AA.TEX differs in letter case only, w0rld! keeps ab.p
    // at 6 bytes so that just the content gives it away, new.p is added and wind_1.p is gone.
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
    // An added entry leaves the old_name key out altogether, unlike verify, which writes null for
    // what does not apply.
    EXPECT_FALSE(d["changes"][2].contains("old_name"));
    EXPECT_EQ(d["changes"][3]["change"], "removed");
    EXPECT_EQ(d["changes"][3]["old_index"], 2);

    r = RunCli({"diff", U8(dir / "old.lgp"), U8(dir / "missing.lgp")});
    // Trouble is 2 here, not 1 as in verify, because 1 already says that the archives differ.
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("missing.lgp: cannot open"), std::string::npos) << r.err;
    EXPECT_EQ(RunCli({"diff", U8(dir / "old.lgp")}).exitCode, 2);
}

TEST(CliExtract, KeepGoingSkipsDamagedEntriesAndSaysSo) {
    TempFolder dir;
    auto a = BuildGameArchive(
        {{"a.p", "", "aaa"}, {"b.p", "", "bbbb"}, {"c.p", "", "cc"}, {"d.p", "", "d"}});
    // The length field stands 20 bytes into an entry's block, so these writes change the stated
    // lengths and leave the data and the other blocks alone.
    a.writer.Int32(a.offsets[1] + 20, 100000); // b.p runs past the end of the file
    a.writer.Int32(a.offsets[2] + 20, -4);     // c.p has a negative length
    a.writer.Save(dir / "bad.lgp");
    const std::string archive = U8(dir / "bad.lgp");
    fs::create_directory(dir / "stop");
    fs::create_directory(dir / "on");

    // Without the option the run stops at the first failure and prints no closing line.
    auto r = RunCli({"extract", archive, U8(dir / "stop")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(fs::exists(dir / "stop" / "a.p"));
    // d.p is intact but comes after the damaged entries, so its absence shows that the run stopped
    // early.
    EXPECT_FALSE(fs::exists(dir / "stop" / "d.p"));

    r = RunCli({"extract", "--keep-going", archive, U8(dir / "on")});
    // Skipping lets the run go on but does not make it a success: the status is still 1.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "tesserine-cli: " + archive + ": 'b.p' is corrupt (entry 1) - skipped\n" +
                         "tesserine-cli: " + archive +
                         ": 'c.p': has a negative length (entry 2) - skipped\n");
    // The 4 bytes are the 3 of a.p and the 1 of d.p; skipped entries add nothing to the sum.
    const std::string head = "2 of 4 files (4 bytes) extracted in ";
    // The elapsed time varies from run to run, so only the text before and after it is compared.
    // With position 0, rfind can match at the very start only.
    EXPECT_EQ(r.out.rfind(head, 0), 0u) << r.out;
    EXPECT_TRUE(r.out.ends_with("s - 2 skipped\n")) << r.out;
    EXPECT_TRUE(fs::exists(dir / "on" / "a.p") && fs::exists(dir / "on" / "d.p"));
    EXPECT_FALSE(fs::exists(dir / "on" / "b.p") || fs::exists(dir / "on" / "c.p"));

    // Nothing to skip: the usual line and exit 0.
    BuildGameArchive({{"a.p", "", "aaa"}}).writer.Save(dir / "good.lgp");
    // The folder still holds a.p from the run before, and the file must be written and counted all
    // the same.
    r = RunCli({"extract", "--keep-going", U8(dir / "good.lgp"), U8(dir / "on")});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out.rfind("1 files (3 bytes) extracted in ", 0), 0u) << r.out;
}

TEST(CliExtract, KeepGoingNamesTheRenamesOfTheEntriesWrittenOnly) {
    TempFolder dir;
    auto a = BuildGameArchive({{"a.p", "", "a"},
                               {"x.p", "", "x1"},
                               {"x.p", "", "x2"},
                               {"y.p", "", "y1"},
                               {"y.p", "", "y2"}});
    a.writer.Int32(a.offsets[0] + 20, 100000); // a.p and the second x.p are skipped
    a.writer.Int32(a.offsets[2] + 20, 100000);
    a.writer.Save(dir / "twins.lgp");
    const std::string archive = U8(dir / "twins.lgp");
    auto r = RunCli({"extract", "--keep-going", archive, U8(dir.Path())});
    EXPECT_EQ(r.exitCode, 1);
    // The second x.p was skipped, so a rename line for it would name a file that does not exist.
    // Both y.p entries are intact, so the second one is written as y (2).p and reported.
    EXPECT_EQ(r.err.find("x.p written as"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("y.p written as y (2).p.\n"), std::string::npos) << r.err;
    EXPECT_EQ(ReadBytes(dir / "y (2).p"), "y2");
}

TEST(CliList, JsonGivesEveryRowWithItsTableIndex) {
    TempFolder dir;
    Sample().writer.Save(dir / "a.lgp");
    auto r = RunCli({"list", "--json", U8(dir / "a.lgp")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const json listed = json::parse(r.out);
    ASSERT_EQ(listed["entries"].size(), 3u);
    const json& row = listed["entries"][2];
    EXPECT_EQ(row["name"], "wind_1.p");
    EXPECT_EQ(row["folder"], "");
    EXPECT_EQ(row["size"], 1);
    EXPECT_EQ(row["index"], 2);
    // The end is exclusive: it is the start plus the size, here 1 byte. Both are converted to
    // integers first, since json values have no arithmetic of their own.
    EXPECT_EQ(row["end"].get<std::int64_t>(), row["start"].get<std::int64_t>() + 1);
    EXPECT_EQ(RunCli({"list", "--json", "--tsv", U8(dir / "a.lgp")}).exitCode, 2);
}

} // namespace
