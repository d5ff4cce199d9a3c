#include "archive/Archive.h"
#include "archive/ArchiveSession.h"

#include "LgpWriter.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <new>
#include <set>

using namespace tesserine::archive;
using tesserine::testkit::FilesIn;
using tesserine::testkit::LgpWriter;
using tesserine::testkit::Pattern;
using tesserine::testkit::ReadBytes;
using tesserine::testkit::TempFolder;
using tesserine::testkit::WriteBytes;
namespace fs = std::filesystem;

namespace {

TEST(ExtractEntry, ChecksAgainstTheArchiveLength) {
    TempFolder dir;
    const std::string data = Pattern(100, 'a');
    LgpWriter w; // A = 300; one block at 100 with its data at 124 to 223
    w.Header(0).Block(100, "ABC.TEX", data).Resize(300);
    w.Save(dir / "a.lgp");
    ArchiveReader archive(dir / "a.lgp");
    ASSERT_TRUE(archive.IsOpen());
    ASSERT_EQ(archive.Length(), 300);

    struct Case {
        const char* what;
        std::int32_t L, D, E;
        Status status;
        std::string content; // when Ok
    } cases[] = {
        {"plain", 100, 100, 200, Status::Ok, data},
        {"E equal to A passes", 100, 100, 300, Status::Ok, data},
        {"E one beyond A", 100, 100, 301, Status::Corrupt, ""},
        {"D equal to A passes", 0, 300, 300, Status::Ok, ""},
        {"D one beyond A", 0, 301, 301, Status::Corrupt, ""},
        {"length zero", 0, 100, 100, Status::Ok, ""},
        {"prefix", 10, 100, 110, Status::Ok, data.substr(0, 10)},
        {"data runs past the end", 200, 100, 300, Status::Corrupt, ""},
        {"data one byte past the end", 177, 100, 277, Status::Corrupt, ""},
        {"data up to the last byte", 176, 100, 276, Status::Ok, w.Contents().substr(124)},
        {"negative length", -1, 100, 99, Status::NegativeLength, ""},
        {"negative offset", 10, -5, 5, Status::ReadFailed, ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::path out = dir / ("out" + std::to_string(n++));
        EXPECT_EQ(ExtractEntry(archive, archive.Length(), c.L, c.D, c.E, out), c.status);
        if (c.status == Status::Ok) {
            EXPECT_EQ(ReadBytes(out), c.content);
        } else {
            EXPECT_FALSE(fs::exists(out));
        }
    }
}

TEST(ExtractEntry, ReplacesAnExistingFileAndLeavesItOnFailure) {
    TempFolder dir;
    const std::string data = Pattern(100, 'x');
    LgpWriter w;
    w.Header(0).Block(16, "ABC.TEX", data);
    w.Save(dir / "a.lgp");
    ArchiveReader archive(dir / "a.lgp");
    const fs::path out = dir / "ABC.TEX";
    WriteBytes(out, std::string(5000, 'o'));

    EXPECT_EQ(ExtractEntry(archive, archive.Length(), 100, 16, 116, out), Status::Ok);
    EXPECT_EQ(ReadBytes(out), data);

    EXPECT_EQ(ExtractEntry(archive, archive.Length(), 100, 16, 1000, out), Status::Corrupt);
    EXPECT_EQ(ReadBytes(out), data);

    EXPECT_EQ(ExtractEntry(archive, archive.Length(), 10, 16, 26, dir / "no" / "such"),
              Status::WriteFailed);

    // A block inside the length A the caller took but beyond the file's real end: the
    // check passes and the read comes up short, which is a failed read, not a corrupt entry.
    const fs::path shortRead = dir / "short.bin";
    EXPECT_EQ(ExtractEntry(archive, archive.Length() + 1000, 500, 16, 516, shortRead),
              Status::ReadFailed);
    EXPECT_FALSE(fs::exists(shortRead));
}

// An archive of A.TEX, B.TEX, C.TEX, D.TEX, listed and sorted as the window shows it.
class ExtractRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        LgpWriter w;
        w.Header(4).Entry(1, "C.TEX", 500).Entry(2, "A.TEX", 200).Entry(3, "B.TEX", 300);
        w.Entry(4, "D.TEX", 600);
        w.Block(200, "A.TEX", Pattern(50, 'a')).Block(300, "B.TEX", Pattern(120, 'b'));
        w.Block(500, "C.TEX", Pattern(30, 'c')).Block(600, "D.TEX", Pattern(7, 'd'));
        archive_ = dir_ / "a.lgp";
        w.Save(archive_);
        auto listed = ListArchive(archive_);
        ASSERT_EQ(listed.status, Status::Ok);
        rows_ = listed.entries;
        SortRowsByName(rows_);
        out_ = dir_ / "out";
        fs::create_directory(out_);
    }

    ExtractRunResult Run(const std::vector<LGPEntry>& rows) {
        ExtractCallbacks callbacks;
        callbacks.beforeEntry = [this](std::size_t j, const std::string& text) {
            before_.push_back(std::to_string(j) + ":" + text);
        };
        callbacks.afterEntry = [this](std::size_t done) { after_.push_back(done); };
        return ExtractRun(archive_, rows, out_, callbacks);
    }

    TempFolder dir_;
    fs::path archive_, out_;
    std::vector<LGPEntry> rows_;
    std::vector<std::string> before_;
    std::vector<std::size_t> after_;
};

TEST_F(ExtractRunTest, ExtractsTheChosenRowsInOrder) {
    auto r = Run({rows_[1], rows_[2]});
    EXPECT_EQ(r.status, Status::Ok);
    EXPECT_EQ(r.count, 2u);
    EXPECT_EQ(r.total, 150);
    EXPECT_GE(r.seconds, 0);
    EXPECT_EQ(before_, (std::vector<std::string>{"0:Extracting B.TEX..", "1:Extracting C.TEX.."}));
    EXPECT_EQ(after_, (std::vector<std::size_t>{1, 2}));
    EXPECT_EQ(FilesIn(out_), (std::set<std::string>{"B.TEX", "C.TEX"}));
    EXPECT_EQ(ReadBytes(out_ / "B.TEX"), Pattern(120, 'b'));
    EXPECT_EQ(ReadBytes(out_ / "C.TEX"), Pattern(30, 'c'));
    EXPECT_EQ(ExtractClosingText(r.count, r.total, 0.5), "2 files (150 bytes) extracted in 0.5s");
}

TEST_F(ExtractRunTest, CorruptEntryStopsTheRunAndKeepsEarlierFiles) {
    auto rows = rows_;
    rows[2].EndPosition = 100000; // C.TEX now ends beyond the archive
    auto r = Run(rows);
    EXPECT_EQ(r.status, Status::Corrupt);
    EXPECT_EQ(r.failedIndex, 2u);
    EXPECT_EQ(r.count, 4u);
    EXPECT_EQ(r.total, 207);
    EXPECT_EQ(before_.back(), "2:Extracting C.TEX..");
    EXPECT_EQ(after_, (std::vector<std::size_t>{1, 2}));
    EXPECT_EQ(FilesIn(out_), (std::set<std::string>{"A.TEX", "B.TEX"}));
}

TEST_F(ExtractRunTest, NamesThatLeaveTheFolderFailTheRun) {
    const char* names[] = {"..",    ".",   "..\\up.tex", "../up.tex", "sub\\x",
                           "sub/x", "C:x", "C:",         "\\root",    "/root"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        before_.clear();
        after_.clear();
        auto rows = rows_;
        rows[1].Name = name;
        auto r = Run(rows);
        EXPECT_EQ(r.status, Status::UnsafeName);
        EXPECT_EQ(r.failedIndex, 1u);
        EXPECT_EQ(after_, (std::vector<std::size_t>{1}));
        EXPECT_EQ(FilesIn(out_), (std::set<std::string>{"A.TEX"}));
        EXPECT_EQ(FilesIn(dir_.Path()), (std::set<std::string>{"a.lgp", "out"}));
    }
    EXPECT_TRUE(IsSafeEntryName("..."));
    EXPECT_TRUE(IsSafeEntryName(".hidden"));
    EXPECT_TRUE(IsSafeEntryName("a..b"));
}

TEST_F(ExtractRunTest, NumbersBeyond32BitsFailBeforeWriting) {
    auto rows = rows_;
    rows[1].Size = INT32_MAX - 10; // the total overflows; nothing may be written
    auto r = Run(rows);
    EXPECT_EQ(r.status, Status::TotalTooLarge);
    EXPECT_TRUE(before_.empty());
    EXPECT_TRUE(FilesIn(out_).empty());

    rows = rows_;
    rows[1].EndPosition = std::int64_t(INT32_MAX) + 1;
    r = Run(rows);
    EXPECT_EQ(r.status, Status::NumberTooLarge);
    EXPECT_EQ(r.failedIndex, 1u);
    EXPECT_EQ(FilesIn(out_), (std::set<std::string>{"A.TEX"}));
}

TEST_F(ExtractRunTest, AnExceptionFailsTheRunAtItsEntryWithWhatWasWritten) {
    ExtractCallbacks callbacks;
    callbacks.afterEntry = [](std::size_t done) {
        if (done == 2) {
            throw std::bad_alloc();
        }
    };
    auto r = ExtractRun(archive_, rows_, out_, callbacks);
    EXPECT_EQ(r.status, Status::WriteFailed);
    EXPECT_EQ(r.written, 2u);
    EXPECT_EQ(r.writtenBytes, 170);
    EXPECT_EQ(r.failedIndex, 2u);
    EXPECT_EQ(r.failedName, "C.TEX");
    EXPECT_EQ(RunClosingText(r, 0.5),
              "2 of 4 files (170 bytes) extracted in 0.5s - failed at C.TEX");
}

TEST_F(ExtractRunTest, EmptySelectionAndMissingArchive) {
    auto r = Run({});
    EXPECT_EQ(r.status, Status::Ok);
    EXPECT_EQ(r.count, 0u);
    EXPECT_EQ(ExtractClosingText(r.count, r.total, 0), "0 files ( bytes) extracted in 0s");
    EXPECT_TRUE(before_.empty());

    r = ExtractRun(dir_ / "missing.lgp", rows_, out_);
    EXPECT_EQ(r.status, Status::OpenFailed);
    EXPECT_TRUE(FilesIn(out_).empty());

    r = ExtractRun(archive_, rows_, out_ / "missing");
    EXPECT_EQ(r.status, Status::WriteFailed);
    EXPECT_EQ(r.failedIndex, 0u);
}

TEST_F(ExtractRunTest, ViewWritesTheCopyThenLaunchesIt) {
    const fs::path temp = out_;
    WriteBytes(temp / "B.TEX", std::string(5000, 'o'));
    std::vector<fs::path> launched;
    auto launch = [&](const fs::path& p) { launched.push_back(p); };

    EXPECT_EQ(ViewEntry(archive_, rows_[1], temp, launch), Status::Ok);
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0], temp / "B.TEX");
    EXPECT_EQ(ReadBytes(temp / "B.TEX"), Pattern(120, 'b'));

    launched.clear();
    auto beyondEnd = rows_[0];
    beyondEnd.EndPosition = 5000;
    auto beyondStart = rows_[0];
    beyondStart.StartPosition = 5000;
    auto unsafe = rows_[0];
    unsafe.Name = "..\\A.TEX";
    EXPECT_EQ(ViewEntry(archive_, beyondEnd, temp, launch), Status::Corrupt);
    EXPECT_EQ(ViewEntry(archive_, beyondStart, temp, launch), Status::Corrupt);
    EXPECT_EQ(ViewEntry(archive_, unsafe, temp, launch), Status::UnsafeName);
    EXPECT_EQ(ViewEntry(dir_ / "missing.lgp", rows_[0], temp, launch), Status::OpenFailed);
    EXPECT_TRUE(launched.empty());
    EXPECT_EQ(FilesIn(temp), (std::set<std::string>{"B.TEX"}));
}

TEST_F(ExtractRunTest, RowOfAFailedListingBeyondTheEndIsCorrupt) {
    // The second entry starts beyond the end: the listing stops there, its row never
    // given a length. Extracting or viewing it is the corrupt-entry case.
    LgpWriter w;
    w.Header(2).Entry(1, "A.TEX", 200).Entry(2, "B.TEX", 90000);
    w.Block(200, "A.TEX", Pattern(50, 'a'));
    const fs::path broken = dir_ / "broken.lgp";
    w.Save(broken);
    auto listed = ListArchive(broken);
    ASSERT_NE(listed.status, Status::Ok);
    ASSERT_EQ(listed.entries.size(), 2u);
    const LGPEntry& beyond = listed.entries[1];
    ASSERT_FALSE(beyond.LengthKnown);

    auto r = ExtractRun(broken, {listed.entries[0], beyond}, out_);
    EXPECT_EQ(r.status, Status::Corrupt);
    EXPECT_EQ(r.failedIndex, 1u);
    EXPECT_EQ(FilesIn(out_), (std::set<std::string>{"A.TEX"}));

    bool launched = false;
    EXPECT_EQ(ViewEntry(broken, beyond, dir_ / "out", [&](const fs::path&) { launched = true; }),
              Status::Corrupt);
    EXPECT_FALSE(launched);
}

TEST_F(ExtractRunTest, SessionTellsWhenItsFileIsAnotherOneThanListed) {
    ArchiveSession session;
    ASSERT_EQ(session.Open(archive_), Status::Ok);
    EXPECT_FALSE(session.ChangedSinceListed());
    EXPECT_FALSE(session.ChangedSinceListed()); // asking changes nothing

    // Another archive of the same length moved over the listed one.
    const fs::path other = dir_ / "other.lgp";
    fs::copy_file(archive_, other);
    fs::rename(other, archive_);
    EXPECT_TRUE(session.ChangedSinceListed());
    ASSERT_EQ(session.Open(archive_), Status::Ok);
    EXPECT_FALSE(session.ChangedSinceListed());

    // Rewritten in place, longer.
    WriteBytes(archive_, ReadBytes(archive_) + "tail");
    EXPECT_TRUE(session.ChangedSinceListed());

    // Gone: no other file, and reading it fails by itself.
    ASSERT_EQ(session.Open(archive_), Status::Ok);
    fs::remove(archive_);
    EXPECT_FALSE(session.ChangedSinceListed());
    // Listed while missing, there since.
    EXPECT_NE(session.Open(archive_), Status::Ok);
    WriteBytes(archive_, "x");
    EXPECT_TRUE(session.ChangedSinceListed());
}

TEST(StatusText, EveryStatusHasItsOwnText) {
    std::set<std::string> texts;
    for (Status s :
         {Status::Ok, Status::OpenFailed, Status::ReadFailed, Status::Corrupt, Status::UnsafeName,
          Status::NegativeLength, Status::NumberTooLarge, Status::WriteFailed}) {
        texts.insert(StatusText(s));
    }
    EXPECT_EQ(texts.size(), 8u);
    EXPECT_EQ(texts.count(""), 0u);
}

} // namespace
