// The folder tree: nested folders under the archive's name, a chosen folder narrowing the
// list (with the filter inside it), extraction from a folder, an archive without folders,
// and the View menu's "Tree" setting.
#include "UiFixture.h"

#include <commctrl.h>

#include <algorithm>

#include "LgpWriter.h"
#include "settings/Settings.h"
#include "ui/CommandIds.h"

namespace tesserine::uitest {
namespace {

class FolderTree : public UiTest {
protected:
    // Seven entries: two at the root, one in aero, one in summon, two in summon/ifrit
    // and one in summon/bahamut.
    std::filesystem::path WriteArchive(const std::filesystem::path& path) {
        const char* names[] = {"root.txt", "a.p", "b.p", "c.p", "d.p", "e.p", "f.tex"};
        testkit::LgpWriter w;
        w.Header(7);
        for (int k = 1; k <= 7; ++k) {
            const bool inFolder = k >= 2 && k <= 6;
            w.Entry(k, names[k - 1], 5000 + 100 * k, 0x0E, inFolder ? 1 : 0);
            w.Block(5000 + 100 * k, "", std::string(1, static_cast<char>('a' + k)));
        }
        w.Paths(testkit::LgpWriter::PathsOffset(7), {{{"aero", 1},
                                                      {"summon", 2},
                                                      {"summon/ifrit", 3},
                                                      {"summon/ifrit", 4},
                                                      {"summon/bahamut", 5}}});
        w.Save(path);
        return path;
    }

    std::wstring ItemText(HTREEITEM item) {
        wchar_t buffer[256] = {};
        TVITEMW info{};
        info.mask = TVIF_TEXT;
        info.hItem = item;
        info.pszText = buffer;
        info.cchTextMax = 256;
        TreeView_GetItem(form_->FolderTreeWindow(), &info);
        return buffer;
    }

    // "text@depth" for every item, depth first.
    void Walk(HTREEITEM item, int depth, std::vector<std::wstring>& out) {
        HWND tree = form_->FolderTreeWindow();
        for (; item; item = TreeView_GetNextSibling(tree, item)) {
            out.push_back(ItemText(item) + L"@" + std::to_wstring(depth));
            Walk(TreeView_GetChild(tree, item), depth + 1, out);
        }
    }
    std::vector<std::wstring> TreeShape() {
        std::vector<std::wstring> shape;
        Walk(TreeView_GetRoot(form_->FolderTreeWindow()), 0, shape);
        return shape;
    }

    // Selects the item of a "/" path below the root, as a click does.
    void Select(const std::wstring& path) {
        HWND tree = form_->FolderTreeWindow();
        HTREEITEM item = TreeView_GetRoot(tree);
        std::size_t start = 0;
        while (!path.empty() && start <= path.size()) {
            const std::size_t slash = std::min(path.find(L'/', start), path.size());
            const std::wstring part = path.substr(start, slash - start);
            HTREEITEM child = TreeView_GetChild(tree, item);
            while (child && ItemText(child) != part) {
                child = TreeView_GetNextSibling(tree, child);
            }
            ASSERT_NE(child, nullptr) << part;
            item = child;
            start = slash + 1;
        }
        TreeView_SelectItem(tree, item);
        Pump();
    }

    std::vector<std::wstring> ShownNames() {
        std::vector<std::wstring> names;
        for (int i = 0; i < ListView_GetItemCount(form_->FileList()); ++i) {
            names.push_back(CellText(i, 0));
        }
        return names;
    }
};

TEST_F(FolderTree, FoldersNarrowTheListAndTheFilterWorksInsideThem) {
    ui::FrmMain& form = Start(WriteArchive(Scratch() / L"tree.lgp").wstring());
    const std::wstring summary = form.StatusText();
    ASSERT_TRUE(form.FolderTreeShown());
    EXPECT_TRUE(IsWindowVisible(form.FolderTreeWindow()));
    EXPECT_EQ(TreeShape(), (std::vector<std::wstring>{L"tree.lgp@0", L"aero@1", L"summon@1",
                                                      L"bahamut@2", L"ifrit@2"}));
    // Left of the list, from the rebar down as far as the list goes.
    const RECT tree = ChildRect(form.FolderTreeWindow());
    const RECT list = ChildRect(form.FileList());
    EXPECT_EQ(tree.right, list.left);
    EXPECT_EQ(tree.top, list.top);
    EXPECT_EQ(tree.bottom, list.bottom);
    EXPECT_GT(list.right - list.left, tree.right - tree.left);
    // With the preview pane too, the list stands between the two.
    form.ShowPreview(true);
    EXPECT_EQ(ChildRect(form.FolderTreeWindow()).right, ChildRect(form.FileList()).left);
    EXPECT_LE(ChildRect(form.FileList()).right, ChildRect(form.PreviewWindow()).left);
    EXPECT_GT(ChildRect(form.FileList()).right, ChildRect(form.FileList()).left);
    form.ShowPreview(false);
    // Tab goes round the address bar, the tree and the list; Shift+Tab the other way.
    HWND edit = reinterpret_cast<HWND>(SendMessageW(form.RecentBox(), CBEM_GETEDITCONTROL, 0, 0));
    auto tab = [&](bool shift) {
        BYTE keys[256] = {};
        GetKeyboardState(keys);
        keys[VK_SHIFT] = shift ? 0x80 : 0;
        SetKeyboardState(keys);
        MSG msg{GetFocus(), WM_KEYDOWN, VK_TAB, 0x000F0001, 0, {}};
        const bool taken = form.TranslateAccelerators(msg);
        keys[VK_SHIFT] = 0;
        SetKeyboardState(keys);
        return taken;
    };
    SetFocus(form.FileList());
    const HWND forward[] = {edit, form.FolderTreeWindow(), form.FileList()};
    for (HWND next : forward) {
        EXPECT_TRUE(tab(false));
        EXPECT_EQ(GetFocus(), next);
    }
    const HWND backward[] = {form.FolderTreeWindow(), edit, form.FileList()};
    for (HWND next : backward) {
        EXPECT_TRUE(tab(true));
        EXPECT_EQ(GetFocus(), next);
    }

    Select(L"summon");
    EXPECT_EQ(ShownNames(), (std::vector<std::wstring>{L"summon/b.p", L"summon/bahamut/e.p",
                                                       L"summon/ifrit/c.p", L"summon/ifrit/d.p"}));
    EXPECT_EQ(form.StatusText(), L"4 of 7 files shown");
    form.ShowFilterBar();
    form.SetFilterText(L"ifrit");
    EXPECT_EQ(ShownNames(), (std::vector<std::wstring>{L"summon/ifrit/c.p", L"summon/ifrit/d.p"}));
    EXPECT_EQ(form.StatusText(), L"2 of 7 files shown");
    form.SetFilterText(L"*.txt"); // root.txt lies outside the folder
    EXPECT_TRUE(ShownNames().empty());
    form.SetFilterText(L"");
    EXPECT_EQ(form.StatusText(), L"4 of 7 files shown");
    // The filter bar stands above the list only, right of the tree.
    RECT box{};
    GetWindowRect(form.FilterBox(), &box);
    MapWindowPoints(nullptr, form.Handle(), reinterpret_cast<POINT*>(&box), 2);
    EXPECT_GE(box.left, ChildRect(form.FolderTreeWindow()).right);

    // Entries chosen in a folder are written with their whole folder texts.
    const std::filesystem::path out = Folder(L"out");
    prompts_.browseAnswer = out.wstring();
    form.SelectAllRows();
    Extract(form);
    EXPECT_TRUE(prompts_.messages.empty());
    std::vector<std::wstring> written;
    for (const auto& item : std::filesystem::recursive_directory_iterator(out)) {
        if (item.is_regular_file()) {
            written.push_back(item.path().lexically_relative(out).generic_wstring());
        }
    }
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::wstring>{L"summon/b.p", L"summon/bahamut/e.p",
                                                  L"summon/ifrit/c.p", L"summon/ifrit/d.p"}));
    EXPECT_EQ(testkit::ReadBytes(out / L"summon" / L"ifrit" / L"d.p"), "f");

    Select(L"");
    EXPECT_EQ(ListView_GetItemCount(form.FileList()), 7);
    EXPECT_EQ(form.StatusText(), summary);
}

TEST_F(FolderTree, HiddenWithoutFoldersAndTheMenuKeepsItsSetting) {
    const std::filesystem::path folders = WriteArchive(Scratch() / L"tree.lgp");
    ui::FrmMain& form = Start(WriteExampleArchive(Scratch() / L"flat.lgp").wstring());
    const RECT flat = ChildRect(form.FileList());
    EXPECT_FALSE(form.FolderTreeShown());
    EXPECT_FALSE(IsWindowVisible(form.FolderTreeWindow()));
    EXPECT_TRUE(MenuChecked(IDM_TREE));

    form.ListLGP(folders.wstring());
    ASSERT_TRUE(form.FolderTreeShown());
    Select(L"aero");
    ASSERT_EQ(ListView_GetItemCount(form.FileList()), 1);
    // Hiding the tree drops its choice, and the list takes the window's width again.
    form.RunCommand(IDM_TREE);
    EXPECT_FALSE(form.FolderTreeShown());
    EXPECT_FALSE(MenuChecked(IDM_TREE));
    EXPECT_EQ(ListView_GetItemCount(form.FileList()), 7);
    const RECT wide = ChildRect(form.FileList());
    EXPECT_TRUE(EqualRect(&wide, &flat));
    CloseWindow();
    EXPECT_EQ(settings::ReadSetting(L"Tree"), L"0");

    ui::FrmMain& again = Start(folders.wstring());
    EXPECT_FALSE(again.FolderTreeShown());
    again.RunCommand(IDM_TREE);
    EXPECT_TRUE(again.FolderTreeShown());
    EXPECT_EQ(TreeShape().size(), 5u);
    CloseWindow();
    EXPECT_EQ(settings::ReadSetting(L"Tree"), L"1");
}

} // namespace
} // namespace tesserine::uitest
