/*
 * Polls from a worker thread for a visible window that belongs to the thread which built the
 * driver, and runs the callback on it while that thread sits in its modal loop. Build the driver
 * before the modal call, since the worker starts in the constructor. The callback runs on the
 * worker, so what it sends with the helpers below is handled by the dialog's own thread. Stopping
 * works through an atomic flag and a join.
 */
#include "DialogDriver.h"

#include <chrono>

namespace tesserine::test {

namespace {

struct Search {
    const std::wstring* className;
    HWND found;
};

// Returning FALSE ends the enumeration, so the first match wins. The buffer cuts a class name
// after 63 characters, and a longer one would not match.
BOOL CALLBACK MatchVisibleClass(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<Search*>(data);
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    if (IsWindowVisible(window) && *search->className == name) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK MatchChildClass(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<Search*>(data);
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    if (*search->className == name) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

struct TextSearch {
    const std::wstring* text;
    bool found;
};

BOOL CALLBACK MatchChildText(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<TextSearch*>(data);
    if (WindowText(window) == *search->text) {
        search->found = true;
        return FALSE;
    }
    return TRUE;
}

} // namespace

// The thread id is taken here, on the caller's thread; inside Run it would name the worker.
// worker_ is declared last, so the flags and the other members exist before Run reads them.
DialogDriver::DialogDriver(std::function<void(HWND)> act, std::wstring className)
    : act_(std::move(act)), className_(std::move(className)), thread_(GetCurrentThreadId()),
      worker_([this] { Run(); }) {}

DialogDriver::~DialogDriver() {
    stop_ = true;
    if (worker_.joinable()) {
        worker_.join();
    }
}

// Ends the search as well as reporting on it. Joining first makes the answer final, and a second
// call skips the join.
bool DialogDriver::Acted() {
    stop_ = true;
    if (worker_.joinable()) {
        worker_.join();
    }
    return acted_;
}

void DialogDriver::Run() {
    // A safety net so that a dialog that never comes cannot keep the suite waiting.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!stop_ && std::chrono::steady_clock::now() < giveUp) {
        Search search{&className_, nullptr};
        EnumThreadWindows(thread_, MatchVisibleClass, reinterpret_cast<LPARAM>(&search));
        if (search.found) {
            // Let the dialog's thread finish showing and activating it first.
            SendMessageW(search.found, WM_NULL, 0, 0);
            act_(search.found);
            acted_ = true;
            return;
        }
        Sleep(20);
    }
}

HWND FindChildByClass(HWND parent, const wchar_t* className) {
    std::wstring name = className;
    Search search{&name, nullptr};
    EnumChildWindows(parent, MatchChildClass, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

bool HasChildWithText(HWND parent, const std::wstring& text) {
    TextSearch search{&text, false};
    EnumChildWindows(parent, MatchChildText, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Sends what a clicked button sends its parent: the id in the low word, BN_CLICKED in the high
// word and the control's handle. It returns once the dialog has handled it.
void PressButton(HWND dialog, int id) {
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

std::wstring WindowText(HWND window) {
    int length = GetWindowTextLengthW(window);
    // GetWindowTextW counts the terminator in its limit: five characters need a buffer of six, and
    // the resize then drops the spare one.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), length + 1)));
    return text;
}

} // namespace tesserine::test
