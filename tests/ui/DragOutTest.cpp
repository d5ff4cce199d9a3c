// Rows dragged out of the list: the data object read as a drop target reads it, in process.
#include "UiFixture.h"

#include <commctrl.h>
#include <shlobj.h>

#include <map>

#include "LgpWriter.h"
#include "ui/CommandIds.h"

namespace tesserine::uitest {
namespace {

struct Described {
    std::wstring name;
    DWORD flags = 0;
    DWORD attributes = 0;
    std::uint64_t size = 0;
};

// What a drop target makes of the data object: the descriptors, and each file's bytes.
struct Consumer {
    CLIPFORMAT descriptor =
        static_cast<CLIPFORMAT>(RegisterClipboardFormatW(CFSTR_FILEDESCRIPTORW));
    CLIPFORMAT contents = static_cast<CLIPFORMAT>(RegisterClipboardFormatW(CFSTR_FILECONTENTS));
    std::vector<CLIPFORMAT> formats;
    std::vector<Described> files;
    std::map<std::wstring, std::string> bytes; // per file name, read as a stream
    std::map<std::wstring, HRESULT> failures;  // per file name whose stream failed
    std::string smallWhole;                    // the first file again, as an HGLOBAL
    HRESULT folderContents = S_OK;             // FILECONTENTS asked of a folder's index
    HRESULT pastTheEnd = S_OK;                 // ... and of an index past the last
    bool noteKept = false;                     // the shell's note, read back
    bool ownKept = false;                      // the descriptors, not overwritten
    HRESULT noIndex = S_OK;                    // ... and of no index at all

    void Read(IDataObject* data) {
        IEnumFORMATETC* all = nullptr;
        ASSERT_EQ(data->EnumFormatEtc(DATADIR_GET, &all), S_OK);
        FORMATETC f{};
        while (all->Next(1, &f, nullptr) == S_OK) {
            formats.push_back(f.cfFormat);
        }
        all->Release();

        FORMATETC asked{descriptor, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        STGMEDIUM medium{};
        ASSERT_EQ(data->GetData(&asked, &medium), S_OK);
        const auto* group = static_cast<const FILEGROUPDESCRIPTORW*>(GlobalLock(medium.hGlobal));
        for (UINT k = 0; k < group->cItems; ++k) {
            const FILEDESCRIPTORW& d = group->fgd[k];
            files.push_back({d.cFileName, d.dwFlags, d.dwFileAttributes,
                             (std::uint64_t(d.nFileSizeHigh) << 32) | d.nFileSizeLow});
        }
        GlobalUnlock(medium.hGlobal);
        ReleaseStgMedium(&medium);

        bool firstFile = true;
        for (std::size_t k = 0; k < files.size(); ++k) {
            FORMATETC content{contents, nullptr, DVASPECT_CONTENT, static_cast<LONG>(k),
                              TYMED_ISTREAM | TYMED_HGLOBAL};
            if (files[k].attributes & FILE_ATTRIBUTE_DIRECTORY) {
                folderContents = data->GetData(&content, &medium);
                continue;
            }
            if (firstFile) {
                firstFile = false;
                FORMATETC whole = content;
                whole.tymed = TYMED_HGLOBAL;
                ASSERT_EQ(data->GetData(&whole, &medium), S_OK);
                ASSERT_EQ(medium.tymed, static_cast<DWORD>(TYMED_HGLOBAL));
                smallWhole.assign(static_cast<const char*>(GlobalLock(medium.hGlobal)),
                                  static_cast<std::size_t>(files[k].size));
                GlobalUnlock(medium.hGlobal);
                ReleaseStgMedium(&medium);
            }
            ASSERT_EQ(data->GetData(&content, &medium), S_OK);
            ASSERT_EQ(medium.tymed, static_cast<DWORD>(TYMED_ISTREAM));
            std::string read;
            char buffer[4096];
            ULONG got = 0;
            HRESULT result;
            while ((result = medium.pstm->Read(buffer, sizeof(buffer), &got)) == S_OK && got > 0) {
                read.append(buffer, got);
            }
            if (FAILED(result)) {
                failures[files[k].name] = result;
            } else {
                bytes[files[k].name] = read;
            }
            ReleaseStgMedium(&medium);
        }
        FORMATETC past{contents, nullptr, DVASPECT_CONTENT, static_cast<LONG>(files.size()),
                       TYMED_ISTREAM};
        pastTheEnd = data->GetData(&past, &medium);

        // The shell leaves its own notes in the object and reads them back; the rows' own
        // formats stay the object's.
        const DWORD copied = DROPEFFECT_COPY;
        FORMATETC note{static_cast<CLIPFORMAT>(RegisterClipboardFormatW(CFSTR_PERFORMEDDROPEFFECT)),
                       nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        STGMEDIUM given{};
        given.tymed = TYMED_HGLOBAL;
        given.hGlobal = GlobalAlloc(GMEM_MOVEABLE, sizeof(copied));
        *static_cast<DWORD*>(GlobalLock(given.hGlobal)) = copied;
        GlobalUnlock(given.hGlobal);
        noteKept = data->SetData(&note, &given, TRUE) == S_OK &&
                   data->GetData(&note, &medium) == S_OK &&
                   *static_cast<const DWORD*>(GlobalLock(medium.hGlobal)) == copied;
        if (medium.hGlobal) {
            GlobalUnlock(medium.hGlobal);
            ReleaseStgMedium(&medium);
        }
        STGMEDIUM none{};
        ownKept = data->SetData(&asked, &none, FALSE) == DV_E_FORMATETC;
        past.lindex = -1;
        noIndex = data->GetData(&past, &medium);
    }
};

class DragOut : public UiTest {
protected:
    // The drag as the list starts it, with `consumer` as the drop target.
    // Without a consumer the drag is given up before any drop target has read it.
    void DragSelection(ui::FrmMain& form, Consumer* consumer) {
        form.SetDragHook([consumer](IDataObject* data) {
            if (!consumer) {
                return DWORD(DROPEFFECT_NONE);
            }
            consumer->Read(data);
            return DWORD(DROPEFFECT_COPY);
        });
        NMLISTVIEW begin{};
        begin.hdr.hwndFrom = form.FileList();
        begin.hdr.idFrom = IDC_LSTFILES;
        begin.hdr.code = LVN_BEGINDRAG;
        begin.iItem = 0;
        SendMessageW(form.Handle(), WM_NOTIFY, IDC_LSTFILES, reinterpret_cast<LPARAM>(&begin));
    }
};

TEST_F(DragOut, RowsBecomeVirtualFilesUnderTheirPlannedNamesAndUnsafeOnesAreLeftOut) {
    const std::string big = testkit::Pattern(100000, 'x'); // read in many pieces
    testkit::LgpWriter w;
    w.Header(7)
        .Entry(1, "a.dat", 5000, 0x0E, 1)
        .Entry(2, "A.DAT", 105100)
        .Entry(3, "b.p", 105200)
        .Entry(4, "B.P", 105300)
        .Entry(5, "x:y.p", 105400)
        .Entry(6, "ok.p", 105500, 0x0E, 1)
        .Entry(7, "nul.txt", 105600);
    w.Paths(testkit::LgpWriter::PathsOffset(7), {{{"field/maps", 0}, {"../up", 5}}});
    w.Block(5000, "a.dat", big).Block(105100, "A.DAT", "first").Block(105200, "b.p", "lower");
    w.Block(105300, "B.P", "UPPER").Block(105400, "x", "colon").Block(105500, "ok.p", "up");
    w.Block(105600, "nul.txt", "device");
    const std::filesystem::path archive = Scratch() / L"drag.lgp";
    w.Save(archive);
    ui::FrmMain& form = Start(archive.wstring());
    ASSERT_EQ(ListView_GetItemCount(form.FileList()), 7);
    form.SelectAllRows();

    Consumer consumer;
    DragSelection(form, &consumer);

    EXPECT_NE(std::find(consumer.formats.begin(), consumer.formats.end(), consumer.descriptor),
              consumer.formats.end());
    EXPECT_NE(std::find(consumer.formats.begin(), consumer.formats.end(), consumer.contents),
              consumer.formats.end());
    // List order; each folder before its file; B.P renamed as extraction renames it.
    std::vector<std::wstring> names;
    for (const Described& d : consumer.files) {
        names.push_back(d.name);
        EXPECT_TRUE(d.flags & FD_UNICODE) << d.name;
    }
    EXPECT_EQ(names, (std::vector<std::wstring>{L"A.DAT", L"b.p", L"B (2).P", L"field",
                                                L"field\\maps", L"field\\maps\\a.dat"}));
    ASSERT_EQ(consumer.files.size(), 6u);
    EXPECT_TRUE(consumer.files[3].attributes & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_TRUE(consumer.files[4].attributes & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_FALSE(consumer.files[5].attributes & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_TRUE(consumer.files[5].flags & FD_FILESIZE);
    EXPECT_EQ(consumer.files[5].size, 100000u);

    EXPECT_TRUE(consumer.failures.empty());
    EXPECT_EQ(consumer.bytes, (std::map<std::wstring, std::string>{{L"A.DAT", "first"},
                                                                   {L"b.p", "lower"},
                                                                   {L"B (2).P", "UPPER"},
                                                                   {L"field\\maps\\a.dat", big}}));
    EXPECT_EQ(consumer.smallWhole, "first");
    EXPECT_EQ(consumer.folderContents, DV_E_LINDEX);
    EXPECT_EQ(consumer.pastTheEnd, DV_E_LINDEX);
    EXPECT_EQ(consumer.noIndex, DV_E_LINDEX);
    EXPECT_TRUE(consumer.noteKept);
    EXPECT_TRUE(consumer.ownKept);

    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_EQ(prompts_.messages[0].text,
              L"These entries were left out, as their names or folders are not safe to write:\n\n"
              L"../up/ok.p: name would leave the folder\n"
              L"nul.txt: not a file name on Windows\n"
              L"x:y.p: name would leave the folder");
    // Nothing was written by the window itself.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Scratch()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(DragOut, AnEntryThatCannotBeReadIsReportedAndAGivenUpDragReportsNothingLeftOut) {
    // C.TEX claims 100 bytes, the file ends 10 bytes into them; "a/../b" is no safe folder.
    testkit::LgpWriter w;
    w.Header(3)
        .Entry(1, "A.TEX", 4000)
        .Entry(2, "B.TEX", 4100, 0x0E, 1)
        .Entry(3, "C.TEX", 4200)
        .Block(4000, "A.TEX", "aaaa")
        .Block(4100, "B.TEX", "bb")
        .Block(4200, "C.TEX", 100, "cccccccccc");
    w.Paths(testkit::LgpWriter::PathsOffset(3), {{{"a/../b", 1}}});
    const std::filesystem::path archive = Scratch() / L"corrupt.lgp";
    w.Save(archive);
    ui::FrmMain& form = Start(archive.wstring());
    form.SelectAllRows();

    DragSelection(form, nullptr);
    EXPECT_TRUE(prompts_.messages.empty());

    Consumer dropped;
    DragSelection(form, &dropped);
    EXPECT_EQ(dropped.bytes, (std::map<std::wstring, std::string>{{L"A.TEX", "aaaa"}}));
    EXPECT_EQ(dropped.failures.count(L"C.TEX"), 1u);
    ASSERT_EQ(prompts_.messages.size(), 2u);
    EXPECT_EQ(prompts_.messages[0].text,
              L"These entries were left out, as their names or folders are not safe to write:\n\n"
              L"a/../b/B.TEX: name would leave the folder");
    EXPECT_EQ(prompts_.messages[1].text,
              L"These entries could not be read from the archive:\n\nC.TEX is corrupt");
    EXPECT_EQ(prompts_.messages[1].caption, L"Error");
}

// A window under the mouse that takes a drop, as Explorer's folder view does.
class DropWindow final : public IDropTarget {
public:
    DropWindow() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"TesserineTestDropTarget";
        RegisterClassW(&wc);
        hwnd_ =
            CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, L"drop here", WS_POPUP | WS_VISIBLE, 0,
                            0, 200, 200, nullptr, nullptr, wc.hInstance, nullptr);
        registered = SUCCEEDED(RegisterDragDrop(hwnd_, this));
        SetCursorPos(100, 100);
    }
    ~DropWindow() {
        RevokeDragDrop(hwnd_);
        DestroyWindow(hwnd_);
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDropTarget)) {
            *out = static_cast<IDropTarget*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) override {
        *effect &= DROPEFFECT_COPY;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override {
        *effect &= DROPEFFECT_COPY;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragLeave() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
        ++drops;
        consumer.Read(data);
        *effect = DROPEFFECT_COPY;
        return S_OK;
    }

    // The loop drops on whatever window is under the mouse: another test's window that is
    // shown there meanwhile would take it.
    bool UnderTheMouse() const {
        POINT at{};
        return GetCursorPos(&at) && WindowFromPoint(at) == hwnd_;
    }

    bool registered = false;
    int drops = 0;
    Consumer consumer;

private:
    HWND hwnd_ = nullptr;
};

// OLE on the test's thread for as long as the test runs.
struct OleScope {
    OleScope() : ok(SUCCEEDED(OleInitialize(nullptr))) {}
    ~OleScope() {
        if (ok) {
            OleUninitialize();
        }
    }
    bool ok;
};

TEST_F(DragOut, TheSystemsDragLoopHandsTheRowsToTheTargetUnderTheMouse) {
    OleScope ole;
    ASSERT_TRUE(ole.ok);
    ui::FrmMain& form = Start(WriteExampleArchive(Scratch() / L"example.lgp").wstring());
    SelectRows({1, 2}); // B.TEX and C.TEX
    DropWindow target;
    ASSERT_TRUE(target.registered);
    if (!target.UnderTheMouse()) {
        GTEST_SKIP() << "another window lies under the mouse";
    }
    // With no button held the loop drops at once, where the mouse stands.
    form.DragSelectedRows();
    EXPECT_EQ(target.drops, 1);
    EXPECT_EQ(target.consumer.bytes,
              (std::map<std::wstring, std::string>{{L"B.TEX", "0123456789"}, {L"C.TEX", ""}}));
    EXPECT_TRUE(prompts_.messages.empty());
}

} // namespace
} // namespace tesserine::uitest
