// tesserine-cli extract through the built program: what it writes and says, names with
// folders, --keep-going on damaged and cut archives, -n, textures as PNG, and what it finds in its
// output folder (a link named like an entry, as mod set-ups on Linux have them, is replaced and
// what it points to left as it was; on Windows a file of the entry's name in another letter case is
// replaced).
#include "CliFixtures.h"
#include "ContentFixtures.h"
#include "HostTools.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <set>
#include <string>
#include <system_error>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

using namespace tesserine::testkit;
namespace fs = std::filesystem;

namespace {

TEST(CliExtract, WritesEveryEntryAndTheClosingLine) {
    Work work(ExampleArchive(kB, kA));
    WriteBytes(work.out / "A.TEX", std::string(9000, 'x')); // replaced, not appended to
    CliResult r = RunCli({"extract", work.Archive(), work.Out()});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, ""); // no progress display when stderr is no terminal
    EXPECT_TRUE(IsClosingLine(r.out, "3 files (5,010 bytes) extracted in ")) << r.out;
    EXPECT_EQ(FilesIn(work.out), (std::set<std::string>{"A.TEX", "B.TEX", "C.TEX"}));
    EXPECT_EQ(ReadBytes(work.out / "A.TEX"), kA);
    EXPECT_EQ(ReadBytes(work.out / "B.TEX"), kB);
    EXPECT_EQ(ReadBytes(work.out / "C.TEX"), "");
}

TEST(CliExtract, NamedEntriesOnly) {
    Work work(ExampleArchive(kB, kA));
    CliResult r = RunCli({"extract", work.Archive(), work.Out(), "C.TEX", "B.TEX", "--", "B.TEX"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(IsClosingLine(r.out, "2 files (10 bytes) extracted in ")) << r.out;
    EXPECT_EQ(FilesIn(work.out), (std::set<std::string>{"B.TEX", "C.TEX"}));
    EXPECT_EQ(ReadBytes(work.out / "B.TEX"), kB);

    // A name not in the archive is named and fails the command; the others are extracted.
    fs::remove_all(work.out);
    fs::create_directory(work.out);
    r = RunCli({"extract", work.Archive(), work.Out(), "A.TEX", "Z.TEX"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(IsClosingLine(r.out, "1 files (5,000 bytes) extracted in ")) << r.out;
    EXPECT_EQ(r.err, "tesserine-cli: " + work.Archive() + ": 'Z.TEX': no such entry\n");
    EXPECT_EQ(FilesIn(work.out), std::set<std::string>{"A.TEX"});

    // Names match as Windows compares them, letter case aside, on every system.
    fs::remove_all(work.out);
    r = RunCli({"extract", work.Archive(), work.Out(), "a.tex"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadBytes(work.out / "A.TEX"), kA);
}

TEST(CliExtract, ACorruptEntryStopsTheRunAfterTheEntriesBeforeIt) {
    LgpWriter w = ExampleArchive(kB, kA);
    w.Int32(2000 + 20, 5001); // A.TEX now ends one byte beyond the archive
    w.Entry(1, "0.TEX", 97);  // sorts first, shares B.TEX's block
    Work work(w);
    CliResult r = RunCli({"extract", work.Archive(), work.Out()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "tesserine-cli: " + work.Archive() + ": 'A.TEX' is corrupt\n");
    EXPECT_EQ(FilesIn(work.out), std::set<std::string>{"0.TEX"});
    EXPECT_EQ(ReadBytes(work.out / "0.TEX"), kB);
}

TEST(CliExtract, NamesThatWouldLeaveTheFolderWriteNothingOutsideIt) {
    for (std::string name : {"..", ".", "../EVIL", "sub/EVIL", "sub\\EVIL", "C:EVIL", "/EVIL"}) {
        SCOPED_TRACE(name);
        LgpWriter w = ExampleArchive(kB, kA);
        w.Entry(2, name, 97);
        Work work(w);
        fs::create_directory(work.out / "sub");
        CliResult r = RunCli({"extract", work.Archive(), work.Out()});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, "tesserine-cli: " + work.Archive() + ": '" + name +
                             "': name would leave the folder\n");
        EXPECT_EQ(FilesIn(work.dir.Path()), (std::set<std::string>{"out", "three.lgp"}));
        EXPECT_TRUE(FilesIn(work.out / "sub").empty());
        EXPECT_FALSE(fs::exists(fs::current_path() / "EVIL"));
        EXPECT_FALSE(fs::exists("/EVIL"));
    }
}

TEST(CliExtract, PathsOutsideAsciiWork) {
    Work work(ExampleArchive(kB, kA), u8"\u00c4rchiv-\u540d\u524d");
    CliResult r = RunCli({"list", work.Archive()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_THAT(r.out, testing::EndsWith("\n3 files are contained in three.lgp\n"));
    r = RunCli({"extract", work.Archive(), work.Out(), "A.TEX"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadBytes(work.out / "A.TEX"), kA);
    r = RunCli({"list", U8(work.dir / "missing.lgp")});
    EXPECT_EQ(r.err, "tesserine-cli: " + U8(work.dir / "missing.lgp") +
                         ": cannot open: No such file or directory\n");
}

TEST(CliExtract, ATotalBeyond32BitsIsNamedAsSuch) {
    LgpWriter w; // both End Positions fit in 32 bits; their sizes together do not
    w.Header(2).Entry(1, "A.TEX", 100).Entry(2, "B.TEX", 200);
    w.Block(100, "", 1500000000, "a").Block(200, "", 1000000000, "b");
    Work work(w);
    CliResult r = RunCli({"extract", work.Archive(), work.Out()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "tesserine-cli: " + work.Archive() +
                         ": the entries hold more than 2,147,483,647 bytes\n");
    EXPECT_TRUE(FilesIn(work.out).empty());
}

TEST(CliExtract, TheFolderIsMadeWithItsParentsWhenMissing) {
    Work work(ExampleArchive(kB, kA));
    const fs::path missing = work.dir / "missing" / "deeper";
    CliResult r = RunCli({"extract", work.Archive(), U8(missing), "B.TEX"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadBytes(missing / "B.TEX"), kB);

    // A file where the folder should be, or on its way, is an error with the system's reason.
    const fs::path file = work.dir / "file";
    WriteBytes(file, "x");
    r = RunCli({"extract", work.Archive(), U8(file)});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "tesserine-cli: " + U8(file) + ": is not a folder\n");
    r = RunCli({"extract", work.Archive(), U8(file / "sub")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, testing::StartsWith("tesserine-cli: " + U8(file / "sub") +
                                           ": cannot create the folder: "));
#ifndef _WIN32
    EXPECT_THAT(r.err, testing::EndsWith(": Not a directory\n"));
#endif
    EXPECT_EQ(ReadBytes(file), "x");

    // A run refused before it starts leaves no folder behind.
    r = RunCli({"extract", U8(work.dir / "missing.lgp"), U8(work.dir / "never")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(fs::exists(work.dir / "never"));
}

#ifndef _WIN32
TEST(CliExtract, TheProgressLineFitsANarrowTerminal) {
    constexpr int kCount = 1000;
    LgpWriter w;
    w.Header(kCount);
    const std::int64_t block = LgpWriter::EntryOffset(kCount + 1);
    for (int k = 1; k <= kCount; ++k) {
        std::string name = "progress-line-" + std::to_string(10000 + k) + ".t"; // 21 bytes
        w.Entry(k, name.substr(1), static_cast<std::int32_t>(block));
    }
    w.Block(block, "", "abc");
    Work work(w);
    CliResult r = tesserine::testkit::RunCliInTerminal({"extract", work.Archive(), work.Out()}, 30);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(FilesIn(work.out).size(), std::size_t(kCount));
    // Every piece the terminal shows between carriage returns and line feeds stays within 29
    // columns, but for the closing line, which is output and not progress.
    bool progress = false, closing = false;
    std::size_t start = 0;
    while (start <= r.out.size()) {
        std::size_t end = r.out.find_first_of("\r\n", start);
        const std::string piece = r.out.substr(start, end - start);
        if (piece.rfind("1000 files (3,000 bytes) extracted in ", 0) == 0) {
            closing = true;
        } else {
            EXPECT_LE(piece.size(), 29u) << piece;
            progress = progress || piece.rfind("1/1000  rogress-line-", 0) == 0;
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    EXPECT_TRUE(progress) << r.out;
    EXPECT_TRUE(closing) << r.out;
}
#endif

TEST(CliExtract, KeepGoingSkipsDamagedEntriesAndSaysSo) {
    TempFolder dir;
    auto a = BuildGameArchive(
        {{"a.p", "", "aaa"}, {"b.p", "", "bbbb"}, {"c.p", "", "cc"}, {"d.p", "", "d"}});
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
    EXPECT_FALSE(fs::exists(dir / "stop" / "d.p"));

    r = RunCli({"extract", "--keep-going", archive, U8(dir / "on")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "tesserine-cli: " + archive + ": 'b.p' is corrupt (entry 1) - skipped\n" +
                         "tesserine-cli: " + archive +
                         ": 'c.p': has a negative length (entry 2) - skipped\n");
    const std::string head = "2 of 4 files (4 bytes) extracted in ";
    EXPECT_EQ(r.out.rfind(head, 0), 0u) << r.out;
    EXPECT_TRUE(r.out.ends_with("s - 2 skipped\n")) << r.out;
    EXPECT_TRUE(fs::exists(dir / "on" / "a.p") && fs::exists(dir / "on" / "d.p"));
    EXPECT_FALSE(fs::exists(dir / "on" / "b.p") || fs::exists(dir / "on" / "c.p"));

    // Nothing to skip: the usual line and exit 0.
    BuildGameArchive({{"a.p", "", "aaa"}}).writer.Save(dir / "good.lgp");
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
    EXPECT_EQ(r.err.find("x.p written as"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("y.p written as y (2).p.\n"), std::string::npos) << r.err;
    EXPECT_EQ(ReadBytes(dir / "y (2).p"), "y2");
}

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

TEST(CliFolders, RowsShowTheirFolderAndNamesMatchWithOrWithoutIt) {
    Work work(tesserine::testkit::MagicLikeArchive());
    const std::string magic = "ff7/data/battle/magic/";
    CliResult r = RunCli({"list", "--tsv", work.Archive()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_THAT(r.out, testing::HasSubstr("\nbio/wind_1.p\t12\t"));
    EXPECT_THAT(r.out, testing::HasSubstr("\n" + magic + "summon/ifrit/wind_1.p\t11\t"));
    EXPECT_THAT(r.out, testing::HasSubstr("\nfire.p\t13\t"));

    r = RunCli({"extract", work.Archive(), work.Out(), "wind_1.p"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(IsClosingLine(r.out, "4 files (47 bytes) extracted in ")) << r.out;
    EXPECT_EQ(ReadBytes(work.out / "bio" / "wind_1.p"), Pattern(12, 'c'));
    EXPECT_EQ(ReadBytes(work.out / (magic + "tornado") / "wind_1.p"), Pattern(14, 'e'));
    EXPECT_FALSE(fs::exists(work.out / "fire.p"));

    fs::remove_all(work.out);
    fs::create_directory(work.out);
    r = RunCli({"extract", work.Archive(), work.Out(), "bio/wind_1.p"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(FilesIn(work.out), std::set<std::string>{"bio"});
    EXPECT_EQ(FilesIn(work.out / "bio"), std::set<std::string>{"wind_1.p"});
}

TEST(CliFolders, NamesAreCodePage1252AndSameRunTwinsAreRenamedOnStderr) {
    LgpWriter w;
    w.Header(3).Entry(1, "caf\xE9.tex", 100).Entry(2, "x.p", 200).Entry(3, "x.p", 300);
    w.Block(100, "", "cafe").Block(200, "", "one").Block(300, "", "two");
    Work work(w);
    CliResult r = RunCli({"list", "--tsv", work.Archive()});
    EXPECT_THAT(r.out, testing::HasSubstr("\ncaf\u00e9.tex\t4\t100\t104\n"));
    r = RunCli({"extract", work.Archive(), work.Out()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "x.p written as x (2).p.\n");
    EXPECT_TRUE(IsClosingLine(r.out, "3 files (10 bytes) extracted in ")) << r.out;
    EXPECT_EQ(ReadBytes(work.out / fs::path(u8"caf\u00e9.tex")), "cafe");
    EXPECT_EQ(ReadBytes(work.out / "x.p"), "one");
    EXPECT_EQ(ReadBytes(work.out / "x (2).p"), "two");

    fs::remove_all(work.out);
    fs::create_directory(work.out);
    r = RunCli({"extract", work.Archive(), work.Out(), "caf\u00e9.tex"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(FilesIn(work.out), std::set<std::string>{"caf\u00e9.tex"});

    // The case twins of battle.lgp: two files here, a rename where Windows' rules hold.
    Work battle(tesserine::testkit::BattleLikeArchive());
    r = RunCli({"extract", battle.Archive(), battle.Out()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
#ifdef _WIN32
    EXPECT_EQ(r.err, "RTAA written as RTAA (2).\nrtaa written as rtaa (3).\n");
#else
    EXPECT_EQ(r.err, "rtaa written as rtaa (2).\n");
#endif
    EXPECT_EQ(FilesIn(battle.out).size(), 3u);
}

TEST(CliExtract, SkipExistingWritesOnlyNewFiles) {
    TempFolder dir;
    ExampleArchive().Save(dir / "three.lgp");
    const fs::path out = dir / "out";
    fs::create_directory(out);
    WriteBytes(out / "B.TEX", "kept");
    WriteBytes(out / "C.TEX", "kept too");
    for (const char* option : {"-n", "--skip-existing"}) {
        SCOPED_TRACE(option);
        fs::remove(out / "A.TEX");
        const auto r = RunCli({"extract", option, U8(dir / "three.lgp"), U8(out)});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "2 existing files skipped.\n");
        EXPECT_EQ(r.out.rfind("1 of 3 files (5,000 bytes) extracted in ", 0), 0u) << r.out;
        EXPECT_EQ(ReadBytes(out / "B.TEX"), "kept");
        EXPECT_EQ(ReadBytes(out / "C.TEX"), "kept too");
        EXPECT_EQ(ReadBytes(out / "A.TEX").size(), 5000u);
    }
    // Without it every file is replaced.
    const auto r = RunCli({"extract", U8(dir / "three.lgp"), U8(out)});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ReadBytes(out / "B.TEX"), "0123456789");
    EXPECT_EQ(ReadBytes(out / "C.TEX"), "");
}

TEST(CliExtract, KeepGoingOnATruncatedArchiveWritesWhatLiesInsideIt) {
    TempFolder dir;
    auto a = BuildGameArchive({{"a.p", "", "aaa"},
                               {"b.p", "", "bbbb"},
                               {"c.p", "", "cc"},
                               {"d.p", "", "dddddd"},
                               {"e.p", "", "eeeeee"}});
    a.writer.Int32(LgpWriter::EntryOffset(2) + 20, 0x7FFFFFF0); // b.p points past the end
    a.writer.Resize(a.offsets[3] + 24 + 2);                     // cut in d.p's data
    a.writer.Save(dir / "cut.lgp");
    const std::string archive = U8(dir / "cut.lgp");

    auto r = RunCli({"extract", archive, U8(dir / "stop")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(fs::exists(dir / "stop" / "a.p"));

    r = RunCli({"extract", "--keep-going", archive, U8(dir / "on")});
    EXPECT_EQ(r.exitCode, 1);
    const std::string at = "tesserine-cli: " + archive + ": ";
    EXPECT_EQ(r.err, at + "'b.p' is corrupt (entry 1) - skipped\n" + at +
                         "'d.p' is corrupt (entry 3) - skipped\n" + at +
                         "'e.p' is corrupt (entry 4) - skipped\n");
    EXPECT_EQ(r.out.rfind("2 of 5 files (5 bytes) extracted in ", 0), 0u) << r.out;
    EXPECT_TRUE(r.out.ends_with("s - 3 skipped\n")) << r.out;
    EXPECT_EQ(FilesIn(dir / "on"), (std::set<std::string>{"a.p", "c.p"}));
    EXPECT_EQ(ReadBytes(dir / "on" / "c.p"), "cc");
}

TEST(CliExtract, KeepGoingOnACutTableNamesTheEntriesWithoutARecord) {
    TempFolder dir;
    // Seven records counted, the file ends within the fifth: the blocks of the first two lie
    // where the table's third and fourth would be, which are read as they stand.
    LgpWriter w;
    w.Header(7).Entry(1, "a.p", 70).Entry(2, "b.p", 97);
    w.Block(70, "a.p", "aaa").Block(97, "b.p", "bb");
    w.Save(dir / "cut.lgp");
    const std::string archive = U8(dir / "cut.lgp");

    const auto r = RunCli({"extract", "--keep-going", archive, U8(dir / "on")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("tesserine-cli: " + archive +
                         ": entries 4 to 6 of 7 lie beyond the end of the archive at "
                         "byte 123 - skipped\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.out.find(" of 7 files ("), std::string::npos) << r.out;
    EXPECT_EQ(ReadBytes(dir / "on" / "a.p"), "aaa");
    EXPECT_EQ(ReadBytes(dir / "on" / "b.p"), "bb");
}

#ifdef _WIN32
// Windows holds no file of these names, or takes them for another file, on either route
// under Wine: each is skipped as an unsafe name and nothing else is touched.
TEST(CliExtract, KeepGoingSkipsNamesWindowsRefuses) {
    for (const wchar_t* ordinary : {static_cast<const wchar_t*>(nullptr), L"1"}) {
        SCOPED_TRACE(ordinary ? "ordinary paths" : "host paths");
        ::SetEnvironmentVariableW(L"TESSERINE_ORDINARY_PATHS", ordinary);
        TempFolder dir;
        const fs::path out = dir / "out";
        fs::create_directories(out / "longfoldername");
        tesserine::testkit::WriteBytes(out / "longfilename.tex", "long");
        // Asked of the file's own folder alone: a short name of the whole path reads every
        // folder on the way, and under load Wine's read of the shared temporary folder,
        // which other suites change meanwhile, came up empty for over a second.
        auto shortName = [](const fs::path& path) {
            std::string name;
            for (int attempt = 0; attempt < 50 && name.find('~') == name.npos; ++attempt) {
                if (attempt > 0) {
                    ::Sleep(20);
                }
                WIN32_FIND_DATAW found{};
                HANDLE find = ::FindFirstFileW(path.c_str(), &found);
                if (find != INVALID_HANDLE_VALUE) {
                    ::FindClose(find);
                    name = U8(fs::path(found.cAlternateFileName));
                }
            }
            return name;
        };
        const std::string shortFolder = shortName(out / "longfoldername");
        const std::string shortFile = shortName(out / "longfilename.tex");
        ASSERT_NE(shortFolder.find('~'), std::string::npos) << shortFolder;
        ASSERT_NE(shortFile.find('~'), std::string::npos) << shortFile;

        auto a = BuildGameArchive({{"b?c.p", "", "1"},
                                   {"NUL", "", "2"},
                                   {"com1.txt", "", "3"},
                                   {"a\x01"
                                    "b.p",
                                    "", "4"},
                                   {"x.p", "longfoldername", "5"},
                                   {"x.p", shortFolder, "6"},
                                   {shortFile, "", "7"},
                                   {"ok.p", "", "8"}});
        a.writer.Save(dir / "names.lgp");
        const auto r = RunCli({"extract", "--keep-going", U8(dir / "names.lgp"), U8(out)});
        EXPECT_EQ(r.exitCode, 1) << r.err;
        for (const std::string& name :
             {std::string("'b?c.p'"), std::string("'NUL'"), std::string("'com1.txt'"),
              std::string("'a\\x01b.p'"), "'" + shortFolder + "/x.p'", "'" + shortFile + "'"}) {
            EXPECT_NE(r.err.find(name + ": not a file name on Windows"), std::string::npos)
                << name << "\n"
                << r.err;
        }
        EXPECT_TRUE(r.out.ends_with("s - 6 skipped\n")) << r.out;
        EXPECT_EQ(FilesIn(out),
                  (std::set<std::string>{"longfilename.tex", "longfoldername", "ok.p"}));
        EXPECT_EQ(ReadBytes(out / "longfilename.tex"), "long");
        EXPECT_EQ(FilesIn(out / "longfoldername"), std::set<std::string>{"x.p"});
        EXPECT_EQ(ReadBytes(out / "longfoldername" / "x.p"), "5");
    }
    ::SetEnvironmentVariableW(L"TESSERINE_ORDINARY_PATHS", nullptr);
}
#endif

TEST(CliExtractPng, TexturesBecomePngAndTheRestStaysAsItIs) {
    ContentWork work;
    CliResult r = RunCli({"extract", "--png", work.Archive(), work.Out()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(FilesIn(work.out), (std::set<std::string>{"aaaa.tex.png", "rtaa.png", "rtaa (2).png",
                                                        "aero", "bad.tex", "readme.txt", "blob"}));
    EXPECT_TRUE(fs::exists(work.out / "aero" / "wind_1.t00.png"));
    for (const fs::path& file :
         {work.out / "aaaa.tex.png", work.out / "rtaa.png", work.out / "aero" / "wind_1.t00.png"}) {
        int w = 0, h = 0;
        EXPECT_EQ(PngPixels(ReadBytes(file), w, h), kFirstPalette) << U8(file);
        EXPECT_EQ(w, 2);
        EXPECT_EQ(h, 1);
    }
    // The archive's own rtaa.png came later in the table and gave way.
    EXPECT_EQ(ReadBytes(work.out / "rtaa (2).png"), "not a picture");
    EXPECT_EQ(ReadBytes(work.out / "bad.tex"), BadIndex());
    EXPECT_EQ(ReadBytes(work.out / "readme.txt"), kText);
    EXPECT_EQ(ReadBytes(work.out / "blob"), kData);
    EXPECT_THAT(r.err, testing::HasSubstr("'bad.tex': not a valid texture: pixel (1, 0) takes "
                                          "colour 7 of a palette of 1 - written as it is\n"));
    EXPECT_THAT(r.err, testing::HasSubstr("rtaa.png written as rtaa (2).png."));
    EXPECT_THAT(r.out, testing::StartsWith("7 files ("));
    EXPECT_THAT(r.out, testing::HasSubstr(" bytes) extracted in "));
}

TEST(CliExtractPng, AllPalettesAddsNumberedPictures) {
    ContentWork work;
    CliResult r = RunCli(
        {"extract", "--png", "--all-palettes", work.Archive(), work.Out(), "aaaa.tex", "blob"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(FilesIn(work.out), (std::set<std::string>{"aaaa.tex.png", "aaaa.tex.2.png", "blob"}));
    int w = 0, h = 0;
    EXPECT_EQ(PngPixels(ReadBytes(work.out / "aaaa.tex.png"), w, h), kFirstPalette);
    EXPECT_EQ(PngPixels(ReadBytes(work.out / "aaaa.tex.2.png"), w, h), kSecondPalette);
    EXPECT_THAT(r.out, testing::StartsWith("3 files ("));

    fs::remove_all(work.out);
    CliResult alone = RunCli({"extract", "--all-palettes", work.Archive(), work.Out(), "rtaa"});
    EXPECT_EQ(alone.exitCode, 0) << alone.err;
    EXPECT_EQ(FilesIn(work.out), (std::set<std::string>{"rtaa.png", "rtaa.2.png"}));
}

// Full palettes of 256 colours, as the game's textures have: the plan tells them by their
// header alone, and every palette's picture comes out exact.
TEST(CliExtractPng, FullPalettesComeOutPixelForPixel) {
    TempFolder dir;
    TexSpec s;
    s.width = 40;
    s.height = 30;
    s.palettes = 2;
    for (std::uint32_t c = 0; c < 512; ++c) {
        s.colours.push_back(0xFF000000u | (c * 0x00030507u));
    }
    for (std::uint32_t i = 0; i < s.width * s.height; ++i) {
        s.pixels += static_cast<char>((i / 7 + i % 5 * 31) & 0xFF);
    }
    BuildGameArchive({{"full.tex", "", BuildTex(s)}}).writer.Save(dir / "full.lgp");
    CliResult r =
        RunCli({"extract", "--all-palettes", U8(dir / "full.lgp"), U8(dir / "out"), "full.tex"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(FilesIn(dir / "out"), (std::set<std::string>{"full.tex.png", "full.tex.2.png"}));
    for (std::uint32_t k = 0; k < 2; ++k) {
        std::vector<std::uint8_t> expected;
        for (char index : s.pixels) {
            const std::uint32_t c = s.colours[k * 256 + static_cast<std::uint8_t>(index)];
            expected.insert(expected.end(), {std::uint8_t(c >> 16), std::uint8_t(c >> 8),
                                             std::uint8_t(c), std::uint8_t(c >> 24)});
        }
        int w = 0, h = 0;
        const fs::path png = dir / "out" / (k == 0 ? "full.tex.png" : "full.tex.2.png");
        EXPECT_EQ(PngPixels(ReadBytes(png), w, h), expected) << k;
        EXPECT_EQ(w, 40);
        EXPECT_EQ(h, 30);
    }
}

// The attack on a run: once the first files exist, a folder of the output is swapped for a
// link to another folder in one atomic step. Nothing may land there, on every route, and a
// run that notices says why.
TEST(CliExtract, AFolderSwappedForALinkDuringTheRunWritesNothingOutside) {
    TempFolder work;
    WriteMagicLikeArchive(work / "magic.lgp", 3000, 1400);
#ifdef _WIN32
    const std::vector<const wchar_t*> routes{nullptr, L"1"};
#else
    const std::vector<const wchar_t*> routes{nullptr};
#endif
    int run = 0;
    for (const wchar_t* ordinary : routes) {
#ifdef _WIN32
        ::SetEnvironmentVariableW(L"TESSERINE_ORDINARY_PATHS", ordinary);
#endif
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
            while (!fs::exists(out / "ff7" / "data", error) &&
                   std::chrono::steady_clock::now() < until) {
                std::this_thread::yield();
            }
            error = ExchangePaths(out / "ff7", link, out / "ff7" / "data");
            extract.join();
            ASSERT_FALSE(error) << error.message();
            std::size_t outside = 0;
            for (auto it = fs::recursive_directory_iterator(target); it != fs::end(it); ++it) {
                ++outside;
            }
            EXPECT_EQ(outside, 0u) << r.err;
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

} // namespace
