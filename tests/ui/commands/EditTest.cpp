// Editing in the window: pending changes and their marks, rename in place, Delete, files
// dropped in, Save in the background (also cancelled), and the question before changes
// would be lost.
#include <windows.h>

#include <commctrl.h>
#include <shlobj.h>

#include <fstream>
#include <map>

#include "CommandsFixture.h"
#include "TempFolder.h"
#include "TexWriter.h"
#include "formats/Png.h"
#include "archive/Edit.h"
#include "archive/Names.h"
#include "ui/CommandIds.h"

namespace tesserine::uitest {
namespace {

namespace fs = std::filesystem;

// Answers Yes/No/Cancel questions with `answer` and the open dialog with `chosen`.
class EditPrompts : public CommandPrompts {
public:
    int ShowMessage(HWND owner, const std::wstring& text, const std::wstring& caption,
                    UINT type) override {
        const int shown = CommandPrompts::ShowMessage(owner, text, caption, type);
        return (type & MB_TYPEMASK) == MB_YESNOCANCEL ? answer : shown;
    }
    int answer = IDCANCEL;
};

std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write(const fs::path& file, const std::string& data) {
    std::ofstream(file, std::ios::binary) << data;
}

// Every entry's data by its shown name, read back through the core.
std::map<std::string, std::string> Contents(const fs::path& archive) {
    archive::ArchiveEdit read(archive);
    std::map<std::string, std::string> contents;
    for (std::size_t i = 0; i < read.Entries().size(); ++i) {
        std::vector<std::uint8_t> data;
        EXPECT_TRUE(read.ReadEntry(i, data));
        contents[archive::ShownName(read.Entries()[i])] = std::string(data.begin(), data.end());
    }
    return contents;
}

class EditTest : public CommandsTest {
protected:
    void SetUp() override {
        CommandsTest::SetUp();
        InstallPrompts(&edits_);
        archive_ = WriteExampleArchive(Scratch() / "x.lgp");
        files_ = Folder(L"files");
        Write(files_ / "new.txt", "new data");
        Write(files_ / "B.TEX", "bbbb");
        original_ = Bytes(archive_);
    }
    void TearDown() override {
        edits_.answer = IDNO; // the window closes without saving
        CommandsTest::TearDown();
    }

    // Only the row of `name` selected and focused.
    int Pick(const std::wstring& name) {
        const auto names = NameColumn();
        const auto at = std::find(names.begin(), names.end(), name);
        EXPECT_NE(at, names.end()) << name;
        const int row = static_cast<int>(at - names.begin());
        HWND list = form_->FileList();
        ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
        ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED,
                              LVIS_SELECTED | LVIS_FOCUSED);
        return row;
    }
    void Key(WORD key) {
        NMLVKEYDOWN down{};
        down.hdr.hwndFrom = form_->FileList();
        down.hdr.idFrom = GetDlgCtrlID(form_->FileList());
        down.hdr.code = LVN_KEYDOWN;
        down.wVKey = key;
        SendMessageW(form_->Handle(), WM_NOTIFY, down.hdr.idFrom, reinterpret_cast<LPARAM>(&down));
    }
    // The list's custom draw of one row, as the list asks it: the result, the font and the
    // text colour the row is drawn with.
    struct Drawn {
        LRESULT result;
        LOGFONTW font;
        COLORREF text;
    };
    Drawn Draw(int row) {
        HDC dc = CreateCompatibleDC(nullptr);
        SelectObject(dc,
                     reinterpret_cast<HFONT>(SendMessageW(form_->FileList(), WM_GETFONT, 0, 0)));
        NMLVCUSTOMDRAW draw{};
        draw.nmcd.hdr.hwndFrom = form_->FileList();
        draw.nmcd.hdr.idFrom = GetDlgCtrlID(form_->FileList());
        draw.nmcd.hdr.code = NM_CUSTOMDRAW;
        draw.nmcd.hdc = dc;
        draw.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
        draw.nmcd.dwItemSpec = static_cast<DWORD_PTR>(row);
        draw.clrText = CLR_DEFAULT;
        Drawn drawn{};
        drawn.result = SendMessageW(form_->Handle(), WM_NOTIFY, draw.nmcd.hdr.idFrom,
                                    reinterpret_cast<LPARAM>(&draw));
        GetObjectW(GetCurrentObject(dc, OBJ_FONT), sizeof(drawn.font), &drawn.font);
        drawn.text = draw.clrText;
        DeleteDC(dc);
        return drawn;
    }
    bool ShownRowIsPlain(int row) { return !form_->ShownRowPending(static_cast<std::size_t>(row)); }
    void Rename(const std::wstring& from, const std::wstring& to) {
        Pick(from);
        Key(VK_F2);
        HWND edit = ListView_GetEditControl(form_->FileList());
        ASSERT_NE(edit, nullptr);
        SetWindowTextW(edit, to.c_str());
        SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
        Pump();
        EXPECT_EQ(ListView_GetEditControl(form_->FileList()), nullptr);
    }
    void Save() {
        Menu(IDM_SAVE);
        AwaitRun(*form_);
    }
    std::vector<std::wstring> Messages() {
        std::vector<std::wstring> texts;
        for (const auto& m : edits_.messages) {
            texts.push_back(m.text);
        }
        return texts;
    }

    EditPrompts edits_;
    fs::path archive_, files_;
    std::string original_;
};

TEST_F(EditTest, ChangesArePendingMarkedAndSaved) {
    Launch(archive_.wstring());
    EXPECT_EQ(Caption(), L"Tesserine - x.lgp");
    EXPECT_FALSE(MenuEnabled(IDM_SAVE));
    EXPECT_TRUE(MenuEnabled(IDM_DELETE));
    const LOGFONTW plain = Draw(0).font;

    // A dropped file with an entry's name replaces it after one question; another is added.
    edits_.answer = IDYES;
    Drop({(files_ / "new.txt").wstring(), (files_ / "B.TEX").wstring()});
    ASSERT_EQ(edits_.messages.size(), 1u);
    EXPECT_NE(edits_.messages[0].text.find(L"B.TEX"), std::wstring::npos);
    EXPECT_EQ(NameColumn(), (std::vector<std::wstring>{L"A.TEX", L"B.TEX", L"C.TEX", L"new.txt"}));
    EXPECT_EQ(CellText(3, 1), L"8");
    EXPECT_EQ(CellText(1, 1), L"4");
    EXPECT_EQ(Caption(), L"Tesserine - x.lgp *");
    EXPECT_TRUE(MenuEnabled(IDM_SAVE));

    Pick(L"C.TEX");
    Key(VK_DELETE);
    Rename(L"A.TEX", L"sub/Z.TEX");
    EXPECT_EQ(NameColumn(),
              (std::vector<std::wstring>{L"B.TEX", L"C.TEX", L"new.txt", L"sub/Z.TEX"}));

    // Added and replaced rows bold, the deleted one struck out and grey, the renamed plain.
    struct Mark {
        int row;
        bool bold, struck;
    };
    for (const Mark& m : {Mark{0, true, false}, Mark{1, false, true}, Mark{2, true, false}}) {
        const Drawn drawn = Draw(m.row);
        EXPECT_EQ(drawn.result, CDRF_NEWFONT) << m.row;
        EXPECT_EQ(drawn.font.lfWeight >= FW_BOLD, m.bold) << m.row;
        EXPECT_EQ(drawn.font.lfStrikeOut != 0, m.struck) << m.row;
        EXPECT_EQ(drawn.text == GetSysColor(COLOR_GRAYTEXT), m.struck) << m.row;
    }
    EXPECT_EQ(Draw(3).result, CDRF_DODEFAULT);
    EXPECT_TRUE(Bytes(archive_) == original_); // nothing written before Save

    Save();
    const std::map<std::string, std::string> wanted = {
        {"B.TEX", "bbbb"}, {"new.txt", "new data"}, {"sub/Z.TEX", std::string(5000, 'a')}};
    EXPECT_EQ(Contents(archive_), wanted);
    // Listed again as it now is, nothing pending.
    EXPECT_EQ(NameColumn(), (std::vector<std::wstring>{L"B.TEX", L"new.txt", L"sub/Z.TEX"}));
    EXPECT_EQ(Caption(), L"Tesserine - x.lgp");
    EXPECT_FALSE(MenuEnabled(IDM_SAVE));
    EXPECT_EQ(Draw(0).result, 0);
    EXPECT_EQ(Draw(0).font.lfWeight, plain.lfWeight);
    EXPECT_NE(form_->StatusText().find(L"1 added, 1 replaced, 1 deleted, 1 renamed"),
              std::wstring::npos)
        << form_->StatusText();
}

TEST_F(EditTest, RefusalsAreShownWithTheirReasonAndChangeNothing) {
    Launch(archive_.wstring());
    Rename(L"A.TEX", L"b.tex");
    Rename(L"A.TEX", L"bad?.tex");
    const auto shown = Messages();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NE(shown[0].find(L"B.TEX"), std::wstring::npos) << shown[0];
    EXPECT_NE(shown[1].find(L"bad?.tex"), std::wstring::npos) << shown[1];
    EXPECT_EQ(NameColumn(), (std::vector<std::wstring>{L"A.TEX", L"B.TEX", L"C.TEX"}));
    EXPECT_EQ(Caption(), L"Tesserine - x.lgp");

    // A slow click does not start a rename; only Rename does.
    NMLVDISPINFOW begin{};
    begin.hdr.hwndFrom = form_->FileList();
    begin.hdr.code = LVN_BEGINLABELEDITW;
    EXPECT_EQ(SendMessageW(form_->Handle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&begin)), TRUE);
}

TEST_F(EditTest, ExtractAndViewTakeTheRowsAsTheyAreNow) {
    Launch(archive_.wstring());
    edits_.answer = IDYES;
    Drop({(files_ / "new.txt").wstring(), (files_ / "B.TEX").wstring()});
    Pick(L"C.TEX");
    Key(VK_DELETE);
    Rename(L"A.TEX", L"Z.TEX");
    SelectRows({0, 1, 2, 3});
    const fs::path out = Folder(L"out");
    edits_.browseAnswer = out.wstring();
    Extract(*form_);
    EXPECT_EQ(testkit::FilesIn(out), (std::set<std::string>{"B.TEX", "Z.TEX", "new.txt"}));
    EXPECT_EQ(Bytes(out / "B.TEX"), "bbbb");
    EXPECT_EQ(Bytes(out / "new.txt"), "new data");
    EXPECT_TRUE(Bytes(out / "Z.TEX") == std::string(5000, 'a'));
    EXPECT_NE(form_->StatusText().find(L"3 files"), std::wstring::npos) << form_->StatusText();
    EXPECT_NE(form_->StatusText().find(L"1 deleted skipped"), std::wstring::npos);

    Pick(L"new.txt");
    Menu(IDM_VIEW);
    ASSERT_EQ(edits_.shellOpens.size(), 1u);
    EXPECT_EQ(Bytes(edits_.shellOpens[0]), "new data");
    EXPECT_TRUE(Bytes(archive_) == original_);
}

TEST_F(EditTest, MenuCommandsTakeTheirFilesFromTheOpenDialog) {
    Launch(archive_.wstring());
    auto choose = [&](std::vector<std::wstring> names) {
        edits_.openAnswer.FileNames = std::move(names);
        edits_.openAnswer.FolderPath = files_.wstring() + L"\\";
        edits_.openAnswer.Cancelled = false;
    };
    Pick(L"A.TEX");
    choose({L"new.txt"});
    Menu(IDM_REPLACE);
    ASSERT_FALSE(edits_.openRequests.empty());
    EXPECT_FALSE(edits_.openRequests.back().MultiSelect);
    EXPECT_EQ(NameColumn().front(), L"A.TEX");
    EXPECT_EQ(CellText(0, 1), L"8");

    Write(files_ / "one.txt", "1");
    Write(files_ / "two.txt", "22");
    choose({L"one.txt", L"two.txt"});
    Menu(IDM_ADD_FILES);
    EXPECT_TRUE(edits_.openRequests.back().MultiSelect);
    EXPECT_EQ(NameColumn(),
              (std::vector<std::wstring>{L"A.TEX", L"B.TEX", L"C.TEX", L"one.txt", L"two.txt"}));

    // C.TEX holds no texture: the picture is refused with the edit's reason.
    Pick(L"C.TEX");
    choose({L"one.txt"});
    Menu(IDM_REPLACE_PNG);
    ASSERT_EQ(edits_.messages.size(), 1u);
    EXPECT_NE(edits_.messages[0].text.find(L"the picture cannot become the texture"),
              std::wstring::npos)
        << edits_.messages[0].text;
    EXPECT_TRUE(ShownRowIsPlain(2));
}

TEST_F(EditTest, APictureIsExtractedAsTheTextureSaveWrites) {
    testkit::TexSpec tex;
    tex.colours.assign(16, 0xFF000000);
    tex.pixels.assign(4, '\0');
    testkit::ExampleArchive(testkit::BuildTex(tex), std::string(5000, 'a')).Save(archive_);
    std::string png;
    ASSERT_TRUE(formats::WritePng({2, 2, {1, 2, 3, 255, 9, 9, 9, 255, 1, 2, 3, 255, 0, 0, 0, 255}},
                                  [&](const void* data, std::size_t n) {
                                      png.append(static_cast<const char*>(data), n);
                                      return true;
                                  }));
    Write(files_ / "picture.png", png);
    Launch(archive_.wstring());
    Pick(L"B.TEX");
    edits_.openAnswer.FileNames = {L"picture.png"};
    edits_.openAnswer.FolderPath = files_.wstring() + L"\\";
    edits_.openAnswer.Cancelled = false;
    Menu(IDM_REPLACE_PNG);
    ASSERT_TRUE(edits_.messages.empty()) << edits_.messages[0].text;
    EXPECT_FALSE(ShownRowIsPlain(1));

    const fs::path out = Folder(L"out");
    edits_.browseAnswer = out.wstring();
    Pick(L"B.TEX");
    Extract(*form_);
    const std::string extracted = Bytes(out / "B.TEX");
    EXPECT_FALSE(extracted.empty());
    EXPECT_NE(extracted, testkit::BuildTex(tex));
    Save();
    EXPECT_EQ(Contents(archive_).at("B.TEX"), extracted);
}

TEST_F(EditTest, RowsDraggedOutLeaveUnsavedChangesOut) {
    Launch(archive_.wstring());
    Drop({(files_ / "new.txt").wstring()});
    Pick(L"C.TEX");
    Key(VK_DELETE);
    SelectRows({0, 1, 2, 3}); // A.TEX, B.TEX, the deleted C.TEX, the added new.txt
    std::vector<std::wstring> described;
    form_->SetDragHook([&](IDataObject* data) {
        FORMATETC format{static_cast<CLIPFORMAT>(RegisterClipboardFormatW(CFSTR_FILEDESCRIPTORW)),
                         nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        STGMEDIUM medium{};
        if (SUCCEEDED(data->GetData(&format, &medium))) {
            const auto* group =
                static_cast<const FILEGROUPDESCRIPTORW*>(GlobalLock(medium.hGlobal));
            for (UINT k = 0; k < group->cItems; ++k) {
                described.push_back(group->fgd[k].cFileName);
            }
            GlobalUnlock(medium.hGlobal);
            ReleaseStgMedium(&medium);
        }
        return DWORD(DROPEFFECT_COPY);
    });
    form_->DragSelectedRows();
    EXPECT_EQ(described, (std::vector<std::wstring>{L"A.TEX", L"B.TEX"}));
    ASSERT_EQ(edits_.messages.size(), 1u);
    EXPECT_NE(edits_.messages[0].text.find(L"not saved yet"), std::wstring::npos);
    EXPECT_NE(edits_.messages[0].text.find(L"new.txt"), std::wstring::npos);
}

TEST_F(EditTest, CancelledSaveLeavesTheArchiveAndTheChanges) {
    Launch(archive_.wstring());
    Pick(L"B.TEX");
    Key(VK_DELETE);
    form_->SetRunObserver([this](std::size_t) { form_->StopExtraction(); });
    Save();
    EXPECT_TRUE(Bytes(archive_) == original_);
    EXPECT_EQ(Caption(), L"Tesserine - x.lgp *");
    EXPECT_NE(form_->StatusText().find(L"Save cancelled"), std::wstring::npos)
        << form_->StatusText();
    EXPECT_FALSE(IsWindowVisible(form_->CancelButton()));

    form_->SetRunObserver(nullptr);
    Save();
    EXPECT_EQ(Contents(archive_).count("B.TEX"), 0u);
    EXPECT_EQ(Caption(), L"Tesserine - x.lgp");
}

TEST_F(EditTest, PendingChangesAreAskedForBeforeTheyWouldBeLost) {
    const fs::path other = WriteExampleArchive(Scratch() / "other.lgp");
    struct Case {
        const char* how;
        int answer;
        bool goesOn; // the window closes, exits or lists the other archive
        bool saved;
    };
    const Case cases[] = {
        {"close", IDCANCEL, false, false},   {"close", IDNO, true, false},
        {"close", IDYES, true, true},        {"exit", IDCANCEL, false, false},
        {"exit", IDYES, true, true},         {"open", IDCANCEL, false, false},
        {"open", IDNO, true, false},         {"open", IDYES, true, true},
        {"address", IDCANCEL, false, false}, {"address", IDYES, true, true},
        {"session", IDCANCEL, false, false}, {"session", IDNO, true, false},
        {"session", IDYES, true, true},      {"drop", IDCANCEL, false, false},
        {"drop", IDNO, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.how) + " " + std::to_string(c.answer));
        WriteExampleArchive(archive_);
        exits_ = 0;
        Launch(other.wstring());
        form_->ListLGP(archive_.wstring()); // the address bar holds both
        Pick(L"C.TEX");
        Key(VK_DELETE);
        edits_.messages.clear();
        edits_.answer = c.answer;
        const std::string how = c.how;
        LRESULT answered = 0;
        if (how == "close") {
            SendMessageW(form_->Handle(), WM_CLOSE, 0, 0);
        } else if (how == "session") {
            answered = SendMessageW(form_->Handle(), WM_QUERYENDSESSION, 0, 0);
        } else if (how == "address") {
            ASSERT_EQ(Recent().at(1), other.wstring());
            ChooseRecent(1);
        } else if (how == "drop") {
            Drop({other.wstring()});
        } else if (how == "exit") {
            Menu(IDM_EXIT);
        } else {
            edits_.openAnswer.FileNames = {L"other.lgp"};
            edits_.openAnswer.FolderPath = Scratch().wstring() + L"\\";
            edits_.openAnswer.Cancelled = false;
            Menu(IDM_OPEN);
        }
        AwaitRun(*form_);
        Pump();
        ASSERT_FALSE(edits_.messages.empty());
        EXPECT_EQ(edits_.messages[0].text, L"Save changes to x.lgp?");
        EXPECT_EQ(edits_.messages[0].type & MB_TYPEMASK, static_cast<UINT>(MB_YESNOCANCEL));
        EXPECT_EQ(Contents(archive_).count("C.TEX") == 0, c.saved);
        if (how == "close") {
            EXPECT_EQ(form_->Handle() == nullptr, c.goesOn);
        } else if (how == "exit") {
            EXPECT_EQ(exits_, c.goesOn ? 1 : 0);
        } else if (how == "session") {
            EXPECT_EQ(answered, c.goesOn ? TRUE : FALSE);
        } else {
            EXPECT_EQ(form_->CurrentLGP() == other.wstring(), c.goesOn);
        }
        if (form_->Handle()) {
            EXPECT_EQ(Caption().ends_with(L" *"), !c.goesOn);
        }
        edits_.answer = IDNO;
        CloseWindow();
    }
}

} // namespace
} // namespace tesserine::uitest
