// tesserine-cli info through the built program: what each entry holds.
#include "CliRunner.h"
#include "ContentFixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <set>

using namespace tesserine::testkit;
namespace fs = std::filesystem;

namespace {

TEST(CliInfo, SaysWhatEachEntryHolds) {
    ContentWork work;
    CliResult r =
        RunCli({"info", work.Archive(), "aaaa.tex", "bad.tex", "readme.txt", "blob", "nothing"});
    // The missing name makes the run end with 1, yet the entries around it are still described, in
    // the order in which they were asked for.
    EXPECT_EQ(r.exitCode, 1);
    // A damaged texture keeps its description and gains the first fault found: a palette of 1 has
    // only colour 0, so colour 7 is out of range.
    EXPECT_EQ(r.out, "aaaa.tex: TEX 2 x 1, 8-bit, 2 palettes, colour key\n"
                     "bad.tex: TEX 2 x 1, 8-bit, 1 palette - not a valid texture: pixel (1, 0) "
                     "takes colour 7 of a palette of 1\n"
                     "readme.txt: text, 3 lines\n"
                     "blob: data, 5,000 bytes\n");
    EXPECT_THAT(r.err, testing::HasSubstr("'nothing': no such entry"));

    // The name is given without its folder; the result below supplies "aero".
    CliResult json = RunCli({"info", "--json", work.Archive(), "wind_1.t00", "readme.txt", "blob"});
    EXPECT_EQ(json.exitCode, 0) << json.err;
    const auto doc = nlohmann::json::parse(json.out);
    const auto& e = doc.at("entries");
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].at("kind"), "texture");
    EXPECT_EQ(e[0].at("folder"), "aero");
    EXPECT_EQ(e[0].at("width"), 2);
    EXPECT_EQ(e[0].at("palettes"), 2);
    EXPECT_EQ(e[0].at("colourKey"), true);
    EXPECT_EQ(e[1].at("kind"), "text");
    EXPECT_EQ(e[1].at("lines"), 3);
    EXPECT_EQ(e[2].at("kind"), "data");
    // The size is a plain number for programs, while the description keeps the separator of the
    // text form.
    EXPECT_EQ(e[2].at("size"), 5000);
    EXPECT_EQ(e[2].at("description"), "data, 5,000 bytes");
}

} // namespace
