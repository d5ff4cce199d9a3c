// The small window base of the program: the object lives in GWLP_USERDATA from
// WM_NCCREATE on, messages reach virtual handlers, and a background run reports back.
#pragma once

#include <windows.h>

#include "ui/BackgroundRun.h"

namespace tesserine::ui {

class Window {
public:
    Window() = default;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    virtual ~Window();

    HWND Handle() const { return hwnd_; }

    // Registers `className` once per process with this class's procedure.
    static bool RegisterClassOnce(const wchar_t* className, HICON icon, HBRUSH background,
                                  const wchar_t* menuName = nullptr);
    // CreateWindowExW with this object as the creation parameter.
    HWND Create(DWORD exStyle, const wchar_t* className, const wchar_t* title, DWORD style, int x,
                int y, int width, int height, HWND parent, HMENU menu);

protected:
    // The window's work off its thread; its timer and end messages never reach the handlers.
    BackgroundRun& Background() { return background_; }
    const BackgroundRun& Background() const { return background_; }

    // Returns true when handled; `result` is then the message's answer.
    virtual bool OnCreate(LRESULT& result) {
        (void)result;
        return false;
    }
    virtual bool OnCommand(WORD id, WORD code, HWND control) {
        (void)id, (void)code, (void)control;
        return false;
    }
    virtual bool OnNotify(NMHDR* header, LRESULT& result) {
        (void)header, (void)result;
        return false;
    }
    virtual bool OnSize(UINT state, int width, int height) {
        (void)state, (void)width, (void)height;
        return false;
    }
    // Every other message; returns true when handled.
    virtual bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
        (void)message, (void)wParam, (void)lParam, (void)result;
        return false;
    }
    virtual void OnDestroyed() {}

private:
    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);

    HWND hwnd_ = nullptr;
    BackgroundRun background_;
};

} // namespace tesserine::ui
