// tesserine-cli verify through the built program.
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
    a.writer.Resize(a.writer.Size() - 14); // no terminator
    a.writer.Save(dir / "bad.lgp");
    auto r = RunCli({"verify", U8(dir / "bad.lgp")});
    EXPECT_EQ(r.exitCode, 1);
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
    ASSERT_EQ(report["findings"].size(), 3u);
    EXPECT_EQ(report["findings"][0]["severity"], "error");
    EXPECT_EQ(report["findings"][0]["index"], 0);
    EXPECT_EQ(report["findings"][0]["entry"], "aa.tex");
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
    a.writer.Resize(a.offsets[1] + 3);
    a.writer.Save(dir / "cut.lgp");
    auto r = RunCli({"verify", U8(dir / "cut.lgp")});
    EXPECT_EQ(r.exitCode, 1);
    const std::string end = std::to_string(a.offsets[1] + 3);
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
    EXPECT_EQ(RunCli({"verify"}).exitCode, 2);
}

} // namespace
