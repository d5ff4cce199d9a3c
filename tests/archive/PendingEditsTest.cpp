#include "archive/PendingEdits.h"

#include "archive/Pack.h"

#include "formats/Png.h"

#include "TempFolder.h"
#include "TexWriter.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace tesserine::archive;
using tesserine::testkit::TempFolder;
namespace fs = std::filesystem;

namespace {

void Write(const fs::path& file, const std::string& data) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << data;
}

// a.txt, b.txt, sub/c.txt and the texture t.tex packed (c.txt without its folder, as pack keeps a
// folder only for a Name held twice); the table index of each Name.
class PendingEditsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Write(tree_ / "a.txt", "aaaa");
        Write(tree_ / "b.txt", "bb");
        Write(tree_ / "sub" / "c.txt", "c");
        tesserine::testkit::TexSpec tex;
        tex.colours.assign(16, 0xFF000000);
        tex.pixels.assign(4, '\0');
        Write(tree_ / "t.tex", tesserine::testkit::BuildTex(tex));
        ASSERT_EQ(PackArchive(tree_.Path(), archive_).status, PackStatus::Ok);
        ArchiveEdit edit(archive_);
        for (std::size_t i = 0; i < edit.Entries().size(); ++i) {
            index_[ShownName(edit.Entries()[i])] = static_cast<std::uint32_t>(i);
        }
        pending_.Reset(archive_, edit.Entries().size());
    }
    std::uint32_t At(const std::string& name) { return index_.at(name); }

    TempFolder tree_, files_, out_;
    fs::path archive_ = out_ / "x.lgp";
    std::map<std::string, std::uint32_t> index_;
    PendingEdits pending_;
};

TEST_F(PendingEditsTest, RowsTellTheirChangeAndSaveWritesThem) {
    Write(files_ / "new.txt", "new data");
    Write(files_ / "a.txt", "replaced");
    EXPECT_TRUE(pending_.Empty());
    ASSERT_EQ(pending_.AddFiles({files_ / "new.txt", files_ / "a.txt"}).status, EditStatus::Ok);
    ASSERT_EQ(pending_.Rename(At("c.txt"), "sub/d.txt").status, EditStatus::Ok);
    ASSERT_EQ(pending_.Delete({At("b.txt")}).status, EditStatus::Ok);

    using Kind = PendingEdits::Kind;
    EXPECT_EQ(pending_.Row(At("a.txt")).kind, Kind::Replaced);
    EXPECT_EQ(pending_.Row(At("a.txt")).file, files_ / "a.txt");
    EXPECT_EQ(pending_.Row(At("b.txt")).kind, Kind::Deleted);
    EXPECT_EQ(pending_.Row(At("c.txt")).kind, Kind::Renamed);
    EXPECT_EQ(pending_.Row(At("c.txt")).name, "d.txt");
    const auto added = pending_.AddedRows();
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].Name, "new.txt");
    EXPECT_EQ(added[0].Size, 8);
    const auto first = static_cast<std::uint32_t>(pending_.EntryCount());
    EXPECT_EQ(added[0].TableIndex, first);
    EXPECT_EQ(pending_.Row(first).kind, Kind::Added);

    const EditResult saved = pending_.Edit().Apply();
    ASSERT_EQ(saved.status, EditStatus::Ok);
    EXPECT_EQ(saved.added + saved.replaced + saved.deleted + saved.renamed, 4u);
    ArchiveEdit after(archive_);
    std::map<std::string, std::string> contents;
    for (std::size_t i = 0; i < after.Entries().size(); ++i) {
        std::vector<std::uint8_t> data;
        ASSERT_TRUE(after.ReadEntry(i, data));
        contents[ShownName(after.Entries()[i])] = std::string(data.begin(), data.end());
    }
    contents.erase("t.tex");
    const std::map<std::string, std::string> wanted = {
        {"a.txt", "replaced"}, {"new.txt", "new data"}, {"sub/d.txt", "c"}};
    EXPECT_EQ(contents, wanted);
    // The table the edit reports is the one a listing reads back.
    const ListResult listed = ListArchive(archive_);
    ASSERT_EQ(saved.table.size(), listed.entries.size());
    for (std::size_t k = 0; k < saved.table.size(); ++k) {
        const LGPEntry &a = saved.table[k], &b = listed.entries[k];
        EXPECT_EQ(std::tie(a.Name, a.Folder, a.Size, a.StartPosition, a.EndPosition, a.TableIndex,
                           a.LengthKnown),
                  std::tie(b.Name, b.Folder, b.Size, b.StartPosition, b.EndPosition, b.TableIndex,
                           b.LengthKnown))
            << k;
    }
}

TEST_F(PendingEditsTest, RefusalsRecordNothing) {
    Write(files_ / "new.txt", "n");
    ASSERT_EQ(pending_.AddFiles({files_ / "new.txt"}).status, EditStatus::Ok);
    struct Case {
        const char* what;
        EditResult result;
        EditStatus wanted;
    };
    const Case cases[] = {
        {"taken name", pending_.Rename(At("a.txt"), "b.txt"), EditStatus::NameTaken},
        {"added name", pending_.Rename(At("a.txt"), "new.txt"), EditStatus::NamedTwice},
        {"bad name", pending_.Rename(At("a.txt"), "a?.txt"), EditStatus::NameRule},
        {"added twice", pending_.AddFiles({files_ / "new.txt"}), EditStatus::NamedTwice},
        {"missing file", pending_.AddFiles({files_ / "none.txt"}), EditStatus::SourceUnreadable},
        {"folder", pending_.Replace(At("a.txt"), files_.Path()), EditStatus::IsAFolder},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result.status, c.wanted) << c.what;
    }
    EXPECT_EQ(pending_.Row(At("a.txt")).kind, PendingEdits::Kind::None);
    EXPECT_EQ(pending_.AddedRows().size(), 1u);

    // A renamed entry is not also replaced; deleting it drops the rename.
    ASSERT_EQ(pending_.Rename(At("a.txt"), "z.txt").status, EditStatus::Ok);
    EXPECT_EQ(pending_.Replace(At("a.txt"), files_ / "new.txt").status, EditStatus::ChangedTwice);
    ASSERT_EQ(
        pending_.Delete({At("a.txt"), static_cast<std::uint32_t>(pending_.EntryCount())}).status,
        EditStatus::Ok);
    EXPECT_EQ(pending_.Row(At("a.txt")).kind, PendingEdits::Kind::Deleted);
    EXPECT_TRUE(pending_.AddedRows().empty());
    // Renamed back to its own Name, a row has no change left.
    ASSERT_EQ(pending_.Rename(At("b.txt"), "q.txt").status, EditStatus::Ok);
    ASSERT_EQ(pending_.Rename(At("b.txt"), "b.txt").status, EditStatus::Ok);
    EXPECT_EQ(pending_.Row(At("b.txt")).kind, PendingEdits::Kind::None);
}

TEST_F(PendingEditsTest, APictureIsTheTextureSaveWrites) {
    std::string png;
    const tesserine::formats::Image picture{
        2, 2, {1, 2, 3, 255, 9, 9, 9, 255, 1, 2, 3, 255, 0, 0, 0, 255}};
    ASSERT_TRUE(tesserine::formats::WritePng(picture, [&](const void* data, std::size_t n) {
        png.append(static_cast<const char*>(data), n);
        return true;
    }));
    Write(files_ / "any name.png", png);
    std::vector<std::uint8_t> texture;
    EXPECT_FALSE(pending_.PictureTexture(At("t.tex"), texture));
    EXPECT_EQ(pending_.ReplaceWithPicture(At("a.txt"), files_ / "any name.png").status,
              EditStatus::PictureRefused);
    ASSERT_EQ(pending_.ReplaceWithPicture(At("t.tex"), files_ / "any name.png").status,
              EditStatus::Ok);
    ASSERT_TRUE(pending_.PictureTexture(At("t.tex"), texture));
    EXPECT_TRUE(pending_.Row(At("t.tex")).picture);

    ASSERT_EQ(pending_.Edit().Apply().status, EditStatus::Ok);
    ArchiveEdit after(archive_);
    const auto found = after.Find("t.tex");
    ASSERT_EQ(found.size(), 1u);
    std::vector<std::uint8_t> saved;
    ASSERT_TRUE(after.ReadEntry(found[0], saved));
    EXPECT_EQ(saved, texture);
}

} // namespace
