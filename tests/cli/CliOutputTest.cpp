// What an extraction finds in its output folder: a link named like an entry, as mod set-ups
// on Linux have them, is replaced and what it points to left as it was; on Windows a file
// of the entry's name in another letter case is replaced.
#include "CliRunner.h"
#include "HostTools.h"
#include "LgpWriter.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#endif

using namespace tesserine::testkit;
namespace fs = std::filesystem;

namespace {

// Extracts archives into output folders that hold a surprise: a link, too little space, a folder
// exchanged during the run or, on Windows, a file in another letter case. The checks cover the
// exit status, what the folder holds afterwards and, for links, that what they lead to was left
// alone. Where the system cannot supply a link or a small disk, the test is skipped.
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
            // A hard link needs an existing victim and does not count as a symlink, so for this
            // case the victim's unchanged bytes are the real proof that the link was replaced.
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
    // The entry holds 256 KiB, four times the size of the 64k disk, so the write has to fail for
    // lack of space.
    w.Header(1).Entry(1, "BIG.BIN", 43).Block(43, "BIG.BIN", Pattern(256 * 1024, 'b'));
    w.Save(work / "big.lgp");
    CliResult r = RunCli({"extract", U8(work / "big.lgp"), U8(disk.Path())});
    EXPECT_EQ(r.exitCode, 1);
    const auto at = r.err.find("'BIG.BIN': cannot be written into the folder: ");
    ASSERT_NE(at, std::string::npos) << r.err;
#ifndef _WIN32
    // Searching from at makes sure that the system's reason follows the message about this entry.
    EXPECT_NE(r.err.find("No space left on device", at), std::string::npos) << r.err;
#endif
    // The part that did fit must be removed again.
    EXPECT_TRUE(FilesIn(disk.Path()).empty());
}

// The attack on a run: once the first files exist, a folder of the output is swapped for a
// link to another folder in one atomic step. Nothing may land there, on every route, and a
// run that notices says why.
TEST(CliExtract, AFolderSwappedForALinkDuringTheRunWritesNothingOutside) {
    TempFolder work;
    WriteMagicLikeArchive(work / "magic.lgp", 3000, 1400);
#ifdef _WIN32
    // A null value deletes the environment variable and L"1" sets it, so the runs are made once
    // without it and once with it.
    const std::vector<const wchar_t*> routes{nullptr, L"1"};
#else
    const std::vector<const wchar_t*> routes{nullptr};
#endif
    int run = 0;
    for (const wchar_t* ordinary : routes) {
#ifdef _WIN32
        ::SetEnvironmentVariableW(L"TESSERINE_ORDINARY_PATHS", ordinary);
#endif
        // The moment of the swap differs with timing, so it is tried three times; run keeps
        // counting across routes to give each attempt fresh folders.
        for (int repeat = 0; repeat < 3; ++repeat, ++run) {
            SCOPED_TRACE((ordinary ? "ordinary paths, run " : "run ") + std::to_string(repeat));
            const fs::path out = work / ("out" + std::to_string(run));
            const fs::path link = work / ("link" + std::to_string(run));
            const fs::path target = work / ("elsewhere" + std::to_string(run));
            fs::create_directories(target);
            if (std::error_code error = MakeSymlink(target, link)) {
                GTEST_SKIP() << "no links here: " << error.message();
            }
            CliResult r;
            std::thread extract([&] { r = RunCli({"extract", U8(work / "magic.lgp"), U8(out)}); });
            std::error_code error;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            // The swap needs ff7/data to exist, which shows that the extraction is under way. The
            // limit of 60 seconds keeps a run that never creates it from hanging the test.
            while (!fs::exists(out / "ff7" / "data", error) &&
                   std::chrono::steady_clock::now() < until) {
                std::this_thread::yield();
            }
            // Afterwards out/ff7 is the link to target, and the real folder stands under the
            // link's former name.
            error = ExchangePaths(out / "ff7", link, out / "ff7" / "data");
            extract.join();
            // Checked only after the join: leaving the test with a joinable thread would end the
            // process, and r belongs to that thread until then.
            ASSERT_FALSE(error) << error.message();
            std::size_t outside = 0;
            // Folders count too, so even an empty one created behind the link fails the test.
            for (auto it = fs::recursive_directory_iterator(target); it != fs::end(it); ++it) {
                ++outside;
            }
            EXPECT_EQ(outside, 0u) << r.err;
            // A run may also end with 0, for instance when the swap came too late to matter; only
            // a failing one has to give the reason.
            if (r.exitCode != 0) {
                EXPECT_EQ(r.exitCode, 1);
                EXPECT_NE(r.err.find("a folder on the way is a link"), std::string::npos) << r.err;
            }
        }
    }
#ifdef _WIN32
    ::SetEnvironmentVariableW(L"TESSERINE_ORDINARY_PATHS", nullptr);
#endif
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
    // The exact set shows that a.tex keeps its spelling and has no twin, while its contents now
    // come from the archive.
    EXPECT_EQ(FilesIn(out), (std::set<std::string>{"a.tex", "B.TEX", "C.TEX"}));
    EXPECT_EQ(ReadBytes(out / "a.tex"), "aaaaa");
}
#endif

} // namespace
