// File > New Archive from Folder: a folder packed in the background and the new archive listed.
#include "UiFixture.h"

#include <commctrl.h>

#include <map>

#include "LgpWriter.h"
#include "archive/Archive.h"
#include "ui/CommandIds.h"

namespace tesserine::uitest {
namespace {

class NewArchive : public UiTest {
protected:
    // The command with the folder browser answering `folder` and the save dialog `target`,
    // waited for to its end.
    void Pack(ui::FrmMain& form, const std::filesystem::path& folder,
              const std::filesystem::path& target) {
        prompts_.browseAnswer = folder.wstring();
        prompts_.saveAnswer = target.wstring();
        form.RunCommand(IDM_NEW_ARCHIVE);
        AwaitRun(form);
    }
};

TEST_F(NewArchive, TheFolderIsPackedAndTheNewArchiveListed) {
    const std::filesystem::path in = Folder(L"mod");
    const std::map<std::string, std::string> files = {
        {"aaaa.tex", testkit::Pattern(90000, 'a')}, // copied beside the small ones
        {"b.p", "bee"},
        {"empty.p", ""},
        {"field/maps/c.dat", "in a folder"}, // a name held twice keeps its folders
        {"world/c.dat", "another"},
    };
    for (const auto& [name, bytes] : files) {
        const std::filesystem::path at = in / std::filesystem::path(name).make_preferred();
        std::filesystem::create_directories(at.parent_path());
        testkit::WriteBytes(at, bytes);
    }
    ui::FrmMain& form = Start();
    const std::filesystem::path target = Scratch() / L"new.lgp";

    Pack(form, in, target);

    ASSERT_EQ(prompts_.browseCalls.size(), 1u);
    EXPECT_EQ(prompts_.browseCalls[0].prompt, L"Choose the folder to pack into a new archive:");
    ASSERT_EQ(prompts_.saveCalls.size(), 1u);
    EXPECT_EQ(prompts_.saveCalls[0].FileName, L"mod.lgp");
    EXPECT_EQ(prompts_.saveCalls[0].InitialFolder, Scratch().wstring());
    EXPECT_EQ(prompts_.saveCalls[0].DefaultExtension, L"lgp");
    EXPECT_TRUE(prompts_.messages.empty());

    // Read back apart from the window: every file, byte for byte, under its Name.
    const archive::ListResult listed = archive::ListSorted(target);
    ASSERT_EQ(listed.status, archive::Status::Ok);
    std::map<std::string, std::string> read;
    for (const archive::LGPEntry& row : listed.entries) {
        std::vector<std::uint8_t> bytes;
        ASSERT_EQ(archive::ReadEntry(target, row, bytes), archive::Status::Ok);
        read[archive::ShownName(row)] = std::string(bytes.begin(), bytes.end());
    }
    auto names = [](const std::map<std::string, std::string>& m) {
        std::vector<std::string> keys;
        for (const auto& [key, value] : m) {
            keys.push_back(key);
        }
        return keys;
    };
    EXPECT_EQ(names(read), names(files));
    EXPECT_TRUE(read == files); // the bytes themselves are too many to print

    EXPECT_EQ(form.CurrentLGP(), target.wstring());
    EXPECT_EQ(ListView_GetItemCount(form.FileList()), 5);
    EXPECT_EQ(CellText(0, 0), L"aaaa.tex");
    EXPECT_EQ(Caption(), L"Tesserine - new.lgp");
    const std::wstring status = form.StatusText();
    EXPECT_EQ(status.rfind(L"5 files (90,021 bytes) packed in ", 0), 0u) << status;
    EXPECT_TRUE(IsWindowEnabled(form.FileList()));
    EXPECT_FALSE(IsWindowVisible(form.CancelButton()));
}

TEST_F(NewArchive, AFailureIsShownWithItsReasonAndLeavesTheFileAndTheListAlone) {
    const std::filesystem::path in = Folder(L"mod");
    testkit::WriteBytes(in / L"ok.p", "fine");
    testkit::WriteBytes(in / L"abcdefghijklmnopq.tex", "too long a name");
    const std::filesystem::path listed = WriteExampleArchive(Scratch() / L"example.lgp");
    ui::FrmMain& form = Start(listed.wstring());
    const std::filesystem::path target = Scratch() / L"new.lgp";
    testkit::WriteBytes(target, "old file");

    Pack(form, in, target);

    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_EQ(prompts_.messages[0].text, L"The archive could not be made.\n\n" +
                                             (in / L"abcdefghijklmnopq.tex").wstring() +
                                             L": the name is longer than 20 bytes");
    EXPECT_EQ(prompts_.messages[0].caption, L"Error");
    EXPECT_EQ(testkit::ReadBytes(target), "old file");
    EXPECT_EQ(form.CurrentLGP(), listed.wstring());
    EXPECT_EQ(ListView_GetItemCount(form.FileList()), 3);
    EXPECT_EQ(form.StatusText(), L"Packing failed; new.lgp was not written");
    EXPECT_TRUE(IsWindowEnabled(form.FileList()));

    // A cancelled save dialog packs nothing.
    prompts_.saveAnswer.clear();
    form.RunCommand(IDM_NEW_ARCHIVE);
    EXPECT_FALSE(form.ExtractRunning());
    EXPECT_EQ(prompts_.saveCalls.size(), 2u);
    EXPECT_EQ(prompts_.messages.size(), 1u);
}

TEST_F(NewArchive, CancelStopsThePackAndWritesNoArchive) {
    const std::filesystem::path in = Folder(L"many");
    for (int k = 0; k < 300; ++k) {
        testkit::WriteBytes(in / (L"f" + std::to_wstring(k) + L".p"), "some bytes");
    }
    ui::FrmMain& form = Start();
    const std::filesystem::path target = Scratch() / L"new.lgp";
    prompts_.browseAnswer = in.wstring();
    prompts_.saveAnswer = target.wstring();

    form.RunCommand(IDM_NEW_ARCHIVE);
    // The button is there at once, long before 300 files are walked and copied.
    ASSERT_TRUE(form.ExtractRunning());
    EXPECT_TRUE(IsWindowVisible(form.CancelButton()));
    EXPECT_FALSE(IsWindowEnabled(form.FileList()));
    SendMessageW(form.CancelButton(), BM_CLICK, 0, 0);
    AwaitRun(form);

    EXPECT_EQ(form.StatusText(), L"Packing stopped; new.lgp was not written");
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Scratch()),
                            std::filesystem::directory_iterator()),
              1); // nothing left beside the folder
    EXPECT_TRUE(prompts_.messages.empty());
    EXPECT_TRUE(form.CurrentLGP().empty());
    EXPECT_FALSE(IsWindowVisible(form.CancelButton()));
    EXPECT_TRUE(IsWindowEnabled(form.FileList()));
}

} // namespace
} // namespace tesserine::uitest
