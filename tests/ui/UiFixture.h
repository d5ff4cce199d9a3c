// In-process fixture of the main window: a registry without the program's keys, a fake
// Prompts that records what the window asks, scratch folders and small readers of the
// controls' state.
#pragma once

#include <windows.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RecordingPrompts.h"
#include "TestRegistry.h"
#include "platform/Prompts.h"
#include "ui/frmMain.h"

namespace tesserine::uitest {

// Records message boxes, folder browsing, the save dialog, the shell's "open" and "Open
// with"; the open dialog answers "cancelled".
class FakePrompts : public testkit::RecordingPrompts {
public:
    int ShowMessage(HWND owner, const std::wstring& text, const std::wstring& caption,
                    UINT type) override;
    std::wstring BrowseForFolder(HWND owner, const std::wstring& prompt,
                                 const std::wstring& initialFolder) override;
    std::wstring ShowSaveDialog(HWND owner, const SaveDialogRequest& request) override;
    ShellResult ShellOpen(HWND owner, const std::wstring& target) override;
    bool OpenWith(HWND owner, const std::wstring& file) override;

    int questionAnswer = IDNO; // the answer to a Yes/No question
    std::vector<std::wstring> shellOpens;
    ShellResult shellAnswer; // what the shell makes of an "open"
    std::vector<std::wstring> openWiths;
    bool openWithAnswer = true;
    struct BrowseCall {
        std::wstring prompt;
        std::wstring initialFolder;
    };
    std::vector<BrowseCall> browseCalls;
    std::wstring browseAnswer;      // what the folder browser returns
    std::function<void()> onBrowse; // runs while the browser is "open"
    std::vector<SaveDialogRequest> saveCalls;
    std::wstring saveAnswer; // what the save dialog returns
};

std::wstring GenericErrorText();
inline constexpr wchar_t kCorruptText[] = L"The LGP you are trying to extract from is corrupt!";

class UiTest : public testkit::CleanRegistryTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Main's settings steps, then a window shown as Main shows it.
    ui::FrmMain& Start(const std::wstring& commandLine = {});
    // Closes the window through itself (WM_CLOSE) and forgets it.
    void CloseWindow();
    void Pump();
    // The window's messages, as the program's loop handles them, until its run has ended.
    void AwaitRun(ui::FrmMain& form);
    // The extraction command and its run to the end.
    void Extract(ui::FrmMain& form);

    std::filesystem::path Scratch() const { return scratch_; }
    // A new empty folder inside the scratch folder.
    std::filesystem::path Folder(const std::wstring& name);

    // The example archive: B.TEX, C.TEX, A.TEX at 97, 1000, 2000 with lengths 10, 0, 5000.
    std::filesystem::path WriteExampleArchive(const std::filesystem::path& path);

    std::wstring CellText(int row, int column);
    std::vector<int> SelectedRows();
    int FocusedRow();
    void SelectRows(const std::vector<int>& rows);
    bool MenuEnabled(UINT id);
    bool MenuChecked(UINT id);
    bool ButtonEnabled(WORD id);
    std::wstring Caption();
    RECT WindowRect();
    RECT ChildRect(HWND child); // in the main window's client coordinates
    int ClientWidth();
    int ClientHeight();

    FakePrompts prompts_;
    std::unique_ptr<ui::FrmMain> form_;

private:
    std::filesystem::path scratch_;
};

} // namespace tesserine::uitest
