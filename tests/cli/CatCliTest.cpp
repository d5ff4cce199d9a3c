// tesserine-cli cat through the built program: an entry's bytes, or a texture as PNG.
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

// Runs the cat command of the built program on a prepared archive and compares exit code, output
// and error text for raw entries, PNG conversion, failures and, outside Windows, a terminal as
// output. Each test makes its own ContentWork, so neither depends on what the other left behind.
TEST(CliCat, WritesTheBytesOrTheFirstPaletteAsPng) {
    ContentWork work;
    CliResult data = RunCli({"cat", work.Archive(), "blob"});
    EXPECT_EQ(data.exitCode, 0) << data.err;
    EXPECT_EQ(data.out, kData);
    EXPECT_EQ(RunCli({"cat", work.Archive(), "aero/wind_1.t00"}).out, TwoPalettes());

    // The entry is named without its folder here, while the raw read above gives aero/wind_1.t00;
    // both forms must find it.
    CliResult png = RunCli({"cat", "--png", work.Archive(), "wind_1.t00"});
    EXPECT_EQ(png.exitCode, 0) << png.err;
    int w = 0, h = 0;
    EXPECT_EQ(PngPixels(png.out, w, h), kFirstPalette);

    CliResult text = RunCli({"cat", "--png", work.Archive(), "readme.txt"});
    EXPECT_EQ(text.exitCode, 1);
    // A failed conversion must write nothing to standard output, or a redirected file would hold a
    // broken image.
    EXPECT_EQ(text.out, "");
    EXPECT_THAT(text.err, testing::HasSubstr("'readme.txt': not a valid texture: "));

    CliResult missing = RunCli({"cat", work.Archive(), "nothing"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_THAT(missing.err, testing::HasSubstr("'nothing': no such entry"));
}

#ifndef _WIN32
TEST(CliCat, RefusesATerminalUnlessForced) {
    ContentWork work;
    CliResult refused = tesserine::testkit::RunCliInTerminal({"cat", work.Archive(), "blob"}, 80);
    EXPECT_EQ(refused.exitCode, 1);
    // The message is looked for in out here, whereas the runs without a terminal are checked
    // through err.
    EXPECT_THAT(refused.out, testing::HasSubstr("standard output is a terminal"));
    CliResult forced =
        tesserine::testkit::RunCliInTerminal({"cat", "--force", work.Archive(), "readme.txt"}, 80);
    EXPECT_EQ(forced.exitCode, 0);
    EXPECT_THAT(forced.out, testing::HasSubstr("second"));
}
#endif

} // namespace
