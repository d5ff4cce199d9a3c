// The main window fixture with an open dialog that answers, a way to look into modal
// windows while they are up, and the gestures a user makes on the window.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "LgpWriter.h"
#include "UiFixture.h"

namespace tesserine::uitest {

class CommandPrompts : public FakePrompts {
public:
    int ShowMessage(HWND owner, const std::wstring& text, const std::wstring& caption,
                    UINT type) override;
    OpenDialogResult ShowOpenDialog(HWND owner, const OpenDialogRequest& request) override;

    std::vector<OpenDialogRequest> openRequests;
    OpenDialogResult openAnswer;     // cancelled unless a test chooses a file
    std::function<void()> onMessage; // runs while a message box is "open"
};

class CommandsTest : public UiTest {
protected:
    void SetUp() override;
    // Start() with the program's ending counted in exits_ instead of failing the test.
    ui::FrmMain& Launch(const std::wstring& commandLine = {});

    // A menu entry as the menu bar sends it, and a toolbar button's click.
    void Menu(WORD id);
    void Click(WORD buttonId);
    // The dialog's answer for a chosen file.
    void ChooseInOpenDialog(const std::filesystem::path& file);

    // Runs `open`, which shows a modal window of class `className` ("#32770" dialogs,
    // "#32768" popup menus); once such a window of this thread is up, `inside` runs with
    // it and is expected to close it. True when `inside` ran.
    bool WhileModal(const wchar_t* className, const std::function<void()>& open,
                    const std::function<void(HWND)>& inside);

    // Files dropped on the file list, as the shell hands them over.
    void Drop(const std::vector<std::wstring>& files);

    // Address bar.
    std::vector<std::wstring> Recent() { return form_->RecentTexts(); }
    void ChooseRecent(int index);
    void TypeAndEnter(const std::wstring& text);
    std::wstring RecentEditText();

    std::wstring Setting(const wchar_t* name);
    std::vector<std::wstring> NameColumn();

    CommandPrompts answers_;
    int exits_ = 0;
};

} // namespace tesserine::uitest
