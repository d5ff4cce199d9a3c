/*
 * Makes symbolic links through the standard library, or through the host's `ln` when running under
 * Wine. The Wine route starts a process it cannot wait for, so it polls for the link instead. For
 * that, the target must exist and the link's name must be unused beforehand.
 */
#include "HostLink.h"

#include <chrono>
#include <string>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace tesserine::testkit {
namespace {

std::error_code MakeSymlinkHere(const fs::path& target, const fs::path& link) {
    std::error_code error;
    // Windows tells folder links from file links, so the target decides the call; a missing target
    // gets a file link.
    fs::is_directory(target) ? fs::create_directory_symlink(target, link, error)
                             : fs::create_symlink(target, link, error);
    return error;
}

} // namespace

#ifdef _WIN32
std::error_code MakeSymlink(const fs::path& target, const fs::path& link) {
    // Wine's ntdll exports this function and the real one does not.
    if (::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") == nullptr) {
        return MakeSymlinkHere(target, link);
    }
    using UnixName = char*(CDECL*)(LPCWSTR);
    auto unixName = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    // Turns a Windows path into a quoted host path; the returned name lives on the process heap
    // and is freed here.
    auto hostName = [unixName](const fs::path& path) {
        char* name = unixName(path.c_str());
        wchar_t wide[MAX_PATH * 4] = {};
        ::MultiByteToWideChar(65010, 0, name, -1, wide, MAX_PATH * 4); // Wine's host code page
        ::HeapFree(::GetProcessHeap(), 0, name);
        return L'"' + std::wstring(wide) + L'"';
    };
    // CreateProcessW may write to its command line, hence a mutable string.
    std::wstring command = L"ln -s " + hostName(target) + L" " + hostName(link);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(L"Z:\\bin\\ln", command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          nullptr, &startup, &process)) {
        return std::error_code(int(::GetLastError()), std::system_category());
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    // Wine cannot wait for a host process; the link shows once it has run.
    std::error_code error;
    // 500 rounds of 10 ms give `ln` about five seconds. The check follows the link, so a dangling
    // one never counts as made.
    for (int i = 0; i < 500 && !fs::exists(link, error); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return fs::exists(link, error) ? std::error_code() : std::make_error_code(std::errc::timed_out);
}
#else
std::error_code MakeSymlink(const fs::path& target, const fs::path& link) {
    return MakeSymlinkHere(target, link);
}
#endif

} // namespace tesserine::testkit
