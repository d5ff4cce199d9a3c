#include "platform/Prompts.h"

#include <shellapi.h>

namespace tesserine {

int BasicPrompts::ShowMessage(HWND owner, const std::wstring& text, const std::wstring& caption,
                              UINT type) {
    return MessageBoxW(owner, text.c_str(), caption.c_str(), type);
}

std::wstring BasicPrompts::BrowseForFolder(HWND, const std::wstring&, const std::wstring&) {
    return {};
}

OpenDialogResult BasicPrompts::ShowOpenDialog(HWND, const OpenDialogRequest&) {
    return {};
}

void BasicPrompts::ShellOpen(HWND owner, const std::wstring& target) {
    wchar_t folder[MAX_PATH + 1] = {};
    DWORD n = GetCurrentDirectoryW(MAX_PATH + 1, folder);
    ShellExecuteW(owner, L"open", target.c_str(), nullptr, n ? folder : nullptr, SW_SHOWNORMAL);
}

namespace {
BasicPrompts g_basic;
Prompts* g_current = &g_basic;
} // namespace

Prompts& CurrentPrompts() {
    return *g_current;
}

Prompts* InstallPrompts(Prompts* prompts) {
    Prompts* previous = g_current;
    g_current = prompts ? prompts : &g_basic;
    return previous == &g_basic ? nullptr : previous;
}

} // namespace tesserine
