#include "platform/Prompts.h"
#include "platform/SystemFunction.h"

#include <shellapi.h>
#include <shlobj.h>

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

std::wstring BasicPrompts::ShowSaveDialog(HWND, const SaveDialogRequest&) {
    return {};
}

namespace {

bool ShellExecuteVerb(HWND owner, const wchar_t* verb, const std::wstring& target, ULONG mask,
                      SHELLEXECUTEINFOW& info) {
    wchar_t folder[MAX_PATH + 1] = {};
    DWORD n = GetCurrentDirectoryW(MAX_PATH + 1, folder);
    info = SHELLEXECUTEINFOW{};
    info.cbSize = sizeof(info);
    info.fMask = mask;
    info.hwnd = owner;
    info.lpVerb = verb;
    info.lpFile = target.c_str();
    info.lpDirectory = n && n <= MAX_PATH ? folder : nullptr;
    info.nShow = SW_SHOWNORMAL;
    return ShellExecuteExW(&info) != FALSE;
}

} // namespace

ShellResult BasicPrompts::ShellOpen(HWND owner, const std::wstring& target) {
    SHELLEXECUTEINFOW info;
    // The program reports failures itself, in its own words.
    if (ShellExecuteVerb(owner, L"open", target, SEE_MASK_FLAG_NO_UI, info)) {
        return {};
    }
    DWORD error = GetLastError();
    // Wine reports a missing association as error 193 with SE_ERR_NOASSOC in hInstApp.
    if (error == ERROR_NO_ASSOCIATION ||
        reinterpret_cast<INT_PTR>(info.hInstApp) == SE_ERR_NOASSOC) {
        return {ShellResult::Outcome::NoAssociation, ERROR_NO_ASSOCIATION};
    }
    return {ShellResult::Outcome::Failed, error ? error : ERROR_GEN_FAILURE};
}

bool BasicPrompts::OpenWith(HWND owner, const std::wstring& file) {
    const auto dialog = SystemFunction<HRESULT(WINAPI*)(HWND, const OPENASINFO*)>(
        L"shell32.dll", "SHOpenWithDialog");
    if (dialog) {
        OPENASINFO info{};
        info.pcszFile = file.c_str();
        info.oaifInFlags = OAIF_ALLOW_REGISTRATION | OAIF_REGISTER_EXT | OAIF_EXEC;
        const HRESULT hr = dialog(owner, &info);
        // A cancelled dialog is the user's answer, not a reason to ask again.
        if (SUCCEEDED(hr) || hr == HRESULT_FROM_WIN32(ERROR_CANCELLED)) {
            return true;
        }
    }
    SHELLEXECUTEINFOW info;
    return ShellExecuteVerb(owner, L"openas", file, 0, info);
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
