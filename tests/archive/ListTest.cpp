/*
 * Builds small archives byte by byte, lists them and compares status and rows with what the bytes
 * say. The fixture's tests fill an LgpWriter, List saves it to a temporary file and calls
 * ListArchive, and ExpectRows compares the rows field by field. Together the cases pin the order
 * of reading: the whole table first, then the lengths in table order, up to the first one that
 * cannot be read. The last two tests sort rows made in memory, and list an archive while a second
 * thread cuts it short.
 */
#include "archive/Archive.h"

#include "LgpWriter.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

using namespace tesserine::archive;
using tesserine::testkit::LgpWriter;
using tesserine::testkit::TempFolder;
using namespace tesserine::testkit;
namespace fs = std::filesystem;

namespace {

// The end is 64 bits wide because start plus size can pass the 32-bit range: 200 + 2,147,483,647
// is 2,147,483,847.
struct Row {
    std::string name;
    std::int32_t size;
    std::int32_t start;
    std::int64_t end;
};

// The size check has to stop the function before the loop, which indexes `entries` by the expected
// row count. ASSERT_EQ returns from this helper only, so the calling test goes on after a failure.
void ExpectRows(const std::vector<LGPEntry>& entries, const std::vector<Row>& rows) {
    ASSERT_EQ(entries.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(entries[i].Name, rows[i].name) << "row " << i;
        EXPECT_EQ(entries[i].Size, rows[i].size) << "row " << i;
        EXPECT_EQ(entries[i].StartPosition, rows[i].start) << "row " << i;
        EXPECT_EQ(entries[i].EndPosition, rows[i].end) << "row " << i;
    }
}

class ListArchiveTest : public ::testing::Test {
protected:
    // Each call writes the same a.lgp again, so one test can list several archives in turn.
    ListResult List(const LgpWriter& writer) {
        writer.Save(dir_ / "a.lgp");
        return ListArchive(dir_ / "a.lgp");
    }
    TempFolder dir_;
};

TEST_F(ListArchiveTest, OneEntryInA41ByteFileListsNameAndOffset) {
    // Entry 1 ends with its 1-byte field at offset 40; the closing 2-byte field is absent.
    LgpWriter w;
    w.Header(1).Entry(1, "ABC.TEX", 1000).Resize(41);
    ASSERT_EQ(w.Size(), 41);
    auto r = List(w);
    EXPECT_EQ(r.status, Status::ReadFailed); // the length at 1020 is beyond the file
    ExpectRows(r.entries, {{"ABC.TEX", 0, 1000, 0}});

    // With D = 0 the length is the 4 bytes at offset 20, inside the name field.
    w.Entry(1, "ABCD\x05\x01", 0).Resize(41);
    r = List(w);
    EXPECT_EQ(r.status, Status::Ok);
    // Bytes 20 to 23 are 05 01 00 00, low byte first: 0x105. With a start of 0 the end is the same
    // number.
    ExpectRows(r.entries, {{"ABCD\x05\x01", 0x105, 0, 0x105}});
}

TEST_F(ListArchiveTest, ThreeEntriesAreReadAtTheirOffsets) {
    LgpWriter w;
    w.Header(3);
    // Entries lie 27 bytes apart from offset 16, so the names are at 16, 43 and 70, and each
    // offset field 20 bytes further on, at 36, 63 and 90. The positions are written out, so this
    // test does not lean on the arithmetic in Entry.
    w.Bytes(16, "ONE.TEX").Int32(36, 200).Bytes(43, "TWO.TEX").Int32(63, 300);
    w.Bytes(70, "THREE.TEX").Int32(90, 400);
    w.Block(200, "", "aa").Block(300, "", "bbb").Block(400, "", "c");
    auto r = List(w);
    EXPECT_EQ(r.status, Status::Ok);
    ExpectRows(r.entries,
               {{"ONE.TEX", 2, 200, 202}, {"TWO.TEX", 3, 300, 303}, {"THREE.TEX", 1, 400, 401}});
}

// A name ends at the first zero byte or after 20 bytes; then trailing spaces go. Leading and inner
// spaces stay, as do bytes above 0x7F, and what follows the zero byte is ignored: "A B", two
// spaces, a zero and "ZZZ" give "A B".
TEST_F(ListArchiveTest, NameRule) {
    struct Case {
        std::string field;
        std::string name;
    } cases[] = {
        {std::string("ABC.TEX") + std::string(13, '\0'), "ABC.TEX"},
        {"ABC.TEX" + std::string(13, ' '), "ABC.TEX"},
        {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOPQRST"},
        {"ABCDEFGHIJKLMNOPQRS ", "ABCDEFGHIJKLMNOPQRS"},
        {std::string("AB\0CD", 5) + std::string(15, 'X'), "AB"},
        {std::string("A B  \0ZZZ", 9), "A B"},
        {std::string(" LEAD\0", 6), " LEAD"},
        {std::string(20, '\0'), ""},
        {"caf\xE9\xFF.tex", "caf\xE9\xFF.tex"},
    };
    for (const auto& c : cases) {
        LgpWriter w;
        // The block starts right behind a table of one entry: 16 + 27 = 43.
        w.Header(1).Bytes(16, c.field).Int32(36, 43).Block(43, "", "xyz");
        auto r = List(w);
        EXPECT_EQ(r.status, Status::Ok);
        ASSERT_EQ(r.entries.size(), 1u);
        EXPECT_EQ(r.entries[0].Name, c.name);
    }
}

TEST_F(ListArchiveTest, LengthAtDPlus20AndEndPositionIsDPlusL) {
    LgpWriter w;
    w.Header(1, "anything at all").Entry(1, "BIG.TEX", 1000);
    // The name in the block is filler, while the row still says BIG.TEX: the listing takes names
    // from the table. The end is 1000 + 500 = 1500, without the 24 bytes of block header, so it is
    // not where the data stops in the file (1524).
    w.Bytes(1000, std::string(20, '\x7F')).Int32(1020, 500).Bytes(1024, std::string(500, 'd'));
    auto r = List(w);
    EXPECT_EQ(r.status, Status::Ok);
    ExpectRows(r.entries, {{"BIG.TEX", 500, 1000, 1500}});
    EXPECT_EQ(AddCommas(double(r.entries[0].EndPosition)), "1,500");
}

TEST_F(ListArchiveTest, FirstTwelveBytesAreIgnored) {
    const std::string heads[] = {std::string("\0\0SQUARESOFT", 12), std::string(12, '\xFF'),
                                 "\x12\x34not a game", std::string(12, '\0')};
    for (const auto& head : heads) {
        LgpWriter w;
        w.Header(2, head).Entry(1, "a.p", 70).Entry(2, "b.p", 100);
        // Two entries end the table at 16 + 2 * 27 = 70, where the first block starts. It declares
        // 6 bytes but is given none; the listing needs only the length field, and the next block
        // at 100 leaves room for them (70 + 24 + 6).
        w.Block(70, "", 6, "").Block(100, "", "0123456789");
        auto r = List(w);
        EXPECT_EQ(r.status, Status::Ok);
        ExpectRows(r.entries, {{"a.p", 6, 70, 76}, {"b.p", 10, 100, 110}});
    }
}

TEST_F(ListArchiveTest, SortedRowsShowTheirTexts) {
    LgpWriter w;
    w.Header(3).Entry(1, "B.TEX", 97).Entry(2, "C.TEX", 1000).Entry(3, "A.TEX", 2000);
    w.Block(97, "B.TEX", std::string(10, 'b'));
    w.Block(1000, "C.TEX", "");
    w.Block(2000, "A.TEX", std::string(5000, 'a'));
    auto r = List(w);
    ASSERT_EQ(r.status, Status::Ok);
    SortRowsByName(r.entries);
    struct Texts {
        const char *name, *size, *start, *end;
    } expected[] = {{"A.TEX", "5,000", "2,000", "7,000"},
                    {"B.TEX", "10", "97", "107"},
                    {"C.TEX", "", "1,000", "1,000"}};
    ASSERT_EQ(r.entries.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& e = r.entries[i];
        EXPECT_EQ(e.Name, expected[i].name);
        // A size of 0 shows as an empty cell, as for C.TEX, because AddCommas has no text for 0.
        EXPECT_EQ(AddCommas(e.Size), expected[i].size);
        EXPECT_EQ(AddCommas(e.StartPosition), expected[i].start);
        EXPECT_EQ(AddCommas(double(e.EndPosition)), expected[i].end);
    }
}

TEST_F(ListArchiveTest, DuplicateNamesGiveTwoRows) {
    LgpWriter w;
    w.Header(2).Entry(1, "SAME.TEX", 100).Entry(2, "SAME.TEX", 200);
    w.Block(100, "", "1").Block(200, "", "22");
    auto r = List(w);
    EXPECT_EQ(r.status, Status::Ok);
    // Equal names keep their table order, so the row at offset 100 stays first.
    SortRowsByName(r.entries);
    ExpectRows(r.entries, {{"SAME.TEX", 1, 100, 101}, {"SAME.TEX", 2, 200, 202}});
}

TEST_F(ListArchiveTest, CountOfZeroOrLessIsAnEmptyArchive) {
    for (std::int32_t count : {0, -1, INT32_MIN}) {
        LgpWriter w;
        // A complete entry and block follow the header, so only the count can make the listing
        // empty.
        w.Header(count).Entry(1, "GHOST.TEX", 43).Block(43, "", "boo");
        auto r = List(w);
        EXPECT_EQ(r.status, Status::Ok) << count;
        EXPECT_TRUE(r.entries.empty()) << count;
    }
}

TEST_F(ListArchiveTest, FailuresKeepTheRowsReadSoFar) {
    struct Case {
        const char* what;
        LgpWriter writer;
        Status status;
        std::vector<Row> rows;
    };
    std::vector<Case> cases;
    {
        LgpWriter w; // N claims more entries than the file holds: no length is read
        w.Header(INT32_MAX).Entry(1, "A", 200).Entry(2, "B", 210).Block(200, "", "x");
        // The file ends at 71. Entry 2 has the 25 bytes from 43 to 67 that a row needs; entry 3
        // would start at 70 and has a single byte.
        w.Resize(16 + 27 + 25 + 3);
        cases.push_back(
            {"huge count", w, Status::ReadFailed, {{"A", 0, 200, 0}, {"B", 0, 210, 0}}});
    }
    {
        LgpWriter w; // the third entry is cut one byte short of its 1-byte field
        // An offset of 0 has a readable length field at 20, yet the sizes stay 0: lengths are not
        // read before the table is complete.
        w.Header(3).Entry(1, "A", 0).Entry(2, "B", 0).Entry(3, "C", 0).Resize(16 + 54 + 24);
        cases.push_back({"cut table", w, Status::ReadFailed, {{"A", 0, 0, 0}, {"B", 0, 0, 0}}});
    }
    {
        LgpWriter w; // the second length field runs past the end
        w.Header(3).Entry(1, "A", 100).Entry(2, "B", 120).Entry(3, "C", 100);
        // B's length field covers bytes 140 to 143, and the last byte here is 142. C points at A's
        // readable block but keeps size 0, because reading stops at the first failure.
        w.Block(100, "", 7, "").Resize(143);
        cases.push_back({"offset beyond the end",
                         w,
                         Status::ReadFailed,
                         {{"A", 7, 100, 107}, {"B", 0, 120, 0}, {"C", 0, 100, 0}}});
    }
    {
        LgpWriter w; // a negative offset whose length field would land inside the file
        // -10 + 20 = 10, and bytes 10 to 13 exist, so a check of the length field's position alone
        // would let this through.
        w.Header(2).Entry(1, "A", 100).Entry(2, "NEG", -10).Block(100, "", "abc");
        cases.push_back(
            {"negative offset", w, Status::ReadFailed, {{"A", 3, 100, 103}, {"NEG", 0, -10, 0}}});
    }
    {
        LgpWriter w;
        // One byte less than the 16-byte header: the count is there, at 12, but half a header
        // gives no rows.
        w.Resize(15);
        cases.push_back({"short header", w, Status::ReadFailed, {}});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = List(c.writer);
        EXPECT_EQ(r.status, c.status);
        ExpectRows(r.entries, c.rows);
    }
}

TEST_F(ListArchiveTest, LengthsAreTakenAsRead) {
    LgpWriter w; // a negative L and an offset at the very end of the 32-bit range
    w.Header(2).Entry(1, "NEG", 100).Entry(2, "HUGE", 200);
    // Neither length fits the file, but only the four bytes that hold it have to be there. The
    // status stays Ok and the end is plain addition: 100 - 5 = 95.
    w.Block(100, "", -5, "").Block(200, "", INT32_MAX, "");
    auto r = List(w);
    EXPECT_EQ(r.status, Status::Ok);
    ExpectRows(r.entries, {{"NEG", -5, 100, 95}, {"HUGE", INT32_MAX, 200, 200LL + INT32_MAX}});
}

TEST_F(ListArchiveTest, MissingPathOrFolderFailsToOpen) {
    EXPECT_EQ(ListArchive(dir_ / "none.lgp").status, Status::OpenFailed);
    // A folder exists but still counts as a failure to open, not to read.
    auto r = ListArchive(dir_.Path());
    EXPECT_EQ(r.status, Status::OpenFailed);
    EXPECT_TRUE(r.entries.empty());
}

TEST(SortRowsByName, FoldsAsciiLettersAndKeepsEqualNamesInOrder) {
    std::vector<LGPEntry> rows;
    for (const char* name : {"b.tex", "_x", "B.TEX", "a", "\xE9t\xE9", "A", "Z", "ab", "[", ""}) {
        LGPEntry row;
        row.Name = name;
        // Size carries the row's place before the sort, so `order` shows whether equal names kept
        // theirs: "a" (3) before "A" (5), "b.tex" (0) before "B.TEX" (2).
        row.Size = static_cast<std::int32_t>(rows.size());
        rows.push_back(row);
    }
    SortRowsByName(rows);
    std::vector<std::string> names;
    std::vector<std::int32_t> order;
    for (const auto& r : rows) {
        names.push_back(r.Name);
        order.push_back(r.Size);
    }
    // Letters fold to lower case, so "[" (0x5B) and "_" (0x5F) come before "a" (0x61); folded to
    // upper case they would follow "Z". 0xE9 comes last, so bytes compare as unsigned.
    EXPECT_EQ(names, (std::vector<std::string>{"", "[", "_x", "a", "A", "ab", "b.tex", "B.TEX", "Z",
                                               "\xE9t\xE9"}));
    EXPECT_EQ(order, (std::vector<std::int32_t>{9, 8, 1, 3, 5, 7, 0, 2, 6, 4}));

    // Names longer than a listing gives sort by the same rule.
    const std::string stem(24, 'q');
    std::vector<LGPEntry> longRows;
    for (const char* tail : {"b", "B", "", "a", "_"}) {
        LGPEntry row;
        // All five names share their first 24 characters, so only a comparison that goes past them
        // can place the tails.
        row.Name = stem + tail;
        row.Size = static_cast<std::int32_t>(longRows.size());
        longRows.push_back(row);
    }
    SortRowsByName(longRows);
    order.clear();
    for (const auto& r : longRows) {
        order.push_back(r.Size);
    }
    EXPECT_EQ(order, (std::vector<std::int32_t>{2, 4, 3, 0, 1}));
}

TEST(Listing, AnArchiveCutShortWhileItIsListedFailsCleanly) {
    TempFolder dir;
    const fs::path archive = dir / "big.lgp";
    WriteSyntheticArchive(archive, 20000, 20000 * 512, 3);
    const std::string whole = ReadBytes(archive);
    for (int round = 0; round < 20; ++round) {
        WriteBytes(archive, whole);
        std::atomic<bool> started{false};
        std::thread cutter([&] {
            // Spins until the main thread is about to list, so that the cut and the listing
            // overlap. Where the cut falls differs from round to round.
            while (!started) {
            }
            // Windows refuses to cut a file that is mapped; elsewhere the cut lands.
            std::error_code ignored;
            // Rounds cut to a half, a third and a quarter in turn. The overload with an error code
            // matters: an exception leaving the thread would end the program.
            fs::resize_file(archive, whole.size() / (2 + round % 3), ignored);
        });
        started = true;
        auto listed = ListArchive(archive);
        // The thread uses `started` and the file, so it must be done before the round ends and the
        // next one writes the archive again.
        cutter.join();
        EXPECT_TRUE(listed.status == Status::Ok || listed.status == Status::ArchiveChanged ||
                    listed.status == Status::ReadFailed)
            << StatusText(listed.status);
        if (listed.status != Status::Ok) {
            for (const auto& row : listed.entries) {
                // A row whose length was not read must hold zeros, so a caller can show a partial
                // listing without stale numbers.
                EXPECT_TRUE(row.LengthKnown || (row.Size == 0 && row.EndPosition == 0));
            }
        }
    }
    // Cut or grown between the open and the reads: a change, not a corrupt archive.
    for (std::uintmax_t size : {std::uintmax_t(100), std::uintmax_t(whole.size() + 1)}) {
        // The file is whole when the reader opens it, so the reader starts from the full size. One
        // size cuts it to 100 bytes, the other adds a single byte.
        WriteBytes(archive, whole);
        ArchiveReader reader(archive);
        EXPECT_FALSE(reader.Changed());
        fs::resize_file(archive, size);
        EXPECT_TRUE(reader.Changed()) << size;
    }
}

} // namespace
