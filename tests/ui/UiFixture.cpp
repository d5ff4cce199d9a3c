#include "UiFixture.h"

#include <commctrl.h>

#include "LgpWriter.h"
#include "settings/Endpoints.h"
#include "settings/Settings.h"
#include "ui/WindowHelpers.h"
#include "ui/CommandIds.h"

namespace tesserine::uitest {

std::wstring FakePrompts::BrowseForFolder(HWND, const std::wstring& prompt,
                                          const std::wstring& initialFolder) {
    browseCalls.push_back({prompt, initialFolder});
    if (onBrowse) {
        onBrowse();
    }
    return browseAnswer;
}

int FakePrompts::ShowMessage(HWND owner, const std::wstring& text, const std::wstring& caption,
                             UINT type) {
    int answer = RecordingPrompts::ShowMessage(owner, text, caption, type);
    return (type & MB_TYPEMASK) == MB_YESNO ? questionAnswer : answer;
}

std::wstring FakePrompts::ShowSaveDialog(HWND, const SaveDialogRequest& request) {
    saveCalls.push_back(request);
    return saveAnswer;
}

ShellResult FakePrompts::ShellOpen(HWND, const std::wstring& target) {
    shellOpens.push_back(target);
    return shellAnswer;
}

bool FakePrompts::OpenWith(HWND, const std::wstring& file) {
    openWiths.push_back(file);
    return openWithAnswer;
}

std::wstring GenericErrorText() {
    return std::wstring(L"An error has occurred! Please send a mail to ") + kSupportMailAddress +
           L" with information on how to reproduce this error and I will look into it.";
}

void UiTest::SetUp() {
    CleanRegistryTest::SetUp();
    InstallPrompts(&prompts_);
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    scratch_ = std::filesystem::path(temp) / L"tesserine ui tests" / std::filesystem::path(name);
    std::error_code ignored;
    std::filesystem::remove_all(scratch_, ignored);
    std::filesystem::create_directories(scratch_);
}

void UiTest::TearDown() {
    form_.reset();
    Pump();
    InstallPrompts(nullptr);
    CleanRegistryTest::TearDown();
    std::error_code ignored;
    std::filesystem::remove_all(scratch_, ignored);
}

ui::FrmMain& UiTest::Start(const std::wstring& commandLine) {
    form_.reset();
    settings::PrepareSettings(ui::PrimaryScreenSize());
    form_ = std::make_unique<ui::FrmMain>(ui::FrmMainOptions{commandLine, false});
    form_->SetExitHook([] { ADD_FAILURE() << "the program was ended"; });
    EXPECT_TRUE(form_->Show());
    Pump();
    return *form_;
}

void UiTest::CloseWindow() {
    if (form_ && form_->Handle()) {
        SendMessageW(form_->Handle(), WM_CLOSE, 0, 0);
    }
    Pump();
    form_.reset();
}

void UiTest::Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

void UiTest::AwaitRun(ui::FrmMain& form) {
    MSG msg;
    while (form.ExtractRunning() && GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (!form.TranslateAccelerators(msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

void UiTest::Extract(ui::FrmMain& form) {
    form.ExtractCommand();
    AwaitRun(form);
}

std::filesystem::path UiTest::Folder(const std::wstring& name) {
    std::filesystem::path folder = scratch_ / name;
    std::filesystem::create_directories(folder);
    return folder;
}

std::filesystem::path UiTest::WriteExampleArchive(const std::filesystem::path& path) {
    testkit::ExampleArchive().Save(path);
    return path;
}

std::wstring UiTest::CellText(int row, int column) {
    wchar_t buffer[512] = {};
    ListView_GetItemText(form_->FileList(), row, column, buffer, 512);
    return buffer;
}

std::vector<int> UiTest::SelectedRows() {
    std::vector<int> rows;
    HWND list = form_->FileList();
    for (int i = ListView_GetNextItem(list, -1, LVNI_SELECTED); i >= 0;
         i = ListView_GetNextItem(list, i, LVNI_SELECTED)) {
        rows.push_back(i);
    }
    return rows;
}

int UiTest::FocusedRow() {
    return ListView_GetNextItem(form_->FileList(), -1, LVNI_FOCUSED);
}

void UiTest::SelectRows(const std::vector<int>& rows) {
    HWND list = form_->FileList();
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
    for (int row : rows) {
        ListView_SetItemState(list, row, LVIS_SELECTED, LVIS_SELECTED);
    }
}

bool UiTest::MenuEnabled(UINT id) {
    UINT state = GetMenuState(form_->MenuBar(), id, MF_BYCOMMAND);
    return state != static_cast<UINT>(-1) && !(state & (MF_GRAYED | MF_DISABLED));
}

bool UiTest::MenuChecked(UINT id) {
    UINT state = GetMenuState(form_->MenuBar(), id, MF_BYCOMMAND);
    return state != static_cast<UINT>(-1) && (state & MF_CHECKED);
}

bool UiTest::ButtonEnabled(WORD id) {
    return SendMessageW(form_->Toolbar(), TB_ISBUTTONENABLED, id, 0) != 0;
}

std::wstring UiTest::Caption() {
    wchar_t buffer[512] = {};
    GetWindowTextW(form_->Handle(), buffer, 512);
    return buffer;
}

RECT UiTest::WindowRect() {
    RECT r{};
    GetWindowRect(form_->Handle(), &r);
    return r;
}

RECT UiTest::ChildRect(HWND child) {
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, form_->Handle(), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

int UiTest::ClientWidth() {
    RECT r{};
    GetClientRect(form_->Handle(), &r);
    return r.right;
}

int UiTest::ClientHeight() {
    RECT r{};
    GetClientRect(form_->Handle(), &r);
    return r.bottom;
}

} // namespace tesserine::uitest
