// Answers a modal dialog of the test's thread from a helper thread, as a user would:
// it waits for the thread's first visible window of a class, then runs `act` on it.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace tesserine::test {

class DialogDriver {
public:
    explicit DialogDriver(std::function<void(HWND)> act, std::wstring className = L"#32770");
    ~DialogDriver();
    DialogDriver(const DialogDriver&) = delete;
    DialogDriver& operator=(const DialogDriver&) = delete;

    // Whether the dialog was found and `act` ran; call after the modal call returned.
    bool Acted();

private:
    void Run();

    std::function<void(HWND)> act_;
    std::wstring className_;
    DWORD thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> acted_{false};
    std::thread worker_;
};

// Helpers for the acting side.
HWND FindChildByClass(HWND parent, const wchar_t* className);
bool HasChildWithText(HWND parent, const std::wstring& text);
void PressButton(HWND dialog, int id);
std::wstring WindowText(HWND window);

} // namespace tesserine::test
