// What an extraction finds in its output folder: a link named like an entry, as mod set-ups
// on Linux have them, is replaced and what it points to left as it was; on Windows a file
// of the entry's name in another letter case is replaced.
#include "CliRunner.h"
#include "HostTools.h"
#include "LgpWriter.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <system_error>

using namespace tesserine::testkit;
namespace fs = std::filesystem;

namespace {

TEST(CliExtract, ALinkNamedLikeAnEntryIsReplacedNotWrittenThrough) {
    for (bool symbolic : {true, false}) {
        SCOPED_TRACE(symbolic ? "symbolic link" : "hard link");
        TempFolder work;
        const fs::path out = work / "out";
        const fs::path victim = work / "outside" / "target";
        fs::create_directories(out);
        fs::create_directories(victim.parent_path());
        ExampleArchive("0123456789", "aaaaa").Save(work / "three.lgp");
        WriteBytes(victim, "keep");
        std::error_code error;
        if (symbolic) {
            error = MakeSymlink(victim, out / "B.TEX");
        } else {
            fs::create_hard_link(victim, out / "B.TEX", error);
        }
        if (error) {
            GTEST_SKIP() << "no links here: " << error.message();
        }
        CliResult r = RunCli({"extract", U8(work / "three.lgp"), U8(out)});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(ReadBytes(victim), "keep");
        EXPECT_FALSE(fs::is_symlink(out / "B.TEX"));
        EXPECT_EQ(ReadBytes(out / "B.TEX"), "0123456789");
    }
}

TEST(CliExtract, AFailedWriteSaysTheSystemsReason) {
    MountedFolder disk("tmpfs", "size=64k");
    if (!disk.Mounted()) {
        GTEST_SKIP() << "no small disk here: " << disk.Reason();
    }
    TempFolder work;
    LgpWriter w;
    w.Header(1).Entry(1, "BIG.BIN", 43).Block(43, "BIG.BIN", Pattern(256 * 1024, 'b'));
    w.Save(work / "big.lgp");
    CliResult r = RunCli({"extract", U8(work / "big.lgp"), U8(disk.Path())});
    EXPECT_EQ(r.exitCode, 1);
    const auto at = r.err.find("'BIG.BIN': cannot be written into the folder: ");
    ASSERT_NE(at, std::string::npos) << r.err;
#ifndef _WIN32
    EXPECT_NE(r.err.find("No space left on device", at), std::string::npos) << r.err;
#endif
    EXPECT_TRUE(FilesIn(disk.Path()).empty());
}

#ifdef _WIN32
TEST(CliExtract, AFileOfAnotherLetterCaseIsReplaced) {
    TempFolder work;
    const fs::path out = work / "out";
    fs::create_directories(out);
    ExampleArchive("0123456789", "aaaaa").Save(work / "three.lgp");
    WriteBytes(out / "a.tex", "old contents");
    CliResult r = RunCli({"extract", U8(work / "three.lgp"), U8(out)});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(FilesIn(out), (std::set<std::string>{"a.tex", "B.TEX", "C.TEX"}));
    EXPECT_EQ(ReadBytes(out / "a.tex"), "aaaaa");
}
#endif

} // namespace
