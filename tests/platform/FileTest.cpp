#include "platform/File.h"

#include "LgpWriter.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace tesserine;
using testkit::ReadBytes;
using testkit::TempFolder;
using testkit::WriteBytes;
namespace fs = std::filesystem;

namespace {

// Run once in a plain folder and once in one whose name needs the wide-character calls.
class FileLayerTest : public ::testing::TestWithParam<const char8_t*> {
protected:
    TempFolder dir_{GetParam()};
};

TEST_P(FileLayerTest, PositionedReadsReportWhatTheyGot) {
    WriteBytes(dir_ / "f.bin", "0123456789");
    auto file = ReadOnlyFile::Open(dir_ / "f.bin");
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(file.Size(), 10);
    char buf[16] = {};
    EXPECT_EQ(file.ReadAt(3, buf, 4), 4u);
    EXPECT_EQ(std::string(buf, 4), "3456");
    EXPECT_EQ(file.ReadAt(7, buf, 16), 3u);
    EXPECT_EQ(std::string(buf, 3), "789");
    EXPECT_EQ(file.ReadAt(10, buf, 1), 0u);
    EXPECT_EQ(file.ReadAt(-1, buf, 1), 0u);

    ReadOnlyFile moved = std::move(file);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(moved.ReadAt(0, buf, 2), 2u);

    EXPECT_FALSE(ReadOnlyFile::Open(dir_ / "missing").IsOpen());
    EXPECT_FALSE(ReadOnlyFile::Open(dir_.Path()).IsOpen());
}

TEST_P(FileLayerTest, MappedViewShowsTheWholeFile) {
    std::string bytes(70000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(i * 31 + 7);
    }
    WriteBytes(dir_ / "f.bin", bytes);
    auto file = ReadOnlyFile::Open(dir_ / "f.bin");
    auto view = MappedView::Map(file, file.Size());
    ASSERT_TRUE(view.IsValid());
    ASSERT_EQ(view.Size(), bytes.size());
    EXPECT_EQ(std::memcmp(view.Data(), bytes.data(), bytes.size()), 0);
    file.Close(); // the view outlives the handle it came from
    MappedView moved = std::move(view);
    EXPECT_FALSE(view.IsValid());
    EXPECT_EQ(moved.Data()[69999], bytes[69999]);

    WriteBytes(dir_ / "empty.bin", "");
    auto empty = ReadOnlyFile::Open(dir_ / "empty.bin");
    auto emptyView = MappedView::Map(empty, 0);
    EXPECT_TRUE(emptyView.IsValid());
    EXPECT_EQ(emptyView.Size(), 0u);
}

TEST_P(FileLayerTest, WholeFileWriteCreatesAndReplaces) {
    const fs::path out = dir_ / "out.bin";
    ASSERT_TRUE(WriteWholeFile(out, "long contents here", 18));
    ASSERT_TRUE(WriteWholeFile(out, "short", 5));
    EXPECT_EQ(ReadBytes(out), "short");
    ASSERT_TRUE(WriteWholeFile(out, nullptr, 0));
    EXPECT_EQ(fs::file_size(out), 0u);
    EXPECT_FALSE(WriteWholeFile(dir_ / "no" / "out.bin", "x", 1));
    EXPECT_FALSE(WriteWholeFile(dir_.Path(), "x", 1));
}

#ifdef _WIN32
TEST_P(FileLayerTest, WholeFileWriteNeverReportsADeviceAsWritten) {
    // Device names may open a device instead of a file; then the write must fail, not
    // vanish. Where the system makes a plain file of the name, it must hold the bytes.
    for (const char* name : {"NUL", "nul", "AUX.TEX", "CON", "COM1.P", "LPT1"}) {
        SCOPED_TRACE(name);
        const fs::path out = dir_ / name;
        if (WriteWholeFile(out, "bytes", 5)) {
            EXPECT_EQ(ReadBytes(out), "bytes");
        }
    }
}
#else
TEST_P(FileLayerTest, OnlyRegularFilesOpen) {
    // A FIFO with no writer must neither block the open nor pass for an archive.
    ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);
    EXPECT_FALSE(ReadOnlyFile::Open(dir_ / "pipe").IsOpen());
    // Nor may a write to it hang or vanish into it, with or without a reader.
    EXPECT_FALSE(WriteWholeFile(dir_ / "pipe", "bytes", 5));
    int reader = ::open((dir_ / "pipe").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_FALSE(WriteWholeFile(dir_ / "pipe", "bytes", 5));
    char buf[8];
    EXPECT_LE(::read(reader, buf, sizeof buf), 0);
    ::close(reader);
}
#endif

TEST_P(FileLayerTest, WholeFileWriteReplacesALinkInsteadOfItsTarget) {
    // A link planted in the output folder must not carry a write outside it.
    TempFolder outside;
    const fs::path target = outside / "victim.bin";
    WriteBytes(target, "keep");
    std::error_code error;
    fs::create_symlink(target, dir_ / "entry.bin", error);
    if (error) {
        GTEST_SKIP() << "no symbolic links here: " << error.message();
    }
    ASSERT_TRUE(WriteWholeFile(dir_ / "entry.bin", "new", 3));
    EXPECT_EQ(ReadBytes(target), "keep");
    EXPECT_FALSE(fs::is_symlink(dir_ / "entry.bin"));
    EXPECT_EQ(ReadBytes(dir_ / "entry.bin"), "new");
}

INSTANTIATE_TEST_SUITE_P(Folders, FileLayerTest,
                         ::testing::Values(u8"", u8"\u00dcn\u00efc\u00f8d\u00e9 \u65e5\u672c"));

} // namespace
