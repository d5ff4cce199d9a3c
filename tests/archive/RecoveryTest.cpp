// What a damaged archive still gives: the salvage listing, and the names a Windows folder
// holds no file of.
#include "archive/Archive.h"
#include "archive/ArchiveSession.h"

#include "GameArchive.h"
#include "LgpWriter.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace tesserine::archive;
using tesserine::testkit::BuildGameArchive;
using tesserine::testkit::FilesIn;
using tesserine::testkit::LgpWriter;
using tesserine::testkit::ReadBytes;
using tesserine::testkit::TempFolder;
namespace fs = std::filesystem;

namespace {

LGPEntry Row(std::string name, std::uint32_t index) {
    LGPEntry row;
    row.Name = std::move(name);
    row.TableIndex = index;
    row.LengthKnown = true;
    return row;
}

TEST(ListSalvage, EveryRowWhoseLengthFieldIsInTheFileHasItsLength) {
    TempFolder dir;
    auto a = BuildGameArchive(
        {{"a.p", "", "aaa"}, {"b.p", "", "bbbb"}, {"c.p", "", "cc"}, {"d.p", "", "dddddd"}});
    a.writer.Int32(LgpWriter::EntryOffset(2) + 20, 0x7FFFFFF0); // b.p points past the end
    a.writer.Resize(a.offsets[3] + 24 + 2);                     // d.p cut in its data
    a.writer.Save(dir / "cut.lgp");

    // The listing proper stops at the first length it cannot read, as a pass in table
    // order does.
    const ListResult listed = ListArchive(dir / "cut.lgp");
    EXPECT_EQ(listed.status, Status::ReadFailed);
    ASSERT_EQ(listed.entries.size(), 4u);
    EXPECT_FALSE(listed.entries[2].LengthKnown);

    const ListResult salvaged = ListSalvage(dir / "cut.lgp");
    EXPECT_EQ(salvaged.status, Status::ReadFailed);
    EXPECT_EQ(salvaged.declared, 4u);
    ASSERT_EQ(salvaged.entries.size(), 4u);
    const bool known[] = {true, false, true, true};
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(salvaged.entries[k].TableIndex, k);
        EXPECT_EQ(salvaged.entries[k].LengthKnown, known[k]) << k;
    }

    // A run over them writes every entry whose block lies inside the file.
    ArchiveSession session;
    ASSERT_EQ(session.Open(dir / "cut.lgp", true), Status::ReadFailed);
    fs::create_directory(dir / "out");
    tesserine::OutputFolder folder(dir / "out");
    std::vector<std::pair<std::size_t, Status>> skipped;
    ExtractCallbacks callbacks;
    callbacks.skip = [&](std::size_t index, Status status, const std::string&) {
        skipped.emplace_back(index, status);
        return true;
    };
    const auto run = session.Run(session.Plan({0, 1, 2, 3}, folder), folder, callbacks);
    EXPECT_EQ(run.status, Status::Ok);
    EXPECT_EQ(run.written, 2u);
    EXPECT_EQ(skipped, (std::vector<std::pair<std::size_t, Status>>{{1, Status::Corrupt},
                                                                    {3, Status::Corrupt}}));
    EXPECT_EQ(FilesIn(dir / "out"), (std::set<std::string>{"a.p", "c.p"}));
    EXPECT_EQ(ReadBytes(dir / "out" / "c.p"), "cc");
}

TEST(ListSalvage, ATableCutShortGivesTheEntriesItHolds) {
    TempFolder dir;
    LgpWriter w;
    // Two of five records; A.TEX's length field lies inside the file, B.TEX's beyond it.
    w.Header(5).Entry(1, "A.TEX", 40).Entry(2, "B.TEX", 300).Resize(16 + 27 + 27 + 5);
    w.Save(dir / "cut.lgp");
    const ListResult salvaged = ListSalvage(dir / "cut.lgp");
    EXPECT_EQ(salvaged.status, Status::ReadFailed);
    EXPECT_EQ(salvaged.declared, 5u);
    ASSERT_EQ(salvaged.entries.size(), 2u);
    EXPECT_TRUE(salvaged.entries[0].LengthKnown);
    EXPECT_FALSE(salvaged.entries[1].LengthKnown);
}

TEST(PlanExtraction, NamesWindowsRefusesAreRefusedUnderItsRulesOnly) {
    const std::vector<LGPEntry> rows = {Row("b?c.p", 0),
                                        Row("NUL", 1),
                                        Row("com1.txt", 2),
                                        Row("a\x01"
                                            "b.p",
                                            3),
                                        Row("x<y", 4),
                                        Row("ok.p", 5),
                                        Row("con", 6),
                                        Row("nul.", 7)};
    const ExtractPlan windows = PlanExtraction(rows, true);
    const ExtractPlan exact = PlanExtraction(rows, false);
    for (std::size_t j = 0; j < rows.size(); ++j) {
        SCOPED_TRACE(rows[j].Name);
        const bool refused = rows[j].Name != "ok.p";
        EXPECT_EQ(windows.refused[j], refused);
        EXPECT_EQ(windows.outputs[j].empty(), refused);
        EXPECT_FALSE(exact.refused[j]);
        EXPECT_EQ(exact.outputs[j], rows[j].Name);
    }
}

} // namespace
