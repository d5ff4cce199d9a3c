/*
 * Runs the built tool end to end: the tests write small archives into temporary folders, start the
 * tool through RunCli or RunCliInTerminal, and compare its exit code, its two outputs and the
 * files it leaves. A Work object sets up an archive with an empty output folder, and a test that
 * extracts several times clears that folder where old files would blur the result. The expected
 * exit codes are 0 for success, 1 for a command that failed on its data or files, and 2 for a
 * command line that could not be understood.
 */
#include "CliRunner.h"
#include "LgpWriter.h"
#include "TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

using tesserine::testkit::CliResult;
using tesserine::testkit::ExampleArchive;
using tesserine::testkit::FilesIn;
using tesserine::testkit::LgpWriter;
using tesserine::testkit::Pattern;
using tesserine::testkit::ReadBytes;
using tesserine::testkit::RunCli;
using tesserine::testkit::TempFolder;
using tesserine::testkit::WriteBytes;
using tesserine::testkit::U8;
namespace fs = std::filesystem;

namespace {

// `head`, then seconds in their shortest form (12, 0.5, 1.25), then "s" and a line feed.
bool IsClosingLine(const std::string& out, const std::string& head) {
    // The 3 stands for at least one digit and the final "s\n". Testing the size first also keeps
    // out.size() - 2 from wrapping around on a very short text.
    if (out.rfind(head, 0) != 0 || out.size() < head.size() + 3 ||
        out.compare(out.size() - 2, 2, "s\n") != 0) {
        return false;
    }
    // What lies between the head and "s\n": "... extracted in 1.25s\n" leaves "1.25".
    const std::string seconds = out.substr(head.size(), out.size() - head.size() - 2);
    const auto point = seconds.find('.');
    // Without a point, `point` is npos and the whole text is taken.
    const std::string whole = seconds.substr(0, point);
    const std::string fraction = point == seconds.npos ? "" : seconds.substr(point + 1);
    auto digits = [](const std::string& t) { return t.find_first_not_of("0123456789") == t.npos; };
    // digits() is true for an empty text, so emptiness is tested apart. "12", "0.5" and "1.25"
    // pass; ".5", "1.", "1.50" and "1.255" fail.
    return !whole.empty() && digits(whole) && digits(fraction) && fraction.size() <= 2 &&
           (point == seconds.npos || (!fraction.empty() && fraction.back() != '0'));
}

// The contents of B.TEX and A.TEX in the example archive. Their sizes, 10 and 5,000, return in the
// expected texts, and C.TEX is empty.
const std::string kB = Pattern(10, 'b');
const std::string kA = Pattern(5000, 'a');

// A work folder holding the archive and an empty output folder "out".
struct Work {
    // Must stay the first member: members are initialised in the order of declaration, and both
    // paths below are built from it.
    TempFolder dir;
    fs::path archive = dir / "three.lgp";
    fs::path out = dir / "out";
    explicit Work(const LgpWriter& w, std::u8string_view leaf = u8"") : dir(leaf) {
        w.Save(archive);
        fs::create_directory(out);
    }
    std::string Archive() const { return U8(archive); }
    std::string Out() const { return U8(out); }
};

TEST(CliList, ShowsTheRowsSortedByNameInTheWindowsTexts) {
    Work work(ExampleArchive(kB, kA));
    CliResult r = RunCli({"list", work.Archive()});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    // End Position is start plus size, as in 2,000 + 5,000 = 7,000. The empty C.TEX starts and
    // ends at 1,000 and has a blank size.
    EXPECT_EQ(r.out, "Name   Size (bytes)  Start Position  End Position\n"
                     "A.TEX         5,000           2,000         7,000\n"
                     "B.TEX            10              97           107\n"
                     "C.TEX                         1,000         1,000\n"
                     "3 files are contained in three.lgp\n");
}

TEST(CliList, TsvGivesPlainNumbers) {
    Work work(ExampleArchive(kB, kA));
    // The option is accepted before and after the archive, with the same result.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"list", "--tsv", work.Archive()}, {"list", work.Archive(), "--tsv"}}) {
        CliResult r = RunCli(args);
        EXPECT_EQ(r.exitCode, 0);
        // For reading by programs: no thousands separators, no closing summary, and a size of 0 is
        // written out instead of left blank.
        EXPECT_EQ(r.out, "Name\tSize (bytes)\tStart Position\tEnd Position\n"
                         "A.TEX\t5000\t2000\t7000\n"
                         "B.TEX\t10\t97\t107\n"
                         "C.TEX\t0\t1000\t1000\n");
    }
}

TEST(CliList, ControlBytesInNamesAreEscaped) {
    LgpWriter w;
    // Printed raw, the bytes from ESC to BEL would set the title of a terminal window, and the
    // line feed would split the row in two.
    w.Header(1).Entry(1, "X\x1b]0;pwn\x07\n.TEX", 100).Block(100, "X", "abc");
    Work work(w);
    CliResult r = RunCli({"list", "--tsv", work.Archive()});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "Name\tSize (bytes)\tStart Position\tEnd Position\n"
                     "X\\x1B]0;pwn\\x07\\x0A.TEX\t3\t100\t103\n");
}

TEST(CliList, AnArchiveThatCannotBeReadFailsWithExitOne) {
    TempFolder dir;
    const fs::path missing = dir / "missing.lgp";
    const fs::path truncated = dir / "short.lgp"; // says 5 entries, holds one
    LgpWriter w;
    w.Header(5).Entry(1, "A.TEX", 16).Resize(41);
    w.Save(truncated);
    // The last message stops after the path, because the reason given for a damaged archive is
    // left open here.
    for (const auto& [path, message] : std::vector<std::pair<fs::path, std::string>>{
             {missing, U8(missing) + ": cannot open: No such file or directory\n"},
             {dir.Path(), U8(dir.Path()) + ": cannot open: Is a directory\n"},
             {truncated, U8(truncated) + ": "}}) {
        SCOPED_TRACE(U8(path));
        for (const char* command : {"list", "extract"}) {
            std::vector<std::string> args{command, U8(path)};
            if (std::string(command) == "extract") {
                // The output folder is the one that holds the archives, so the final FilesIn check
                // would notice anything extracted.
                args.push_back(U8(dir.Path()));
            }
            CliResult r = RunCli(args);
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_EQ(r.out, "");
            // Only the start is compared, which lets the unfinished message of the truncated
            // archive match.
            EXPECT_EQ(r.err.rfind("tesserine-cli: " + message, 0), 0u) << r.err;
        }
    }
    // Neither command created the missing archive or wrote an entry.
    EXPECT_EQ(FilesIn(dir.Path()), std::set<std::string>{"short.lgp"});
}

TEST(CliUsage, BadUsageExitsWithTwoAndPrintsUsage) {
    Work work(ExampleArchive(kB, kA));
    // In order: no command, a misspelt one, a missing archive, one archive too many, an unknown
    // option, a missing folder, and an option that extract does not take.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"lsit", work.Archive()},
        {"list"},
        {"list", work.Archive(), work.Archive()},
        {"list", "--csv", work.Archive()},
        {"extract", work.Archive()},
        {"extract", "--tsv", work.Archive(), work.Out()},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        CliResult r = RunCli(args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_THAT(r.err, testing::HasSubstr("usage: tesserine-cli"));
    }
    // The last case had a valid archive and folder, so an empty folder shows that the command line
    // was refused before any extraction.
    EXPECT_TRUE(FilesIn(work.out).empty());
}

TEST(CliUsage, VersionAndHelpGoToStdoutWithExitZero) {
    // Built from the same macros as the build's version, so a new version number needs no change
    // here.
    const std::string version = "Tesserine " + std::to_string(TESSERINE_VERSION_MAJOR) + "." +
                                std::to_string(TESSERINE_VERSION_MINOR) + " Build " +
                                std::to_string(TESSERINE_VERSION_PATCH) + "\n";
    CliResult r = RunCli({"--version"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, version);
    EXPECT_EQ(r.err, "");

    // A request for help wins over missing operands: `list --help` has no archive and `extract
    // a.lgp --help` no folder, yet both succeed.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--help"}, "usage: tesserine-cli [OPTIONS] COMMAND\n"},
        {{"-h"}, "usage: tesserine-cli [OPTIONS] COMMAND\n"},
        {{"help"}, "usage: tesserine-cli [OPTIONS] COMMAND\n"},
        {{"list", "--help"}, "usage: tesserine-cli list [OPTIONS] ARCHIVE\n"},
        {{"help", "list"}, "usage: tesserine-cli list [OPTIONS] ARCHIVE\n"},
        {{"extract", "-h"}, "usage: tesserine-cli extract [OPTIONS] ARCHIVE FOLDER [NAME...]\n"},
        {{"extract", "a.lgp", "--help"},
         "usage: tesserine-cli extract [OPTIONS] ARCHIVE FOLDER [NAME...]\n"},
    };
    for (const auto& [args, usage] : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        r = RunCli(args);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_THAT(r.out, testing::HasSubstr(usage));
        EXPECT_THAT(r.out, testing::HasSubstr(
                               "Exit status, unless the command says otherwise: 0 on success"));
    }
    // The program's help names every command.
    r = RunCli({"--help"});
    // The line feed and two spaces tie each name to the start of a row, so a mention elsewhere in
    // the text does not count.
    for (const char* command :
         {"\n  list ", "\n  extract ", "\n  verify ", "\n  diff ", "\n  pack "}) {
        EXPECT_THAT(r.out, testing::HasSubstr(command));
    }
}

TEST(CliUsage, ProblemsAreNamedInQuotesBeforeTheCommandsUsage) {
    Work work(ExampleArchive(kB, kA));
    CliResult r = RunCli({"lsit", work.Archive()});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "tesserine-cli: unknown command 'lsit'\n"
                     "usage: tesserine-cli [OPTIONS] COMMAND\n"
                     "Run 'tesserine-cli --help' for more.\n");
    r = RunCli({"extract", "--tsv", work.Archive(), work.Out()});
    EXPECT_EQ(r.exitCode, 2);
    // The wording of the problem is left open. What counts is that the option is named and that
    // the usage shown is that of extract, not of the whole program.
    EXPECT_THAT(r.err, testing::HasSubstr("--tsv"));
    EXPECT_THAT(r.err,
                testing::EndsWith("usage: tesserine-cli extract [OPTIONS] ARCHIVE FOLDER "
                                  "[NAME...]\nRun 'tesserine-cli extract --help' for more.\n"));
}

TEST(CliUsage, OperandsAfterTheEndOfOptionsMayLookLikeOptions) {
    LgpWriter w;
    // Both entries point at the block at 100, so each extracts as "abc" and one block is enough.
    w.Header(2).Entry(1, "-X", 100).Entry(2, "--help", 100).Block(100, "-X", "abc");
    Work work(w);
    // Without the "--" the last word would ask for help and the run would end with 0 but no files.
    CliResult r = RunCli({"extract", work.Archive(), work.Out(), "--", "-X", "--help"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(FilesIn(work.out), (std::set<std::string>{"--help", "-X"}));
    // Here "--tsv" is an archive name, so the failure is one of opening a file, exit code 1, and
    // not of usage. It relies on no file of that name in the current folder.
    r = RunCli({"list", "--", "--tsv"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "tesserine-cli: --tsv: cannot open: No such file or directory\n");
    r = RunCli({"list", work.Archive(), "--", "-b"}); // one operand too many, named as given
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_THAT(r.err, testing::StartsWith("tesserine-cli: The following argument was not "
                                           "expected: -b\n"));
}

TEST(CliExtract, WritesEveryEntryAndTheClosingLine) {
    Work work(ExampleArchive(kB, kA));
    // Longer than the 5,000 new bytes, so a file overwritten without being cut would keep a tail
    // of x.
    WriteBytes(work.out / "A.TEX", std::string(9000, 'x')); // replaced, not appended to
    CliResult r = RunCli({"extract", work.Archive(), work.Out()});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, ""); // no progress display when stderr is no terminal
    // 5,000 + 10 + 0 bytes; the empty entry counts as a file.
    EXPECT_TRUE(IsClosingLine(r.out, "3 files (5,010 bytes) extracted in ")) << r.out;
    EXPECT_EQ(FilesIn(work.out), (std::set<std::string>{"A.TEX", "B.TEX", "C.TEX"}));
    EXPECT_EQ(ReadBytes(work.out / "A.TEX"), kA);
    EXPECT_EQ(ReadBytes(work.out / "B.TEX"), kB);
    EXPECT_EQ(ReadBytes(work.out / "C.TEX"), "");
}

TEST(CliExtract, NamedEntriesOnly) {
    Work work(ExampleArchive(kB, kA));
    // B.TEX is named twice, once behind the "--", but is extracted and counted once: two files
    // with 0 + 10 bytes.
    CliResult r = RunCli({"extract", work.Archive(), work.Out(), "C.TEX", "B.TEX", "--", "B.TEX"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(IsClosingLine(r.out, "2 files (10 bytes) extracted in ")) << r.out;
    EXPECT_EQ(FilesIn(work.out), (std::set<std::string>{"B.TEX", "C.TEX"}));
    EXPECT_EQ(ReadBytes(work.out / "B.TEX"), kB);

    // A name not in the archive is named and fails the command; the others are extracted.
    fs::remove_all(work.out);
    fs::create_directory(work.out);
    r = RunCli({"extract", work.Archive(), work.Out(), "A.TEX", "Z.TEX"});
    // The exit code reports the missing name even though A.TEX was written and the closing line
    // printed.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(IsClosingLine(r.out, "1 files (5,000 bytes) extracted in ")) << r.out;
    EXPECT_EQ(r.err, "tesserine-cli: " + work.Archive() + ": 'Z.TEX': no such entry\n");
    EXPECT_EQ(FilesIn(work.out), std::set<std::string>{"A.TEX"});

    // Names match as Windows compares them, letter case aside, on every system.
    fs::remove_all(work.out);
    r = RunCli({"extract", work.Archive(), work.Out(), "a.tex"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The file is looked up under the archive's spelling, not the one typed. The output folder was
    // removed before this run, so the tool had to make it.
    EXPECT_EQ(ReadBytes(work.out / "A.TEX"), kA);
}

TEST(CliExtract, ACorruptEntryStopsTheRunAfterTheEntriesBeforeIt) {
    LgpWriter w = ExampleArchive(kB, kA);
    // The size field lies 20 bytes into the block at 2000, behind the name. It claims one byte
    // more than the 5,000 that are there.
    w.Int32(2000 + 20, 5001); // A.TEX now ends one byte beyond the archive
    w.Entry(1, "0.TEX", 97);  // sorts first, shares B.TEX's block
    Work work(w);
    CliResult r = RunCli({"extract", work.Archive(), work.Out()});
    EXPECT_EQ(r.exitCode, 1);
    // A run that stops early prints no closing line.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "tesserine-cli: " + work.Archive() + ": 'A.TEX' is corrupt\n");
    // Entries are written in the order of their names: 0.TEX comes before the corrupt A.TEX and
    // stays, B.TEX and C.TEX are never reached, and A.TEX leaves no partial file.
    EXPECT_EQ(FilesIn(work.out), std::set<std::string>{"0.TEX"});
    EXPECT_EQ(ReadBytes(work.out / "0.TEX"), kB);
}

TEST(CliExtract, NamesThatWouldLeaveTheFolderWriteNothingOutsideIt) {
    // Backslash and drive prefix are refused on every system, also where they are ordinary
    // characters in a file name.
    for (std::string name : {"..", ".", "../EVIL", "sub/EVIL", "sub\\EVIL", "C:EVIL", "/EVIL"}) {
        SCOPED_TRACE(name);
        LgpWriter w = ExampleArchive(kB, kA);
        // The entry points at the intact block of B.TEX, so its name is the only reason to fail.
        w.Entry(2, name, 97);
        Work work(w);
        // With the folder present, "sub/EVIL" could be written if the name were let through, so
        // the check below means something.
        fs::create_directory(work.out / "sub");
        CliResult r = RunCli({"extract", work.Archive(), work.Out()});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, "tesserine-cli: " + work.Archive() + ": '" + name +
                             "': name would leave the folder\n");
        // Each place where a name could have led is looked at: the parent for "../EVIL", then sub,
        // the current folder for the drive-relative "C:EVIL", and the root.
        EXPECT_EQ(FilesIn(work.dir.Path()), (std::set<std::string>{"out", "three.lgp"}));
        EXPECT_TRUE(FilesIn(work.out / "sub").empty());
        EXPECT_FALSE(fs::exists(fs::current_path() / "EVIL"));
        EXPECT_FALSE(fs::exists("/EVIL"));
    }
}

TEST(CliExtract, PathsOutsideAsciiWork) {
    // The two CJK characters do not exist in code page 1252, so a path converted to it on the way
    // would no longer find the archive.
    Work work(ExampleArchive(kB, kA), u8"\u00c4rchiv-\u540d\u524d");
    CliResult r = RunCli({"list", work.Archive()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_THAT(r.out, testing::EndsWith("\n3 files are contained in three.lgp\n"));
    r = RunCli({"extract", work.Archive(), work.Out(), "A.TEX"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadBytes(work.out / "A.TEX"), kA);
    r = RunCli({"list", U8(work.dir / "missing.lgp")});
    // The path must come back in the message as the same UTF-8 text that was passed in.
    EXPECT_EQ(r.err, "tesserine-cli: " + U8(work.dir / "missing.lgp") +
                         ": cannot open: No such file or directory\n");
}

TEST(CliFolders, RowsShowTheirFolderAndNamesMatchWithOrWithoutIt) {
    Work work(tesserine::testkit::MagicLikeArchive());
    const std::string magic = "ff7/data/battle/magic/";
    CliResult r = RunCli({"list", "--tsv", work.Archive()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The leading line feed shows that the row starts with the folder, and the tab that the size
    // column follows the full name.
    EXPECT_THAT(r.out, testing::HasSubstr("\nbio/wind_1.p\t12\t"));
    EXPECT_THAT(r.out, testing::HasSubstr("\n" + magic + "summon/ifrit/wind_1.p\t11\t"));
    EXPECT_THAT(r.out, testing::HasSubstr("\nfire.p\t13\t"));

    r = RunCli({"extract", work.Archive(), work.Out(), "wind_1.p"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // A bare name matches in every folder. The sizes 12, 11 and 14 seen in this test make 37 of
    // the 47 bytes, and the fourth file holds the other 10.
    EXPECT_TRUE(IsClosingLine(r.out, "4 files (47 bytes) extracted in ")) << r.out;
    EXPECT_EQ(ReadBytes(work.out / "bio" / "wind_1.p"), Pattern(12, 'c'));
    EXPECT_EQ(ReadBytes(work.out / (magic + "tornado") / "wind_1.p"), Pattern(14, 'e'));
    EXPECT_FALSE(fs::exists(work.out / "fire.p"));

    fs::remove_all(work.out);
    fs::create_directory(work.out);
    // With its folder the same name selects a single entry; the two listings below show that no
    // other folder and no other file came with it.
    r = RunCli({"extract", work.Archive(), work.Out(), "bio/wind_1.p"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(FilesIn(work.out), std::set<std::string>{"bio"});
    EXPECT_EQ(FilesIn(work.out / "bio"), std::set<std::string>{"wind_1.p"});
}

TEST(CliFolders, NamesAreCodePage1252AndSameRunTwinsAreRenamedOnStderr) {
    LgpWriter w;
    // The byte E9 is an e with acute accent in code page 1252. Entries 2 and 3 have the same name
    // but different blocks, so the test can tell which one was renamed.
    w.Header(3).Entry(1, "caf\xE9.tex", 100).Entry(2, "x.p", 200).Entry(3, "x.p", 300);
    w.Block(100, "", "cafe").Block(200, "", "one").Block(300, "", "two");
    Work work(w);
    CliResult r = RunCli({"list", "--tsv", work.Archive()});
    // The listing is UTF-8, so the single byte E9 comes out as two bytes. The row's numbers are 4
    // bytes, from 100 to 104.
    EXPECT_THAT(r.out, testing::HasSubstr("\ncaf\u00e9.tex\t4\t100\t104\n"));
    r = RunCli({"extract", work.Archive(), work.Out()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The first twin keeps its name and the next gets a number before its extension. This is a
    // notice on stderr and not a failure, so the exit code stays 0.
    EXPECT_EQ(r.err, "x.p written as x (2).p.\n");
    EXPECT_TRUE(IsClosingLine(r.out, "3 files (10 bytes) extracted in ")) << r.out;
    EXPECT_EQ(ReadBytes(work.out / fs::path(u8"caf\u00e9.tex")), "cafe");
    EXPECT_EQ(ReadBytes(work.out / "x.p"), "one");
    EXPECT_EQ(ReadBytes(work.out / "x (2).p"), "two");

    fs::remove_all(work.out);
    fs::create_directory(work.out);
    // The name typed in UTF-8 must match the one stored in code page 1252.
    r = RunCli({"extract", work.Archive(), work.Out(), "caf\u00e9.tex"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(FilesIn(work.out), std::set<std::string>{"caf\u00e9.tex"});

    // The case twins of battle.lgp: two files here, a rename where Windows' rules hold.
    Work battle(tesserine::testkit::BattleLikeArchive());
    r = RunCli({"extract", battle.Archive(), battle.Out()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
#ifdef _WIN32
    // Here all three names clash, since letter case does not tell them apart, and the numbers
    // count on to 3.
    EXPECT_EQ(r.err, "RTAA written as RTAA (2).\nrtaa written as rtaa (3).\n");
#else
    // Here only the two names with the same spelling clash.
    EXPECT_EQ(r.err, "rtaa written as rtaa (2).\n");
#endif
    // Three entries give three files on either system, so no twin replaced another.
    EXPECT_EQ(FilesIn(battle.out).size(), 3u);
}

TEST(CliExtract, ATotalBeyond32BitsIsNamedAsSuch) {
    LgpWriter w; // both End Positions fit in 32 bits; their sizes together do not
    w.Header(2).Entry(1, "A.TEX", 100).Entry(2, "B.TEX", 200);
    // 1,500,000,000 + 1,000,000,000 = 2,500,000,000, above the limit of 2,147,483,647 that neither
    // size reaches alone.
    w.Block(100, "", 1500000000, "a").Block(200, "", 1000000000, "b");
    Work work(w);
    CliResult r = RunCli({"extract", work.Archive(), work.Out()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "tesserine-cli: " + work.Archive() +
                         ": the entries hold more than 2,147,483,647 bytes\n");
    // The total is checked before the first file is written.
    EXPECT_TRUE(FilesIn(work.out).empty());
}

TEST(CliExtract, TheFolderIsMadeWithItsParentsWhenMissing) {
    Work work(ExampleArchive(kB, kA));
    // Two levels are missing, so making only the last folder would fail.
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
    // The system's reason differs between platforms, so only the tool's own part is compared here.
    EXPECT_THAT(r.err, testing::StartsWith("tesserine-cli: " + U8(file / "sub") +
                                           ": cannot create the folder: "));
#ifndef _WIN32
    EXPECT_THAT(r.err, testing::EndsWith(": Not a directory\n"));
#endif
    // Neither failed run may touch the file that stood in the way.
    EXPECT_EQ(ReadBytes(file), "x");

    // A run refused before it starts leaves no folder behind.
    r = RunCli({"extract", U8(work.dir / "missing.lgp"), U8(work.dir / "never")});
    EXPECT_EQ(r.exitCode, 1);
    // The archive is opened before the folder is made, so a missing archive leaves no trace.
    EXPECT_FALSE(fs::exists(work.dir / "never"));
}

#ifndef _WIN32
TEST(CliExtract, TheProgressLineFitsANarrowTerminal) {
    constexpr int kCount = 1000;
    LgpWriter w;
    w.Header(kCount);
    // Where entry 1001 would start, which is just behind the table of 1000 entries. All of them
    // share the one block there, hence 1000 x 3 = 3,000 bytes.
    const std::int64_t block = LgpWriter::EntryOffset(kCount + 1);
    for (int k = 1; k <= kCount; ++k) {
        // Adding 10000 keeps every number five digits long, so the names have equal length and
        // sort in counting order.
        std::string name = "progress-line-" + std::to_string(10000 + k) + ".t"; // 21 bytes
        // Dropping the first letter leaves 20 bytes, "rogress-line-10001.t", which is why the
        // expected progress text lacks the p.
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
    // A start equal to the size gives one last empty piece, finds no further break and ends the
    // loop.
    while (start <= r.out.size()) {
        std::size_t end = r.out.find_first_of("\r\n", start);
        // With `end` at npos the count is still larger than what is left, so the last piece runs
        // to the end of the text.
        const std::string piece = r.out.substr(start, end - start);
        if (piece.rfind("1000 files (3,000 bytes) extracted in ", 0) == 0) {
            closing = true;
        } else {
            // One of the 30 columns stays free, because a line that fills the last column can make
            // a terminal wrap.
            EXPECT_LE(piece.size(), 29u) << piece;
            progress = progress || piece.rfind("1/1000  rogress-line-", 0) == 0;
        }
        if (end == std::string::npos) {
            break;
        }
        // The "\r\n" of the terminal yields an empty piece between its two characters, which
        // passes the width check.
        start = end + 1;
    }
    EXPECT_TRUE(progress) << r.out;
    EXPECT_TRUE(closing) << r.out;
}
#endif

} // namespace
