/*
 * Changes links and mounts through native calls, or under Wine by starting the host's own
 * programs. A successful start says nothing about the program's result, so most callers then poll
 * the file system for the expected effect and report a time-out if it stays away. Each operation
 * therefore needs something visible that changes: the link itself, a probe entry or a marker file.
 */
#include "HostTools.h"

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace tesserine::testkit {
namespace {

// Waits up to five seconds for `done`.
template <typename Done> bool WaitFor(Done done) {
    // The condition is asked once more after the loop, so it must be repeatable; a change during
    // the last sleep still counts.
    for (int i = 0; i < 500 && !done(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

#ifdef _WIN32
bool UnderWine() {
    return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// Returns the path unquoted, since StartOnHost adds the quotes.
std::wstring HostPath(const fs::path& path) {
    using UnixName = char*(CDECL*)(LPCWSTR);
    auto unixName = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    char* name = unixName(path.c_str());
    wchar_t wide[MAX_PATH * 4] = {};
    ::MultiByteToWideChar(65010, 0, name, -1, wide, MAX_PATH * 4); // Wine's host code page
    ::HeapFree(::GetProcessHeap(), 0, name);
    return wide;
}

// Starts /bin/PROGRAM with `args` on the host; Wine cannot wait for a host process, so the
// caller waits for its effect.
std::error_code StartOnHost(const std::wstring& program, const std::vector<std::wstring>& args) {
    // The program name goes first as its own argument 0, giving for example ln "-s" "/a" "/b".
    // Quotes inside an argument are not escaped, so arguments must hold none.
    std::wstring command = program;
    for (const std::wstring& arg : args) {
        command += L" \"" + arg + L"\"";
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // Started once, never again on a failure: a second swap or mount would undo or repeat
    // the first.
    if (!::CreateProcessW((L"Z:\\bin\\" + program).c_str(), command.data(), nullptr, nullptr, FALSE,
                          0, nullptr, nullptr, &startup, &process)) {
        return std::error_code(int(::GetLastError()), std::system_category());
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return {};
}
#endif

} // namespace

std::error_code MakeSymlink(const fs::path& target, const fs::path& link) {
    std::error_code error;
#ifdef _WIN32
    if (UnderWine()) {
        error = StartOnHost(L"ln", {L"-s", HostPath(target), HostPath(link)});
        // The last successful check leaves `error` clear, so it can be returned as it is.
        if (!error && !WaitFor([&] { return fs::exists(link, error); })) {
            error = std::make_error_code(std::errc::timed_out);
        }
        return error;
    }
#endif
    fs::is_directory(target) ? fs::create_directory_symlink(target, link, error)
                             : fs::create_symlink(target, link, error);
    return error;
}

// Success means that pkill was started, not that a process matched. The marker is widened byte by
// byte, which suits plain ASCII.
std::error_code CtrlCOnHost(const std::string& marker) {
#ifdef _WIN32
    if (UnderWine()) {
        return StartOnHost(L"pkill", {L"-INT", L"-f", std::wstring(marker.begin(), marker.end())});
    }
#endif
    (void)marker;
    return std::make_error_code(std::errc::operation_not_supported);
}

// Without a recursive option `rm` takes away the link and not the folder behind it. The wait
// follows the link, so it tells something only while the target exists. Natively, a link that is
// already gone is no error.
std::error_code RemoveLink(const fs::path& link) {
    std::error_code error;
#ifdef _WIN32
    if (UnderWine()) {
        error = StartOnHost(L"rm", {HostPath(link)});
        if (!error && !WaitFor([&] { return !fs::exists(link, error); })) {
            error = std::make_error_code(std::errc::timed_out);
        }
        return error;
    }
#endif
    fs::remove(link, error);
    return error;
}

// Both paths must exist, and `probe` must exist in `a` with no entry of that name in `b`;
// otherwise its absence proves nothing, or the wait times out. A failure inside perl is seen only
// as such a time-out.
std::error_code ExchangePaths(const fs::path& a, const fs::path& b, const fs::path& probe) {
#ifdef _WIN32
    if (!UnderWine()) {
        return std::make_error_code(std::errc::operation_not_supported);
    }
    // 316 is renameat2 on x86-64, -100 AT_FDCWD, 2 RENAME_EXCHANGE.
    std::error_code error = StartOnHost(
        L"perl", {L"-e", L"syscall(316, -100, $ARGV[0], -100, $ARGV[1], 2) == 0 or die $!",
                  HostPath(a), HostPath(b)});
#else
    std::error_code error;
    if (::syscall(SYS_renameat2, AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) != 0) {
        error = std::error_code(errno, std::generic_category());
    }
#endif
    if (!error && !WaitFor([&] { return !fs::exists(probe, error); })) {
        error = std::make_error_code(std::errc::timed_out);
    }
    return error;
}

// Never throws for a refused mount: the caller asks Mounted() and reads Reason(). `type` serves
// both as the file system type and as the source name.
MountedFolder::MountedFolder(const char* type, const char* options) {
#ifdef _WIN32
    if (!UnderWine()) {
        reason_ = "no mounts on Windows";
        return;
    }
    // The mount hides this file; it shows again once the file system is gone.
    const fs::path marker = dir_ / "not-mounted";
    ::CloseHandle(::CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
    const std::wstring typeText(type, type + std::strlen(type));
    std::vector<std::wstring> args{L"-t", typeText};
    // An empty option text leaves out -o altogether. With options the call reads mount -t TYPE -o
    // OPTIONS TYPE FOLDER.
    if (*options != '\0') {
        args.insert(args.end(), {L"-o", std::wstring(options, options + std::strlen(options))});
    }
    args.insert(args.end(), {typeText, HostPath(dir_.Path())});
    std::error_code error = StartOnHost(L"mount", args);
    mounted_ = !error && WaitFor([&] { return !fs::exists(marker, error); });
    // Three outcomes: mounted, the program could not be started, or it started but the marker
    // stayed visible.
    reason_ = mounted_ ? "" : error ? error.message() : "the host's mount did not take";
    if (!mounted_) {
        fs::remove(marker, error);
    }
#else
    mounted_ = ::mount(type, dir_.Path().c_str(), type, 0, options) == 0;
    // errno is read straight after the mount call, before anything else can change it.
    reason_ = mounted_ ? "" : std::generic_category().message(errno);
#endif
}

// The unmount has to happen in this body, because `dir_` is destroyed after it. Both routes detach
// lazily, so a file still open inside does not block them.
MountedFolder::~MountedFolder() {
    if (!mounted_) {
        return;
    }
#ifdef _WIN32
    const fs::path marker = dir_ / "not-mounted";
    std::error_code error = StartOnHost(L"umount", {L"-l", HostPath(dir_.Path())});
    // Removing the marker earlier would look for it in the mounted file system instead of the
    // folder beneath.
    if (!error && WaitFor([&] { return fs::exists(marker, error); })) {
        fs::remove(marker, error);
    }
#else
    ::umount2(dir_.Path().c_str(), MNT_DETACH);
#endif
}

} // namespace tesserine::testkit
