// The window tests need the common controls and an apartment on the test thread.
#include <windows.h>

#include <commctrl.h>
#include <objbase.h>

#include <string>

#include <gtest/gtest.h>

#include "StartProcess.h"
#include "TestRegistry.h"

namespace {

namespace testkit = tesserine::testkit;

// Under Wine without a window manager, hiding or destroying a managed top-level window
// waits two seconds for the manager's answer; these tests make many windows, so their
// windows are left unmanaged. Scoped to this executable; nothing changes on Windows.
// Wine reads the setting when the process starts: returns true when it was just written,
// so that the suite runs again in a new process that sees it.
bool UnmanagedWindowsUnderWine() {
    if (!testkit::RunningUnderWine()) {
        return false;
    }
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring name = path;
    name = name.substr(name.find_last_of(L"\\/") + 1);
    std::wstring key = L"Software\\Wine\\AppDefaults\\" + name + L"\\X11 Driver";
    HKEY handle = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0,
                        KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &handle,
                        nullptr) != ERROR_SUCCESS) {
        return false;
    }
    wchar_t current[8] = {};
    DWORD size = sizeof(current);
    bool present = RegQueryValueExW(handle, L"Managed", nullptr, nullptr,
                                    reinterpret_cast<BYTE*>(current), &size) == ERROR_SUCCESS &&
                   std::wstring(current) == L"N";
    if (!present) {
        const wchar_t value[] = L"N";
        RegSetValueExW(handle, L"Managed", 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                       sizeof(value));
    }
    RegCloseKey(handle);
    return !present;
}

int RunAgain() {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    std::wstring line = GetCommandLineW();
    if (!testkit::StartProcess(nullptr, line, TRUE, 0, startup, process)) {
        return -1;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

} // namespace

int main(int argc, char** argv) {
    // The command tests switch the association on and off.
    testkit::KeepAssociationsInsideWine();
    if (UnmanagedWindowsUnderWine()) {
        if (int code = RunAgain(); code != -1) {
            return code;
        }
    }
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof(controls);
    controls.dwICC = ICC_WIN95_CLASSES | ICC_COOL_CLASSES | ICC_USEREX_CLASSES | ICC_BAR_CLASSES |
                     ICC_PROGRESS_CLASS | ICC_LISTVIEW_CLASSES;
    InitCommonControlsEx(&controls);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ::testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    CoUninitialize();
    return result;
}
