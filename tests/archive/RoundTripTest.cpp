#include "archive/Archive.h"
#include "archive/ArchiveSession.h"

#include "LgpWriter.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <set>

using namespace tesserine::archive;
using namespace tesserine::testkit;
using tesserine::OutputFolder;
namespace fs = std::filesystem;

namespace {

std::int32_t Int32In(const std::string& bytes, std::size_t at) {
    return Int32At(reinterpret_cast<const unsigned char*>(bytes.data() + at));
}

TEST(SyntheticArchive, IsLaidOutAsTheGameShipsIt) {
    TempFolder dir;
    const std::size_t n = 40;
    auto a = WriteSyntheticArchive(dir / "s.lgp", n, 12345, 9);
    const std::string bytes = ReadBytes(dir / "s.lgp");
    ASSERT_EQ(std::int64_t(bytes.size()), a.fileSize);
    EXPECT_EQ(bytes.substr(0, 12), std::string("\0\0SQUARESOFT", 12));
    EXPECT_EQ(Int32In(bytes, 12), std::int32_t(n));
    EXPECT_EQ(bytes.substr(bytes.size() - 14), "FINAL FANTASY7");
    EXPECT_EQ(a.entries[0].offset, std::int32_t(16 + 27 * n + 3602));
    std::int64_t sum = 0;
    std::set<std::string> names;
    for (std::size_t i = 0; i < n; ++i) {
        const auto& e = a.entries[i];
        const std::size_t toc = 16 + 27 * i;
        EXPECT_EQ(bytes[toc + 24], '\x0E');
        EXPECT_EQ(bytes.substr(toc, e.name.size()), e.name);
        EXPECT_LE(e.name.size(), 12u);
        EXPECT_EQ(Int32In(bytes, toc + 20), e.offset);
        EXPECT_EQ(bytes.substr(e.offset, e.name.size()), e.name);
        EXPECT_EQ(Int32In(bytes, e.offset + 20), e.length);
        EXPECT_EQ(bytes.substr(e.offset + 24, e.length), a.Data(i));
        if (i + 1 < n) {
            EXPECT_EQ(a.entries[i + 1].offset, e.offset + 24 + e.length);
        }
        sum += e.length;
        names.insert(e.name);
    }
    EXPECT_EQ(sum, 12345);
    EXPECT_EQ(names.size(), n);
    // The same seed gives the same file.
    WriteSyntheticArchive(dir / "t.lgp", n, 12345, 9);
    EXPECT_EQ(ReadBytes(dir / "t.lgp"), bytes);
}

void ExpectRoundTrip(const fs::path& folder, const fs::path& archivePath,
                     const SyntheticArchive& a) {
    auto listed = ListArchive(archivePath);
    ASSERT_EQ(listed.status, Status::Ok);
    ASSERT_EQ(listed.entries.size(), a.entries.size());
    for (std::size_t i = 0; i < a.entries.size(); ++i) {
        const auto& row = listed.entries[i];
        ASSERT_EQ(row.Name, a.entries[i].name);
        ASSERT_EQ(row.StartPosition, a.entries[i].offset);
        ASSERT_EQ(row.Size, a.entries[i].length);
        ASSERT_EQ(row.EndPosition, std::int64_t(row.StartPosition) + row.Size);
    }
    auto rows = listed.entries;
    SortRowsByName(rows);
    std::size_t last = 0;
    auto result = ExtractRun(archivePath, rows, folder,
                             {nullptr, [&](std::size_t done) { last = done; }, nullptr, nullptr});
    ASSERT_EQ(result.status, Status::Ok);
    EXPECT_EQ(last, rows.size());
    std::int64_t total = 0;
    for (std::size_t i = 0; i < a.entries.size(); ++i) {
        const auto& e = a.entries[i];
        total += e.length;
        ASSERT_EQ(ReadBytes(folder / e.name), a.Data(i)) << e.name;
    }
    EXPECT_EQ(result.total, total);
}

TEST(RoundTrip, ThousandsOfEntriesComeBackByteForByte) {
    TempFolder dir;
    fs::create_directory(dir / "out");
    auto a = WriteSyntheticArchive(dir / "big.lgp", 3000, 24u << 20, 42);
    ExpectRoundTrip(dir / "out", dir / "big.lgp", a);
}

TEST(RoundTrip, UniformEntriesInAFolderOutsideAscii) {
    TempFolder dir(u8"\u00dcn\u00efc\u00f8d\u00e9 \u65e5\u672c");
    fs::create_directory(dir / "out");
    auto a = WriteUniformSyntheticArchive(dir / "u.lgp", 2000, 1000, 7);
    ExpectRoundTrip(dir / "out", dir / "u.lgp", a);

    std::vector<fs::path> launched;
    auto listed = ListArchive(dir / "u.lgp");
    ASSERT_EQ(ViewEntry(dir / "u.lgp", listed.entries[5], dir.Path(),
                        [&](const fs::path& p) { launched.push_back(p); }),
              Status::Ok);
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0], dir / a.entries[5].name);
    EXPECT_EQ(ReadBytes(launched[0]), a.Data(5));
}

TEST(RoundTrip, EntryNamesOutsideAsciiBecomeFileNames) {
    TempFolder dir(u8"\u00dcn\u00efc\u00f8d\u00e9 \u65e5\u672c");
    const std::string name = "caf\xE9.tex";
    LgpWriter w;
    w.Header(1).Entry(1, name, 43).Block(43, name, "bytes of the entry");
    w.Save(dir / "a.lgp");
    auto listed = ListArchive(dir / "a.lgp");
    ASSERT_EQ(listed.status, Status::Ok);
    ASSERT_EQ(ExtractRun(dir / "a.lgp", listed.entries, dir.Path()).status, Status::Ok);
    // 1252 on every platform: the file is named in the system's own encoding of it.
    EXPECT_EQ(ReadBytes(dir / fs::path(u8"caf\u00e9.tex")), "bytes of the entry");
}

TEST(RoundTrip, AMagicLikeArchiveGivesBackEveryEntry) {
    TempFolder dir;
    auto a = WriteMagicLikeArchive(dir / "magic.lgp", 5252, 1224, 5);
    fs::create_directory(dir / "out");
    ArchiveSession session;
    ASSERT_EQ(session.Open(dir / "magic.lgp"), Status::Ok);
    ASSERT_EQ(session.Rows().size(), 5252u);
    std::vector<std::size_t> all(session.Rows().size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        all[i] = i;
    }
    OutputFolder out(dir / "out");
    auto plan = session.Plan(all, out);
    auto run = session.Run(plan, out);
    ASSERT_EQ(run.status, Status::Ok) << run.failedName;
    EXPECT_EQ(run.written, 5252u);
    EXPECT_EQ(RenamedLines(plan, run).size(), 0u);
    std::size_t files = 0;
    for (const auto& e : fs::recursive_directory_iterator(dir / "out")) {
        files += e.is_regular_file() ? 1 : 0;
    }
    EXPECT_EQ(files, 5252u);
    for (std::size_t i = 0; i < a.entries.size(); ++i) {
        const auto& e = a.entries[i];
        const fs::path file =
            e.folder.empty() ? dir / "out" / e.name : dir / "out" / e.folder / e.name;
        ASSERT_EQ(ReadBytes(file), a.Data(i)) << e.folder << "/" << e.name;
    }
}

} // namespace
