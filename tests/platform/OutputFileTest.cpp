// Output files: the previous file stays whole until the new one is complete, links of the
// name are replaced rather than written through, and nothing is left behind on failure.
#include "platform/File.h"

#include "HostTools.h"
#include "LgpWriter.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <system_error>
#include <tuple>

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdlib>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

using namespace tesserine;
using testkit::ExchangePaths;
using testkit::FilesIn;
using testkit::MakeSymlink;
using testkit::MountedFolder;
using testkit::ReadBytes;
using testkit::TempFolder;
using testkit::WriteBytes;
namespace fs = std::filesystem;

namespace {

using Names = std::set<std::string>;

#ifndef _WIN32
// True where the output folder hears of a move of its subfolders: Linux, through /proc.
bool WatchesMoves() {
#ifdef __linux__
    // Linux alone is not enough: the answer is false where /proc is not mounted.
    return fs::exists("/proc/self/fd");
#else
    return false;
#endif
}
#endif

// Run in a plain folder and one whose name needs the wide-character calls; on Windows
// also through ordinary paths, the route that Wine otherwise takes only on Windows; on
// Linux by each way a file takes its name (linked unnamed by its descriptor or its /proc
// link, or a named temporary renamed), whichever the system would choose.
class OutputFileTest
    : public ::testing::TestWithParam<std::tuple<const char8_t*, bool, const char*>> {
protected:
    // Sets the route before the test body makes its first output folder. The variable belongs to
    // the whole process, so the destructor has to clear it again or later tests would inherit it.
    OutputFileTest() {
#ifdef _WIN32
        ::SetEnvironmentVariableW(L"TESSERINE_ORDINARY_PATHS", Ordinary() ? L"1" : nullptr);
#else
        ::setenv("TESSERINE_OUTPUT_ROUTE", std::get<2>(GetParam()), 1);
#endif
    }
    ~OutputFileTest() override {
#ifdef _WIN32
        ::SetEnvironmentVariableW(L"TESSERINE_ORDINARY_PATHS", nullptr);
#else
        ::unsetenv("TESSERINE_OUTPUT_ROUTE");
#endif
    }
    static bool Ordinary() {
        return std::get<1>(GetParam());
    }
    // True when the file is written without a name until it takes the target's.
    static bool Unnamed() {
#ifdef __linux__
        // Turned into a string first, because comparing the pointer with the literal would compare
        // addresses. The routes "empty-path" and "proc" therefore count as unnamed.
        return std::string(std::get<2>(GetParam())) != "named";
#else
        return false;
#endif
    }

    TempFolder dir_{std::get<0>(GetParam())};
    // Holds the targets of links, so that a write which follows a link out of the output folder
    // shows up here.
    TempFolder outside_;
};

// Runs both kinds of link through both ways of writing. A hard link shares its contents with the
// victim, so for it the unchanged victim is the proof that a new file took the name.
TEST_P(OutputFileTest, LinksOfTheNameAreReplacedNotWrittenThrough) {
    const fs::path victim = outside_ / "victim.bin";
    for (bool symbolic : {true, false}) {
        for (bool throughFolder : {false, true}) {
            SCOPED_TRACE(std::string(symbolic ? "symbolic" : "hard") +
                         (throughFolder ? " link, output folder" : " link, whole-file write"));
            WriteBytes(victim, "keep");
            const fs::path link = dir_ / "B.TEX";
            // Removes the link or file left by the previous round, not what a link points to, so
            // the name is free for the next link.
            fs::remove(link);
            std::error_code error = symbolic ? MakeSymlink(victim, link)
                                             : (fs::create_hard_link(victim, link, error), error);
            if (error) {
                GTEST_SKIP() << "no links here: " << error.message();
            }
            if (throughFolder) {
                OutputFolder folder(dir_.Path());
                OutputFile file = folder.Create("B.TEX");
                ASSERT_TRUE(file.IsOpen()) << file.ErrorText();
                ASSERT_TRUE(file.Write("new", 3));
                ASSERT_TRUE(file.Commit()) << file.ErrorText();
            } else {
                ASSERT_TRUE(WriteWholeFile(link, "new", 3));
            }
            EXPECT_EQ(ReadBytes(victim), "keep");
            EXPECT_FALSE(fs::is_symlink(link));
            EXPECT_EQ(ReadBytes(link), "new");
            // The folder must hold this one name, so a temporary file left by either way of
            // writing fails the test.
            EXPECT_EQ(FilesIn(dir_.Path()), Names{"B.TEX"});
        }
    }
}

// Follows an unfinished file through two moves. The emptied source must refuse to commit, and the
// block ends while the folder still exists, so the files have to clean up after themselves.
TEST_P(OutputFileTest, NothingIsLeftOfAFileNeverCommitted) {
    WriteBytes(dir_ / "A.TEX", "previous");
    OutputFolder folder(dir_.Path());
    {
        OutputFile file = folder.Create("A.TEX");
        ASSERT_TRUE(file.IsOpen()) << file.ErrorText();
        ASSERT_TRUE(file.Write("half", 4));
        OutputFile moved = std::move(file);
        EXPECT_FALSE(file.IsOpen());
        EXPECT_FALSE(file.Commit());
        OutputFile fresh = folder.Create("C.TEX");
        ASSERT_TRUE(fresh.IsOpen());
        // Assigning over an open file discards the unfinished C.TEX it held. It now owns the
        // half-written A.TEX, which goes at the end of the block.
        fresh = std::move(moved); // the file it held goes
    }
    EXPECT_EQ(FilesIn(dir_.Path()), Names{"A.TEX"});
    EXPECT_EQ(ReadBytes(dir_ / "A.TEX"), "previous");
}

TEST_P(OutputFileTest, AFolderThatTakesTheNameMeanwhileStays) {
    OutputFolder folder(dir_.Path());
    OutputFile file = folder.Create("A.TEX");
    ASSERT_TRUE(file.IsOpen()) << file.ErrorText();
    ASSERT_TRUE(file.Write("new", 3));
    // A named temporary is visible in the folder before the commit, while an unnamed file is not,
    // hence one name or none.
    EXPECT_EQ(FilesIn(dir_.Path()).size(), Unnamed() ? 0u : 1u);
    // The folder takes the name after the file was started, so the clash can first be noticed at
    // the commit. It is given contents to prove that the folder found afterwards is the same one,
    // untouched.
    fs::create_directory(dir_ / "A.TEX");
    WriteBytes(dir_ / "A.TEX" / "inner", "kept");
    EXPECT_FALSE(file.Commit());
    EXPECT_FALSE(file.ErrorText().empty());
    EXPECT_EQ(ReadBytes(dir_ / "A.TEX" / "inner"), "kept");
    // The file object is still alive here, so the failed commit itself must have removed any
    // temporary file.
    EXPECT_EQ(FilesIn(dir_.Path()), Names{"A.TEX"});
}

TEST_P(OutputFileTest, CopiesRangesExactlyAndFailsShortReads) {
    std::string bytes(3 << 19, '\0'); // larger than one buffer of the copy
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The byte alone would repeat after 256 places; adding i / 977 breaks that pattern, so a
        // block copied from the wrong offset does not compare equal.
        bytes[i] = static_cast<char>(i * 131 + i / 977);
    }
    WriteBytes(outside_ / "source.bin", bytes);
    auto source = ReadOnlyFile::Open(outside_ / "source.bin");
    ASSERT_TRUE(source.IsOpen());
    WriteBytes(dir_ / "out.bin", "previous");
    OutputFolder folder(dir_.Path());

    OutputFile file = folder.Create("out.bin");
    // Takes the bytes from offset 5 up to 4 before the end. The next copy starts at source offset
    // 0 but is added after this one, so the source offset and the place in the output are
    // independent.
    ASSERT_EQ(file.CopyFrom(source, 5, bytes.size() - 9), OutputFile::CopyResult::Ok);
    ASSERT_EQ(file.CopyFrom(source, 0, 4), OutputFile::CopyResult::Ok);
    ASSERT_TRUE(file.Write("!", 1));
    ASSERT_TRUE(file.Commit()) << file.ErrorText();
    EXPECT_EQ(ReadBytes(dir_ / "out.bin"),
              bytes.substr(5, bytes.size() - 9) + bytes.substr(0, 4) + "!");

    // Both ranges ask for 4 bytes: the first finds 3 before the end, the second starts 10 past it.
    // Either way the file must then refuse to commit.
    for (std::int64_t offset : {std::int64_t(bytes.size()) - 3, std::int64_t(bytes.size()) + 10}) {
        OutputFile shortFile = folder.Create("out.bin");
        EXPECT_EQ(shortFile.CopyFrom(source, offset, 4), OutputFile::CopyResult::ReadShort);
        EXPECT_FALSE(shortFile.Commit());
        EXPECT_FALSE(shortFile.ErrorText().empty());
    }
    // The earlier output is still there: size - 9 bytes, then 4, then 1 make size - 4.
    EXPECT_EQ(ReadBytes(dir_ / "out.bin").size(), bytes.size() - 4);
    EXPECT_EQ(FilesIn(dir_.Path()), Names{"out.bin"});
}

TEST_P(OutputFileTest, SubfoldersAreMadeButNeverThroughALinkOrAFile) {
    OutputFolder folder(dir_.Path());
    OutputFile file = folder.Create("ff7/data/battle/wind_1.p");
    ASSERT_TRUE(file.IsOpen()) << file.ErrorText();
    ASSERT_TRUE(file.Write("wind", 4));
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(ReadBytes(dir_ / "ff7" / "data" / "battle" / "wind_1.p"), "wind");
    // Nothing is written before this commit, so it also shows that an empty file is a valid
    // result.
    ASSERT_TRUE(folder.Create("ff7/data/x.p").Commit()); // along folders that exist

    WriteBytes(dir_ / "plain", "file");
    EXPECT_FALSE(folder.Create("plain/x.p").IsOpen());
    // Refused at once, or when the written file would take the name.
    EXPECT_FALSE(folder.Create("ff7/data").Commit()) << "a folder of the name stays";
    EXPECT_TRUE(fs::is_directory(dir_ / "ff7" / "data" / "battle"));
    // Paths that step up, name the current folder or are empty are refused when the file is
    // created, before anything is written.
    for (const char* bad : {"../x.p", "a/../../x.p", "./x.p", ""}) {
        SCOPED_TRACE(bad);
        OutputFile refused = folder.Create(fs::u8path(bad));
        EXPECT_FALSE(refused.IsOpen());
        EXPECT_FALSE(refused.ErrorText().empty());
    }

    const std::error_code error = MakeSymlink(outside_.Path(), dir_ / "linked");
    // Without links the rest of the test still counts, so only this part is left out, and the
    // names expected at the end depend on it too.
    if (!error) {
        OutputFile through = folder.Create("linked/x.p");
        EXPECT_FALSE(through.IsOpen());
        EXPECT_FALSE(through.ErrorText().empty());
        EXPECT_TRUE(FilesIn(outside_.Path()).empty());
    }
    EXPECT_EQ(FilesIn(dir_.Path()),
              (error ? Names{"ff7", "plain"} : Names{"ff7", "linked", "plain"}));
}

// A folder of the output swapped for a link to another folder while files are made,
// written or renamed: nothing lands in the other folder, and the run hears why. A file
// already started gets no name in the folder moved away either, where the system tells of
// the move (Linux) and on Windows; elsewhere it goes on there.
TEST_P(OutputFileTest, AFolderSwappedForALinkLetsNothingOut) {
    // The points at which the swap happens. Whatever the stage, the first file has already been
    // made in the subfolder, so the output folder has entered it before it is swapped.
    enum class Stage { BeforeCreate, BeforeWrite, BeforeCommit };
    for (Stage stage : {Stage::BeforeCreate, Stage::BeforeWrite, Stage::BeforeCommit}) {
        SCOPED_TRACE(static_cast<int>(stage));
        // Each stage gets its own output folder and link, so a swap in one round does not disturb
        // the next.
        const fs::path out = dir_ / std::to_string(static_cast<int>(stage));
        const fs::path link = dir_ / ("link" + std::to_string(static_cast<int>(stage)));
        const TempFolder target;
        fs::create_directories(out / "ff7");
        if (std::error_code error = MakeSymlink(target.Path(), link)) {
            GTEST_SKIP() << "no links here: " << error.message();
        }
        OutputFolder folder(out);
        ASSERT_TRUE(folder.Create("ff7/first.p").Commit());
        // A failed ASSERT in here leaves just the lambda; the test itself goes on.
        auto swap = [&] {
            const std::error_code error = ExchangePaths(out / "ff7", link, out / "ff7" / "first.p");
            ASSERT_FALSE(error) << error.message();
        };
        if (stage == Stage::BeforeCreate) {
            swap();
        }
        OutputFile file = folder.Create("ff7/second.p");
        if (stage == Stage::BeforeWrite) {
            swap();
        }
        // The result is kept, not asserted, because creating, writing or committing may be the
        // step that refuses. What matters is whether the file ended up with a name.
        const bool written = file.Write("second", 6);
        if (stage == Stage::BeforeCommit) {
            swap();
        }
        const bool committed = written && file.Commit();
        // A commit can succeed only if the file was started before the swap, and then only on a
        // system that does not hear of the move. The file then belongs to the folder moved away,
        // not to the link's target.
        if (committed) {
            EXPECT_NE(stage, Stage::BeforeCreate);
#ifdef _WIN32
            ADD_FAILURE() << "Windows went on through the swapped folder";
#else
            EXPECT_FALSE(WatchesMoves()) << "named in the folder moved away";
#endif
        } else {
            EXPECT_TRUE(file.ThroughLink()) << file.ErrorText();
            EXPECT_EQ(file.ErrorText(), "a folder on the way is a link");
        }
        OutputFile next = folder.Create("ff7/third.p");
        // A new file has to fail at one of the three steps, wherever the system notices the link
        // first.
        EXPECT_FALSE(next.IsOpen() && next.Write("third", 5) && next.Commit());
        EXPECT_TRUE(next.ThroughLink()) << next.ErrorText();
        // Checked whether or not the commit succeeded: the link's target must stay empty in both
        // cases.
        EXPECT_TRUE(FilesIn(target.Path()).empty());
#ifndef _WIN32
        if (WatchesMoves()) {
            EXPECT_EQ(FilesIn(link), Names{"first.p"}); // the folder moved away
        }
#endif
    }
}

// Files started ahead by a thread that would wait: the next file of their folder takes
// one, and those never taken leave nothing behind.
TEST_P(OutputFileTest, SpareFilesAreTakenOrLeaveNothing) {
    {
        // The block ends the folder's life before the checks, since the spare files that nothing
        // took have to be gone by then.
        OutputFolder folder(dir_.Path());
        EXPECT_FALSE(folder.StartSpare("sub/early.p")); // a folder not entered yet
        ASSERT_TRUE(folder.Create("sub/a.p").Commit());
        const bool started = folder.StartSpare("sub/b.p");
        // A spare needs both a folder that starts files alongside and a route that writes without
        // a name; with named temporaries none is started.
        EXPECT_EQ(started, folder.StartsFilesAlongside() && Unnamed());
        OutputFile b = folder.Create("sub/b.p");
        ASSERT_TRUE(b.Write("bee", 3));
        ASSERT_TRUE(b.Commit());
        // Neither spare is taken by a later file. The results are ignored, because on some routes
        // no spare is started and the folder must look the same afterwards.
        folder.StartSpare("sub/c.p");
        folder.StartSpare("top.p");
    }
    EXPECT_EQ(FilesIn(dir_ / "sub"), (Names{"a.p", "b.p"}));
    EXPECT_EQ(ReadBytes(dir_ / "sub" / "b.p"), "bee");
    EXPECT_EQ(FilesIn(dir_.Path()), Names{"sub"});
}

#ifndef _WIN32
// More subfolders than a run holds open: those beyond are opened again for each file and
// checked against the folder first entered, and a move of one is heard all the same.
TEST_P(OutputFileTest, FoldersBeyondTheHeldOnesAreCheckedToo) {
    const fs::path out = dir_ / "many";
    const fs::path link = dir_ / "many-link";
    const TempFolder target;
    fs::create_directory(out);
    if (std::error_code error = MakeSymlink(target.Path(), link)) {
        GTEST_SKIP() << "no links here: " << error.message();
    }
    OutputFolder folder(out);
    constexpr int kFolders = 300;
    for (int k = 0; k < kFolders; ++k) {
        const std::string sub = "d" + std::to_string(k);
        // The first file enters the subfolder and the second comes back to it, which for the later
        // subfolders means opening it again.
        ASSERT_TRUE(folder.Create(sub + "/a.p").Commit()) << k;
        ASSERT_TRUE(folder.Create(sub + "/b.p").Commit()) << k;
    }
    // Uses the last of the 300 subfolders, numbered from 0, and leaves the file uncommitted so
    // that the swap falls between writing and naming.
    OutputFile started = folder.Create("d299/c.p");
    ASSERT_TRUE(started.Write("c", 1));
    ASSERT_FALSE(ExchangePaths(out / "d299", link, out / "d299" / "a.p"));
    // Where moves are not reported, the outcome of the commit is left open, but the link's target
    // must be empty all the same.
    if (WatchesMoves()) {
        EXPECT_FALSE(started.Commit());
        EXPECT_TRUE(started.ThroughLink());
        EXPECT_EQ(FilesIn(link), (Names{"a.p", "b.p"}));
    }
    EXPECT_TRUE(FilesIn(target.Path()).empty());
}
#endif

#ifdef _WIN32
const auto kOrdinaryPaths = ::testing::Bool();
// Windows does not read the route, so one empty value keeps the tuple's shape without repeating
// the tests.
const auto kRoutes = ::testing::Values("");
#else
const auto kOrdinaryPaths = ::testing::Values(false);
const auto kRoutes = ::testing::Values("empty-path", "proc", "named");
#endif
// Two folder names combine with two settings and one route on Windows, 4 runs of each test, and
// with one setting and three routes elsewhere, 6 runs.
INSTANTIATE_TEST_SUITE_P(
    Folders, OutputFileTest,
    ::testing::Combine(::testing::Values(u8"", u8"\u00dcn\u00efc\u00f8d\u00e9 \u65e5\u672c"),
                       kOrdinaryPaths, kRoutes));

TEST(OutputFile, AFullDiskKeepsThePreviousFileAndLeavesNoTemporaryFile) {
    MountedFolder disk("tmpfs", "size=1m");
    if (!disk.Mounted()) {
        GTEST_SKIP() << "cannot mount a small disk: " << disk.Reason();
    }
    TempFolder sourceDir;
    // 2 MiB for a disk of 1 MiB, so the write must run out of space partway whatever else the disk
    // holds.
    const std::string big(2 << 20, 'b');
    WriteBytes(sourceDir / "big.bin", big);
    auto source = ReadOnlyFile::Open(sourceDir / "big.bin");
    WriteBytes(disk.Path() / "BIG.BIN", "previous");

    EXPECT_FALSE(WriteWholeFile(disk.Path() / "BIG.BIN", big.data(), big.size()));
    EXPECT_EQ(ReadBytes(disk.Path() / "BIG.BIN"), "previous");
    EXPECT_EQ(FilesIn(disk.Path()), Names{"BIG.BIN"});

    OutputFolder folder(disk.Path());
    OutputFile file = folder.Create("BIG.BIN");
    ASSERT_TRUE(file.IsOpen());
    // The source is complete, so the result must blame the writing side and not report a short
    // read.
    EXPECT_EQ(file.CopyFrom(source, 0, big.size()), OutputFile::CopyResult::WriteFailed);
    EXPECT_FALSE(file.ErrorText().empty());
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(ReadBytes(disk.Path() / "BIG.BIN"), "previous");
    EXPECT_EQ(FilesIn(disk.Path()), Names{"BIG.BIN"});
}

#ifdef _WIN32
TEST(OutputFolder, CaseRuleOfTheFolder) {
    TempFolder dir;
    EXPECT_TRUE(OutputFolder(dir.Path()).IgnoresCase());
    EXPECT_TRUE(FilesIn(dir.Path()).empty());
}

// Fills the folder with names in one case and writes to them in another. The caller runs it once
// for each kind of path and supplies a fresh folder, as the count of names near the end depends on
// it.
void ExpectReplacedAsWindowsDoes(const TempFolder& dir) {
    WriteBytes(dir / "a.tex", "old a");
    WriteBytes(dir / u8"caf\u00e9.tex", "old caf\u00e9");
    fs::create_directories(dir / "Aero" / "Fx");
    WriteBytes(dir / "Aero" / "Fx" / "wind.p", "old wind");
    OutputFolder folder(dir.Path());
    // The name asked for and the name under which the contents must be found afterwards.
    struct Case {
        const char8_t* entry;
        const char8_t* existing;
    };
    for (const Case& c :
         {Case{u8"A.TEX", u8"a.tex"}, Case{u8"CAF\u00c9.TEX", u8"caf\u00e9.tex"},
          Case{u8"new.tex. .", u8"new.tex"}, Case{u8"\u65e5\u672c.p", u8"\u65e5\u672c.p"},
          Case{u8"AERO/fx/WIND.P", u8"Aero/Fx/wind.p"},
          Case{u8"aero/FX/new.p", u8"Aero/Fx/new.p"}}) {
        SCOPED_TRACE(reinterpret_cast<const char*>(c.entry));
        OutputFile file = folder.Create(fs::path(c.entry));
        ASSERT_TRUE(file.IsOpen()) << file.ErrorText();
        ASSERT_TRUE(file.Write("new", 3));
        ASSERT_TRUE(file.Commit()) << file.ErrorText();
        EXPECT_EQ(ReadBytes(dir / fs::path(c.existing)), "new");
    }
    EXPECT_EQ(FilesIn(dir / "Aero" / "Fx"), (Names{"new.p", "wind.p"}));
    for (const char* invalid : {"a?b.tex", "a\x01.tex", "x<y"}) {
        SCOPED_TRACE(invalid);
        OutputFile file = folder.Create(invalid); // may fail only when it takes the name
        EXPECT_FALSE(file.IsOpen() && file.Commit());
        EXPECT_FALSE(file.ErrorText().empty());
    }
    // The five are a.tex, the accented name, Aero, new.tex and the Japanese name. Anything more
    // would be a second spelling or the remains of a refused file.
    EXPECT_EQ(FilesIn(dir.Path()).size(), 5u);
    for (const char* device : {"NUL", "aux.tex", "COM1 .p"}) {
        SCOPED_TRACE(device);
        OutputFile file = folder.Create(device);
        // Both outcomes are accepted, refusal or a real file, but a file reported as committed
        // must give its contents back.
        if (file.IsOpen()) { // a system where the name is a file again
            ASSERT_TRUE(file.Write("x", 1));
            ASSERT_TRUE(file.Commit());
            EXPECT_EQ(ReadBytes(dir / device), "x");
        }
    }
}

TEST(OutputFolder, ReplacesAFileOfAnotherCaseAsWindowsDoes) {
    // A null value deletes the variable, so the first round takes the default route. The cast
    // gives both list elements the same type.
    for (const wchar_t* ordinary : {static_cast<const wchar_t*>(nullptr), L"1"}) {
        SCOPED_TRACE(ordinary ? "ordinary paths" : "the route of the run");
        ::SetEnvironmentVariableW(L"TESSERINE_ORDINARY_PATHS", ordinary);
        TempFolder dir;
        ExpectReplacedAsWindowsDoes(dir);
    }
    ::SetEnvironmentVariableW(L"TESSERINE_ORDINARY_PATHS", nullptr);
}

TEST(OutputFolder, AShortNameOfAnotherFileIsNotWrittenOverIt) {
    ::SetEnvironmentVariableW(L"TESSERINE_ORDINARY_PATHS", L"1");
    // The alias of a file, and of a folder on the way to one.
    for (const char* written : {"longername.tex", "longerfolder/a.tex"}) {
        SCOPED_TRACE(written);
        TempFolder dir;
        OutputFolder folder(dir.Path());
        const fs::path path = written;
        OutputFile file = folder.Create(path);
        ASSERT_TRUE(file.IsOpen() && file.Write("long", 4) && file.Commit()) << file.ErrorText();
        const fs::path first = *path.begin();
        const std::wstring full = (dir / first).wstring();
        std::wstring alias(MAX_PATH, L'\0');
        // The call returns the length without the terminator, or 0 on failure, so this trims the
        // buffer to the alias or empties it.
        alias.resize(::GetShortPathNameW(full.c_str(), alias.data(), MAX_PATH));
        alias = fs::path(alias).filename().wstring();
        // An empty alias, or one equal to the long name apart from case, means that there is no
        // separate short name to test. The variable is cleared first because skipping leaves the
        // test at once.
        if (alias.empty() ||
            ::CompareStringOrdinal(alias.c_str(), -1, first.c_str(), -1, TRUE) == CSTR_EQUAL) {
            ::SetEnvironmentVariableW(L"TESSERINE_ORDINARY_PATHS", nullptr);
            GTEST_SKIP() << "no short names here";
        }
        // An entry named like the alias is another file, which it must not replace.
        fs::path twinName = alias;
        // Puts the alias in place of the first part alone and keeps the rest, so for the folder
        // case the path becomes the alias followed by a.tex.
        for (auto part = std::next(path.begin()); part != path.end(); ++part) {
            twinName /= *part;
        }
        OutputFile twin = folder.Create(twinName);
        // The clash may be refused on creation or at the commit; both are fine as long as an error
        // text is given and the long-named file is unchanged.
        if (twin.IsOpen()) {
            ASSERT_TRUE(twin.Write("alias", 5));
            EXPECT_FALSE(twin.Commit()) << "wrote over the file of the short name";
        }
        EXPECT_FALSE(twin.ErrorText().empty());
        EXPECT_EQ(ReadBytes(dir / written), "long");
        EXPECT_EQ(FilesIn(dir.Path()), Names{first.string()});
    }
    ::SetEnvironmentVariableW(L"TESSERINE_ORDINARY_PATHS", nullptr);
}
#else
TEST(OutputFolder, CaseRuleOfTheFolder) {
    TempFolder plain;
    EXPECT_FALSE(OutputFolder(plain.Path()).IgnoresCase());
    // A file system the check does not know answers through a probe file, which goes again.
    MountedFolder unknown("ramfs", "");
    // Without this mount just these two checks are dropped, and the test goes on to case folding.
    if (unknown.Mounted()) {
        EXPECT_FALSE(OutputFolder(unknown.Path()).IgnoresCase());
        EXPECT_TRUE(FilesIn(unknown.Path()).empty());
    }
    MountedFolder folding("tmpfs", "casefold");
    if (!folding.Mounted()) {
        GTEST_SKIP() << "no case-folding file system here: " << folding.Reason();
    }
    fs::create_directory(folding.Path() / "folded");
    int fd = ::open((folding.Path() / "folded").c_str(), O_RDONLY | O_DIRECTORY);
    int flags = 0;
    // Reads the present flags first, so that adding the case-folding flag leaves the others as
    // they were.
    ASSERT_EQ(::ioctl(fd, FS_IOC_GETFLAGS, &flags), 0);
    flags |= FS_CASEFOLD_FL;
    ASSERT_EQ(::ioctl(fd, FS_IOC_SETFLAGS, &flags), 0);
    ::close(fd);
    // Both folders are on the same mount but only one carries the flag, so the answer must come
    // from the folder itself and not from its file system.
    EXPECT_FALSE(OutputFolder(folding.Path()).IgnoresCase());
    EXPECT_TRUE(OutputFolder(folding.Path() / "folded").IgnoresCase());
}

// A subfolder that another file system is mounted on takes files as any other, the first
// and those after it.
TEST(OutputFolder, ASubfolderThatIsAMountTakesFiles) {
    MountedFolder mount("tmpfs", "size=1m");
    if (!mount.Mounted()) {
        GTEST_SKIP() << "no mounts here: " << mount.Reason();
    }
    // The output folder is the parent of the mount, so the file must be prepared on the mounted
    // side: neither a rename nor a hard link can cross from one file system to another.
    OutputFolder folder(mount.Path().parent_path());
    for (const char* name : {"a.p", "b.p"}) {
        OutputFile file = folder.Create(mount.Path().filename() / name);
        ASSERT_TRUE(file.IsOpen()) << file.ErrorText();
        // Both names are three characters long, so the file's contents are its own name.
        ASSERT_TRUE(file.Write(name, 3));
        ASSERT_TRUE(file.Commit()) << file.ErrorText();
    }
    EXPECT_EQ(FilesIn(mount.Path()), (Names{"a.p", "b.p"}));
}
#endif

} // namespace
