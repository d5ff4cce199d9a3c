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
