/*
 * Drives the main window as a user would: menu and button commands, dropped files, address bar
 * choices and keys go to its windows as messages, and prepared answers stand in for the message
 * boxes and the open dialog. SetUp puts those answers in force, and Launch must open the window
 * before a helper can send to it. A menu or dialog that runs its own message loop blocks the
 * caller, so WhileModal works inside it from a timer, sharing one state pointer with the callback.
 */
#include "CommandsFixture.h"

#include <commctrl.h>
#include <shlobj.h>

#include <cstring>

#include "settings/Settings.h"
#include "ui/CommandIds.h"

namespace tesserine::uitest {

// The hook runs before the answer is given, while a real box would be open.
int CommandPrompts::ShowMessage(HWND owner, const std::wstring& text, const std::wstring& caption,
                                UINT type) {
    if (onMessage) {
        onMessage();
    }
    return FakePrompts::ShowMessage(owner, text, caption, type);
}

OpenDialogResult CommandPrompts::ShowOpenDialog(HWND, const OpenDialogRequest& request) {
    openRequests.push_back(request);
    return openAnswer;
}

void CommandsTest::SetUp() {
    UiTest::SetUp();
    InstallPrompts(&answers_);
}

ui::FrmMain& CommandsTest::Launch(const std::wstring& commandLine) {
    ui::FrmMain& form = Start(commandLine);
    form.SetExitHook([this] { ++exits_; });
    return form;
}

void CommandsTest::Menu(WORD id) {
    SendMessageW(form_->Handle(), WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

// BN_CLICKED is 0, so a click differs from a menu choice only in lParam, which names the toolbar.
void CommandsTest::Click(WORD buttonId) {
    SendMessageW(form_->Handle(), WM_COMMAND, MAKEWPARAM(buttonId, BN_CLICKED),
                 reinterpret_cast<LPARAM>(form_->Toolbar()));
}

// C:\games\a.lgp is split into "C:\games\" and "a.lgp". A folder gets a backslash unless it ends
// with one, as a drive's root does.
void CommandsTest::ChooseInOpenDialog(const std::filesystem::path& file) {
    std::wstring folder = file.parent_path().wstring();
    if (folder.empty() || folder.back() != L'\\') {
        folder += L'\\';
    }
    answers_.openAnswer.FileCount = 1;
    answers_.openAnswer.FileNames = {file.filename().wstring()};
    answers_.openAnswer.FolderPath = folder;
    answers_.openAnswer.Cancelled = false;
}

namespace {

struct ModalWatch {
    HWND main = nullptr;
    const wchar_t* className = nullptr;
    const std::function<void(HWND)>* inside = nullptr;
    bool ran = false;
    int ticks = 0;
};
// A timer callback has no parameter for user data, so the watch is reached through this pointer.
// It points into WhileModal's stack frame and is null outside that call; two watches cannot run at
// once.
ModalWatch* g_watch = nullptr;

HWND FindThreadWindow(HWND main, const wchar_t* className) {
    struct Search {
        HWND main;
        const wchar_t* className;
        HWND found = nullptr;
    } search{main, className};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND hwnd, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            wchar_t name[64] = {};
            GetClassNameW(hwnd, name, 64);
            if (hwnd != s->main && IsWindowVisible(hwnd) && std::wcscmp(name, s->className) == 0) {
                s->found = hwnd;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

void CALLBACK WatchTick(HWND, UINT, UINT_PTR, DWORD) {
    ModalWatch* watch = g_watch;
    if (!watch || watch->ran) {
        return;
    }
    if (HWND found = FindThreadWindow(watch->main, watch->className)) {
        // Set before the call, because inside may pump messages and a further tick would run it
        // again.
        watch->ran = true;
        (*watch->inside)(found);
        return;
    }
    // Never wait for ever: whatever modal loop runs is ended.
    if (++watch->ticks > 500) {
        // Tick 501, about ten seconds at 20 ms each, ends the wait; ran stops further ticks from
        // acting.
        watch->ran = true;
        EndMenu();
        if (HWND dialog = FindThreadWindow(watch->main, L"#32770")) {
            DestroyWindow(dialog);
        }
    }
}

} // namespace

bool CommandsTest::WhileModal(const wchar_t* className, const std::function<void()>& open,
                              const std::function<void(HWND)>& inside) {
    ModalWatch watch;
    watch.main = form_->Handle();
    watch.className = className;
    watch.inside = &inside;
    g_watch = &watch;
    UINT_PTR timer = SetTimer(nullptr, 0, 20, WatchTick);
    // Returns once the modal loop has ended. That loop delivers the timer messages, and inside has
    // to close the window, since later ticks do nothing.
    open();
    KillTimer(nullptr, timer);
    g_watch = nullptr;
    Pump();
    // A timeout sets ran too, with ticks at 501, so both conditions are needed to tell that inside
    // was called.
    return watch.ran && watch.ticks <= 500;
}

void CommandsTest::Drop(const std::vector<std::wstring>& files) {
    // Each name takes its length plus a null, and one more null ends the list: "a" and "bc" need 1
    // + 2 + 3 = 6 characters.
    std::size_t chars = 1;
    for (const std::wstring& file : files) {
        chars += file.size() + 1;
    }
    HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + chars * sizeof(wchar_t));
    ASSERT_NE(memory, nullptr);
    auto* header = static_cast<DROPFILES*>(GlobalLock(memory));
    header->pFiles = sizeof(DROPFILES);
    header->fWide = TRUE;
    auto* text = reinterpret_cast<wchar_t*>(reinterpret_cast<BYTE*>(header) + sizeof(DROPFILES));
    for (const std::wstring& file : files) {
        std::memcpy(text, file.c_str(), (file.size() + 1) * sizeof(wchar_t));
        text += file.size() + 1;
    }
    *text = L'\0';
    GlobalUnlock(memory);
    // The list owns the drop from here and releases it.
    SendMessageW(form_->FileList(), WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
}

void CommandsTest::ChooseRecent(int index) {
    HWND box = form_->RecentBox();
    HWND combo = reinterpret_cast<HWND>(SendMessageW(box, CBEM_GETCOMBOCONTROL, 0, 0));
    ASSERT_NE(combo, nullptr);
    // CB_SETCURSEL sends no notification, so the two that a user's choice brings are sent below by
    // hand.
    SendMessageW(box, CB_SETCURSEL, index, 0);
    // What the box's own list reports when the user picks an entry; the box passes it to
    // the rebar, the rebar to the window.
    WORD id = static_cast<WORD>(GetDlgCtrlID(combo));
    SendMessageW(box, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
    SendMessageW(box, WM_COMMAND, MAKEWPARAM(id, CBN_SELENDOK), reinterpret_cast<LPARAM>(combo));
}

void CommandsTest::TypeAndEnter(const std::wstring& text) {
    HWND edit = reinterpret_cast<HWND>(SendMessageW(form_->RecentBox(), CBEM_GETEDITCONTROL, 0, 0));
    ASSERT_NE(edit, nullptr);
    SetWindowTextW(edit, text.c_str());
    SetFocus(edit);
    // Sent messages do not pass through TranslateMessage, so the WM_CHAR that follows Enter is
    // sent as well.
    SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 0x001C0001);
    SendMessageW(edit, WM_CHAR, 13, 0x001C0001);
    Pump();
}

std::wstring CommandsTest::RecentEditText() {
    HWND edit = reinterpret_cast<HWND>(SendMessageW(form_->RecentBox(), CBEM_GETEDITCONTROL, 0, 0));
    wchar_t buffer[1024] = {};
    GetWindowTextW(edit, buffer, 1024);
    return buffer;
}

std::wstring CommandsTest::Setting(const wchar_t* name) {
    return settings::ReadSetting(name);
}

std::vector<std::wstring> CommandsTest::NameColumn() {
    std::vector<std::wstring> names;
    int count = ListView_GetItemCount(form_->FileList());
    for (int i = 0; i < count; ++i) {
        names.push_back(CellText(i, 0));
    }
    return names;
}

} // namespace tesserine::uitest
