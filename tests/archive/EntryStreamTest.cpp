// Entries read at a consumer's pace through the session: the plan for the shell and the
// readers of its rows.
#include "archive/ArchiveSession.h"

#include "LgpWriter.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

using namespace tesserine::archive;
using namespace tesserine::testkit;

namespace {

// Table order b.p, B.P (twins under Windows' rules), big.bin, cut.p (its data runs past
// the end of the file).
LgpWriter ShellArchive(const std::string& big) {
    LgpWriter w;
    w.Header(4).Entry(1, "b.p", 400).Entry(2, "B.P", 500).Entry(3, "big.bin", 600);
    w.Entry(4, "cut.p", 600 + 24 + static_cast<std::int32_t>(big.size()));
    w.Block(400, "b.p", "lower").Block(500, "B.P", "UPPER").Block(600, "big.bin", big);
    w.Block(600 + 24 + static_cast<std::int64_t>(big.size()), "cut.p", 1000, "short");
    return w;
}

std::size_t RowNamed(const ArchiveSession& session, const std::string& name) {
    for (std::size_t i = 0; i < session.Rows().size(); ++i) {
        if (session.Rows()[i].Name == name) {
            return i;
        }
    }
    return session.Rows().size();
}

TEST(EntryStream, ReadsPiecesAtAnyOffsetAndRefusesWhatExtractionRefuses) {
    TempFolder dir;
    const std::string big = Pattern(300000, 'q');
    ShellArchive(big).Save(dir / "a.lgp");
    ArchiveSession session;
    ASSERT_EQ(session.Open(dir / "a.lgp"), Status::Ok);

    const ExtractPlan plan = session.PlanForShell(
        {RowNamed(session, "b.p"), RowNamed(session, "B.P"), RowNamed(session, "big.bin")});
    ASSERT_EQ(plan.outputs.size(), 3u);
    EXPECT_EQ(plan.outputs[0], "b.p");
    EXPECT_EQ(plan.outputs[1], "B (2).P");

    auto streams = session.Streams();
    EntryStream stream = streams(plan.rows[2]);
    EXPECT_EQ(stream.Size(), 300000);
    std::string piece(70000, '\0');
    std::size_t got = 0;
    ASSERT_EQ(stream.ReadAt(250000, piece.data(), piece.size(), got), Status::Ok);
    EXPECT_EQ(got, 50000u);
    EXPECT_EQ(piece.substr(0, got), big.substr(250000));
    ASSERT_EQ(stream.ReadAt(1, piece.data(), 10, got), Status::Ok);
    EXPECT_EQ(piece.substr(0, got), big.substr(1, 10));
    ASSERT_EQ(stream.ReadAt(300000, piece.data(), 10, got), Status::Ok);
    EXPECT_EQ(got, 0u);

    EntryStream cut = streams(session.Rows()[RowNamed(session, "cut.p")]);
    EXPECT_EQ(cut.ReadAt(0, piece.data(), 10, got), Status::Corrupt);
    EXPECT_EQ(got, 0u);
}

TEST(EntryStream, AnArchiveReplacedSinceTheListingIsNotRead) {
    TempFolder dir;
    ShellArchive("data").Save(dir / "a.lgp");
    ArchiveSession session;
    ASSERT_EQ(session.Open(dir / "a.lgp"), Status::Ok);
    auto streams = session.Streams();
    EntryStream early = streams(session.Rows()[RowNamed(session, "b.p")]);
    char byte = 0;
    std::size_t got = 0;
    ASSERT_EQ(early.ReadAt(0, &byte, 1, got), Status::Ok);
    early.Close();

    // Same length, other bytes: only the file's identity tells.
    ShellArchive("DATA").Save(dir / "b.lgp");
    std::filesystem::rename(dir / "b.lgp", dir / "a.lgp");
    EntryStream late = streams(session.Rows()[RowNamed(session, "b.p")]);
    EXPECT_EQ(late.ReadAt(0, &byte, 1, got), Status::ArchiveChanged);
    EXPECT_EQ(early.ReadAt(0, &byte, 1, got), Status::ArchiveChanged);
}

} // namespace
