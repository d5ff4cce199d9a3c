/*
 * Runs pack on small folder trees and checks the archive, the messages and the exit status. The
 * main test goes full circle: pack, verify, list the names, extract, and pack again with those
 * names as the order list. The others cover refusals, which must leave an existing target as it
 * was, and order lists that do not fit the folder.
 */
#include "CliRunner.h"
#include "LgpWriter.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <regex>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

using tesserine::testkit::CliResult;
using tesserine::testkit::ExampleArchive;
using tesserine::testkit::FilesIn;
using tesserine::testkit::LgpWriter;
using tesserine::testkit::Pattern;
using tesserine::testkit::ReadBytes;
using tesserine::testkit::RunCli;
using tesserine::testkit::TempFolder;
using tesserine::testkit::U8;
using tesserine::testkit::WriteBytes;
namespace fs = std::filesystem;

namespace {

// Six files of 3000 + 20 + 5 + 4 + 5 + 0 = 3,034 bytes, the totals that pack must report. Two of
// them are called wind_1.p and differ only in their folders and contents; one is empty.
struct Work {
    TempFolder dir;
    fs::path in = dir / "in";
    Work() {
        fs::create_directories(in / "sub");
        WriteBytes(in / "one.tex", Pattern(3000, 'o'));
        WriteBytes(in / "sub" / "two.p", Pattern(20, 't'));
        WriteBytes(in / "1st.a", "first");
        fs::create_directories(in / "aero");
        fs::create_directories(in / "summon" / "ifrit");
        WriteBytes(in / "aero" / "wind_1.p", "aero");
        WriteBytes(in / "summon" / "ifrit" / "wind_1.p", "ifrit");
        WriteBytes(in / "empty", "");
    }
};

TEST(CliPack, PacksListsItsNamesAndRepacksInTheirOrderByteForByte) {
    Work w;
    const fs::path archive = w.dir / "packed.lgp";
    CliResult r = RunCli({"pack", U8(w.in), U8(archive)});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The time varies from run to run, so the pattern fixes only its form: whole seconds with at
    // most two decimals.
    EXPECT_TRUE(std::regex_match(
        r.out, std::regex(R"(6 files \(3,034 bytes\) packed in [0-9]+(\.[0-9]{1,2})?s\n)")))
        << r.out;
    EXPECT_EQ(r.err, "");

    EXPECT_EQ(RunCli({"verify", U8(archive)}).exitCode, 0);
    CliResult names = RunCli({"list", "--names", U8(archive)});
    EXPECT_EQ(names.exitCode, 0);
    // Only the two files that share a name are listed with their folders. two.p lost its "sub", so
    // extracting puts it at the top of the output folder.
    EXPECT_EQ(names.out, "1st.a\nempty\none.tex\ntwo.p\naero/wind_1.p\nsummon/ifrit/wind_1.p\n");

    // Extracted, then packed in the listed order: the same archive.
    const fs::path out = w.dir / "out";
    fs::create_directory(out);
    r = RunCli({"extract", U8(archive), U8(out)});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadBytes(out / "summon" / "ifrit" / "wind_1.p"), "ifrit");
    const fs::path order = w.dir / "order.txt";
    // The output of list --names serves as an order list without any change, one name to a line.
    WriteBytes(order, names.out);
    const fs::path again = w.dir / "again.lgp";
    r = RunCli({"pack", "--order", U8(order), U8(out), U8(again)});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The second archive is packed from a tree without "sub", so equal bytes show that this folder
    // left no trace in the first one. EXPECT_TRUE keeps the binary contents out of the failure
    // message.
    EXPECT_TRUE(ReadBytes(again) == ReadBytes(archive));
}

TEST(CliPack, RefusalsNameTheFileAndLeaveTheTarget) {
    Work w;
    const fs::path archive = w.dir / "packed.lgp";
    WriteBytes(archive, "old");
    // The name has 21 bytes with its extension, one more than the limit of 20. The folder does not
    // count towards it.
    WriteBytes(w.in / "sub" / "twenty-one-bytes1.tex", "x");
    CliResult r = RunCli({"pack", U8(w.in), U8(archive)});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    // The path is built with fs::path because the message uses the separator of the platform.
    EXPECT_NE(r.err.find(U8(fs::path("sub") / "twenty-one-bytes1.tex") +
                         ": the name is longer than 20 bytes"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(ReadBytes(archive) == "old");

    // Without this the long name would still be there, and the next refusal could not be put down
    // to the order list.
    fs::remove(w.in / "sub" / "twenty-one-bytes1.tex");
    const fs::path order = w.dir / "order.txt";
    WriteBytes(order, "one.tex\none.tex\n");
    r = RunCli({"pack", U8(w.in), U8(archive), "--order", U8(order)});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("order list: one.tex: the order list names it twice"), std::string::npos)
        << r.err;
    EXPECT_TRUE(ReadBytes(archive) == "old");
}

TEST(CliPack, BadUsage) {
    Work w;
    // In turn: no archive, --order without its value, an option that pack does not take, one that
    // list does not take, and two output forms that exclude each other.
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"pack", U8(w.in)},
                                               {"pack", U8(w.in), "x.lgp", "--order"},
                                               {"pack", U8(w.in), "x.lgp", "--tsv"},
                                               {"list", "--allow-case-twins", "x.lgp"},
                                               {"list", "--names", "--json", "x.lgp"}}) {
        CliResult r = RunCli(args);
        EXPECT_EQ(r.exitCode, 2) << args.back();
        EXPECT_NE(r.err.find("usage:"), std::string::npos);
    }
    // The relative name lies in the working directory, outside the temporary folder, so a file
    // written there would stay behind.
    EXPECT_FALSE(fs::exists("x.lgp"));
}

TEST(CliPack, TheFolderIsNamedOnceAndAnEmptyOneIsPacked) {
    // A relative folder, as a user types it.
    auto r = RunCli({"pack", "tesserine-no-such-folder", "x.lgp"});
    EXPECT_EQ(r.exitCode, 1);
    // Comparing the whole text shows that the folder is named just once.
    EXPECT_EQ(r.err, "tesserine-cli: tesserine-no-such-folder: does not exist\n");
    EXPECT_FALSE(fs::exists("x.lgp"));

    TempFolder dir;
    fs::create_directory(dir / "empty");
    r = RunCli({"pack", U8(dir / "empty"), U8(dir / "empty.lgp")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Only the start is compared, because the time follows. An empty folder is no error: it gives
    // an archive of 0 files.
    EXPECT_EQ(r.out.rfind("0 files (0 bytes) packed in ", 0), 0u) << r.out;
}

TEST(CliPack, AnOrderListNamingFilesNoLongerThereWarnsAndGoesOn) {
    TempFolder dir;
    fs::create_directory(dir / "in");
    WriteBytes(dir / "in" / "a.p", "a");
    WriteBytes(dir / "in" / "c.p", "c");
    // A line far longer than any name that can be packed: the warning must shorten it to 60
    // characters and give its full length, 5000 bytes.
    const std::string longLine(5000, 'x');
    WriteBytes(dir / "order.txt", "c.p\ngone.p\na.p\n" + longLine + "\n");
    const auto r =
        RunCli({"pack", "--order", U8(dir / "order.txt"), U8(dir / "in"), U8(dir / "out.lgp")});
    // Names that are not in the folder only bring warnings, one for each, and the two files that
    // are there are still packed.
    EXPECT_EQ(r.exitCode, 0) << r.err;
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
    // Opening a FIFO for reading blocks until somebody writes to it, and /dev/zero never ends.
    // Neither may be read as a list, or the run would hang or fill the memory.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    for (const fs::path& order : {dir / "fifo", fs::path("/dev/zero")}) {
        SCOPED_TRACE(U8(order));
        const auto r = RunCli({"pack", "--order", U8(order), U8(dir / "in"), U8(dir / "out.lgp")});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, "tesserine-cli: " + U8(order) + ": the order list cannot be read\n");
        EXPECT_FALSE(fs::exists(dir / "out.lgp"));
    }
}
#endif

} // namespace
