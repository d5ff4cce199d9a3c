// The texts of the command line: options it does not know, help that fits a terminal, and
// what extract and pack say about the files and folders they are given.
#include "CliRunner.h"
#include "LgpWriter.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#ifndef _WIN32
#include <sys/stat.h>
#endif

using tesserine::testkit::ExampleArchive;
using tesserine::testkit::ReadBytes;
using tesserine::testkit::RunCli;
using tesserine::testkit::TempFolder;
using tesserine::testkit::U8;
using tesserine::testkit::WriteBytes;
namespace fs = std::filesystem;

namespace {

TEST(CliUsage, AnUnknownOptionIsNamedAsOne) {
    // An unknown letter, a misspelt word, an option behind the command and one in front of it all
    // get the same wording.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"-V"}, "'-V'"},
        {{"--verison"}, "'--verison'"},
        {{"extract", "--frob", "a.lgp", "out"}, "'--frob'"},
        {{"--keep-going", "extract", "a.lgp", "out"}, "'--keep-going'"},
    };
    for (const auto& [args, name] : cases) {
        SCOPED_TRACE(args.front());
        const auto r = RunCli(args);
        EXPECT_EQ(r.exitCode, 2);
        // The usage must follow on the very next line, so no second explanation can slip in
        // between.
        EXPECT_EQ(r.err.rfind("tesserine-cli: unknown option " + name + "\nusage: ", 0), 0u)
            << r.err;
    }
}

TEST(CliUsage, HelpTextsFitEightyColumnsAndShowNoParserNotes) {
    // The empty text stands for the program's own help, which is asked for without a command.
    for (const char* command : {"", "list", "extract", "verify", "diff", "pack", "cat", "info"}) {
        SCOPED_TRACE(command);
        std::vector<std::string> args;
        if (*command != '\0') {
            args.push_back(command);
        }
        args.push_back("--help");
        const auto r = RunCli(args);
        EXPECT_EQ(r.exitCode, 0);
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);) {
            // size() counts bytes, which equals columns as long as the help is plain ASCII.
            EXPECT_LE(line.size(), 80u) << line;
            // The search minds letter case, so "needs" in an ordinary sentence is allowed.
            for (const char* note : {"Excludes", "Needs", "REQUIRED", "TEXT"}) {
                EXPECT_EQ(line.find(note), std::string::npos) << line;
            }
        }
    }
    const auto r = RunCli({"extract", "--help"});
    // Fixes the spelling and the column spacing of the operand's row, not just its presence.
    EXPECT_NE(r.out.find("  NAME ...          an entry to extract"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  -n,--skip-existing"), std::string::npos) << r.out;
}

TEST(CliExtract, SkipExistingWritesOnlyNewFiles) {
    TempFolder dir;
    ExampleArchive().Save(dir / "three.lgp");
    const fs::path out = dir / "out";
    fs::create_directory(out);
    // Both texts differ from what the archive holds, so a file that was overwritten would show.
    // C.TEX is empty there, which makes even a truncation visible.
    WriteBytes(out / "B.TEX", "kept");
    WriteBytes(out / "C.TEX", "kept too");
    for (const char* option : {"-n", "--skip-existing"}) {
        SCOPED_TRACE(option);
        // The round before has written A.TEX; left in place, it would be skipped too and the
        // counts would be 3 and 0.
        fs::remove(out / "A.TEX");
        const auto r = RunCli({"extract", option, U8(dir / "three.lgp"), U8(out)});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        // Of three entries two exist already, which leaves A.TEX with its 5,000 bytes as the "1 of
        // 3".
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
    // These ten digits are what ExampleArchive puts into B.TEX when it is given no contents.
    EXPECT_EQ(ReadBytes(out / "B.TEX"), "0123456789");
    EXPECT_EQ(ReadBytes(out / "C.TEX"), "");
}

TEST(CliPack, TheFolderIsNamedOnceAndAnEmptyOneIsPacked) {
    // A relative folder, as a user types it.
    auto r = RunCli({"pack", "tesserine-no-such-folder", "x.lgp"});
    EXPECT_EQ(r.exitCode, 1);
    // The whole of stderr is compared, so the folder's name cannot appear a second time through a
    // system message.
    EXPECT_EQ(r.err, "tesserine-cli: tesserine-no-such-folder: does not exist\n");
    // A pack that fails must not leave an archive behind, here in the current folder.
    EXPECT_FALSE(fs::exists("x.lgp"));

    TempFolder dir;
    fs::create_directory(dir / "empty");
    r = RunCli({"pack", U8(dir / "empty"), U8(dir / "empty.lgp")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // An empty folder is no error: the archive is written with no entries and the closing line
    // says so.
    EXPECT_EQ(r.out.rfind("0 files (0 bytes) packed in ", 0), 0u) << r.out;
}

TEST(CliPack, AnOrderListNamingFilesNoLongerThereWarnsAndGoesOn) {
    TempFolder dir;
    fs::create_directory(dir / "in");
    WriteBytes(dir / "in" / "a.p", "a");
    WriteBytes(dir / "in" / "c.p", "c");
    const std::string longLine(5000, 'x');
    // Two names exist, gone.p does not, and the last line is far too long for any file name.
    WriteBytes(dir / "order.txt", "c.p\ngone.p\na.p\n" + longLine + "\n");
    const auto r =
        RunCli({"pack", "--order", U8(dir / "order.txt"), U8(dir / "in"), U8(dir / "out.lgp")});
    // Names left out are only warnings, so the run still succeeds with the two files that are
    // there.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // One warning for each missing name, in the order of the list. A long name is cut to 60
    // characters and followed by its full length, which keeps the message readable.
    EXPECT_EQ(r.err, "tesserine-cli: order list: gone.p is not in the folder; left out\n"
                     "tesserine-cli: order list: " +
                         std::string(60, 'x') +
                         "... (5000 bytes) is not in the folder; left out\n");
    EXPECT_EQ(r.out.rfind("2 files (2 bytes) packed in ", 0), 0u) << r.out;
}

#ifndef _WIN32
TEST(CliPack, AnOrderListThatIsNoFileIsRefusedAtOnce) {
    TempFolder dir;
    fs::create_directory(dir / "in");
    WriteBytes(dir / "in" / "a.p", "a");
    // Opening a FIFO for reading blocks until someone writes to it, and /dev/zero never ends. A
    // tool that read either as a list would hang, and this test with it.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    for (const fs::path& order : {dir / "fifo", fs::path("/dev/zero")}) {
        SCOPED_TRACE(U8(order));
        const auto r = RunCli({"pack", "--order", U8(order), U8(dir / "in"), U8(dir / "out.lgp")});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, "tesserine-cli: " + U8(order) + ": the order list cannot be read\n");
        // The refusal comes before the archive is created, though the input folder itself is fine.
        EXPECT_FALSE(fs::exists(dir / "out.lgp"));
    }
}
#endif

} // namespace
