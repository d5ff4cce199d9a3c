// extract --keep-going on damaged archives: what lies inside the file is written, the rest
// is skipped with its reason.
#include "CliRunner.h"
#include "GameArchive.h"
#include "LgpWriter.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#ifdef _WIN32
#include <windows.h>
#endif

using tesserine::testkit::BuildGameArchive;
using tesserine::testkit::FilesIn;
using tesserine::testkit::LgpWriter;
using tesserine::testkit::ReadBytes;
using tesserine::testkit::RunCli;
using tesserine::testkit::TempFolder;
using tesserine::testkit::U8;
namespace fs = std::filesystem;

namespace {

TEST(CliExtract, KeepGoingOnATruncatedArchiveWritesWhatLiesInsideIt) {
    TempFolder dir;
    // The five sizes are 3, 4, 2, 6 and 6 bytes. Two different kinds of damage follow, with the
    // intact c.p between them.
    auto a = BuildGameArchive({{"a.p", "", "aaa"},
                               {"b.p", "", "bbbb"},
                               {"c.p", "", "cc"},
                               {"d.p", "", "dddddd"},
                               {"e.p", "", "eeeeee"}});
    // EntryOffset counts entries from 1, and the position field follows the 20 bytes of the name.
    // The value still fits a signed 32-bit number, but adding the 24 bytes that precede an entry's
    // data would overflow one, so the bounds check has to cope with that.
    a.writer.Int32(LgpWriter::EntryOffset(2) + 20, 0x7FFFFFF0); // b.p points past the end
    // The offsets count from 0, so this is d.p: 24 bytes before its data and 2 of its 6 data bytes
    // remain. The block of e.p is gone altogether.
    a.writer.Resize(a.offsets[3] + 24 + 2);                     // cut in d.p's data
    a.writer.Save(dir / "cut.lgp");
    const std::string archive = U8(dir / "cut.lgp");

    auto r = RunCli({"extract", archive, U8(dir / "stop")});
    EXPECT_EQ(r.exitCode, 1);
    // Without the option the damage stops the run before even the intact first entry is written.
    EXPECT_FALSE(fs::exists(dir / "stop" / "a.p"));

    r = RunCli({"extract", "--keep-going", archive, U8(dir / "on")});
    // Skipped entries still make the run end with 1, although everything readable was written.
    EXPECT_EQ(r.exitCode, 1);
    const std::string at = "tesserine-cli: " + archive + ": ";
    // The entry numbers in messages count from 0, so b.p, the second entry, is entry 1.
    EXPECT_EQ(r.err, at + "'b.p' is corrupt (entry 1) - skipped\n" + at +
                         "'d.p' is corrupt (entry 3) - skipped\n" + at +
                         "'e.p' is corrupt (entry 4) - skipped\n");
    // a.p and c.p make 3 + 2 = 5 bytes. The start and the end of the line are compared apart
    // because the time stands between them.
    EXPECT_EQ(r.out.rfind("2 of 5 files (5 bytes) extracted in ", 0), 0u) << r.out;
    EXPECT_TRUE(r.out.ends_with("s - 3 skipped\n")) << r.out;
    // d.p must not be left behind with the two bytes that were there.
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
    // Entry numbers count from 0, so 4 to 6 are the last three of seven. The text is searched for,
    // not compared as a whole, because the records read out of block bytes may bring messages of
    // their own.
    EXPECT_NE(r.err.find("tesserine-cli: " + archive +
                         ": entries 4 to 6 of 7 lie beyond the end of the archive at "
                         "byte 123 - skipped\n"),
              std::string::npos)
        << r.err;
    // The number of extracted files is left open for the same reason; the total is still the count
    // in the header.
    EXPECT_NE(r.out.find(" of 7 files ("), std::string::npos) << r.out;
    // The first two records are sound, so their files must come out whole although the table runs
    // into their blocks.
    EXPECT_EQ(ReadBytes(dir / "on" / "a.p"), "aaa");
    EXPECT_EQ(ReadBytes(dir / "on" / "b.p"), "bb");
}

#ifdef _WIN32
// Windows holds no file of these names, or takes them for another file, on either route
// under Wine: each is skipped as an unsafe name and nothing else is touched.
TEST(CliExtract, KeepGoingSkipsNamesWindowsRefuses) {
    // A null value removes the variable, which gives the "host paths" round. The cast is needed
    // because the list's elements must have one type.
    for (const wchar_t* ordinary : {static_cast<const wchar_t*>(nullptr), L"1"}) {
        SCOPED_TRACE(ordinary ? "ordinary paths" : "host paths");
        ::SetEnvironmentVariableW(L"TESSERINE_ORDINARY_PATHS", ordinary);
        TempFolder dir;
        const fs::path out = dir / "out";
        // The folder and the file below exist beforehand so that the system gives them short
        // names, which the archive then uses as aliases.
        fs::create_directories(out / "longfoldername");
        tesserine::testkit::WriteBytes(out / "longfilename.tex", "long");
        auto shortName = [](const fs::path& path) {
            std::wstring text(MAX_PATH, L'\0');
            // On success the call returns the length without the closing null. On failure it
            // returns 0, which leaves an empty text for the checks below to catch.
            text.resize(::GetShortPathNameW(path.c_str(), text.data(), MAX_PATH));
            return U8(fs::path(text).filename());
        };
        const std::string shortFolder = shortName(out / "longfoldername");
        const std::string shortFile = shortName(out / "longfilename.tex");
        // Without a tilde there is no separate short name, and the alias cases would prove
        // nothing.
        ASSERT_NE(shortFolder.find('~'), std::string::npos) << shortFolder;
        ASSERT_NE(shortFile.find('~'), std::string::npos) << shortFile;

        // A forbidden character, two device names (one with an extension), a control byte and the
        // two aliases are refused; "5" and "8" are ordinary. The literal with \x01 is split
        // because the "b" after it would otherwise be read as a further hex digit.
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
        // Eight entries less the two ordinary ones.
        EXPECT_TRUE(r.out.ends_with("s - 6 skipped\n")) << r.out;
        EXPECT_EQ(FilesIn(out),
                  (std::set<std::string>{"longfilename.tex", "longfoldername", "ok.p"}));
        // Had the alias been followed, this file would now hold "7"; in the same way x.p below
        // would hold "6".
        EXPECT_EQ(ReadBytes(out / "longfilename.tex"), "long");
        EXPECT_EQ(FilesIn(out / "longfoldername"), std::set<std::string>{"x.p"});
        EXPECT_EQ(ReadBytes(out / "longfoldername" / "x.p"), "5");
    }
    ::SetEnvironmentVariableW(L"TESSERINE_ORDINARY_PATHS", nullptr);
}
#endif

} // namespace
