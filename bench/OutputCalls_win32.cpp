// The system calls of one output file, each timed alone (under Wine most are a round trip
// to wineserver), and a bare create, write and close of the final name beside them: the
// least a file can cost. Under Wine both go through the folder's host form, as the run's.
#include "OutputCalls.h"

#include "platform/WineFolder.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The order is that of the laps in TimeCalls and of the texts in kNames; kCalls is their number
// and sizes both arrays. A new call needs its place in all three.
enum Call { kCreate, kType, kFinal, kWrite, kRename, kFinalAgain, kClose, kCalls };
constexpr const char* kNames[kCalls] = {"CreateFileW of the temporary (CREATE_NEW)",
                                        "GetFileType",
                                        "GetFinalPathNameByHandleW",
                                        "WriteFile, 64 bytes",
                                        "SetFileInformationByHandle, FileRenameInfo",
                                        "GetFinalPathNameByHandleW after it",
                                        "CloseHandle"};

// The full path of the folder with a backslash at its end, so that callers can append a bare file
// name. Under Wine the host form takes its place, unless that comes back empty.
std::wstring HostFolder(const std::filesystem::path& folder) {
    std::wstring full(MAX_PATH * 4, L'\0');
    // On success the function returns the length without the terminating null, so the resize cuts
    // the buffer down to the path itself.
    full.resize(::GetFullPathNameW(folder.c_str(), DWORD(full.size()), full.data(), nullptr));
    if (full.back() != L'\\') {
        full += L'\\';
    }
    if (tesserine::detail::RunsUnderWine()) {
        if (std::wstring host = tesserine::detail::WineFolder::HostForm(full); !host.empty()) {
            return host;
        }
    }
    return full;
}

// Renames through the open handle, which must have been opened with DELETE access, as TimeCalls
// does.
bool Rename(HANDLE file, const std::wstring& target) {
    // The structure ends in an array of one character and the name runs on past it, so the buffer
    // holds both. It starts zeroed, which leaves a null after the name.
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t));
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = TRUE;
    info->RootDirectory = nullptr;
    // Counted in bytes without the null: a target of 20 characters gives 40.
    info->FileNameLength = DWORD(target.size() * sizeof(wchar_t));
    target.copy(info->FileName, target.size());
    return ::SetFileInformationByHandle(file, FileRenameInfo, info, DWORD(buffer.size())) != 0;
}

double Micro(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

} // namespace

double TimeBareFiles(const std::filesystem::path& folder, long count) {
    const std::wstring at = HostFolder(folder);
    const char bytes[64] = {};
    const auto start = Clock::now();
    for (long i = 0; i < count; ++i) {
        // Adding 1000000 keeps the names equally long for the first nine million files: i = 5
        // gives B1000005.TEX.
        const std::wstring name = at + L"B" + std::to_wstring(1000000 + i) + L".TEX";
        // CREATE_NEW fails on a name that exists, so a file left from an earlier run ends the
        // timing with -1.
        HANDLE h = ::CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD n = 0;
        if (h == INVALID_HANDLE_VALUE || !::WriteFile(h, bytes, sizeof bytes, &n, nullptr)) {
            return -1;
        }
        ::CloseHandle(h);
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

bool TimeCalls(const std::filesystem::path& folder, long count) {
    const std::wstring at = HostFolder(folder);
    const char bytes[64] = {};
    double spent[kCalls] = {};
    std::wstring path(MAX_PATH * 4, L'\0');
    for (long i = 0; i < count; ++i) {
        const std::wstring temp = at + L".t" + std::to_wstring(1000000 + i) + L".tmp";
        const std::wstring target = at + L"E" + std::to_wstring(1000000 + i) + L".TEX";
        // The clock starts once both names are built, so composing them is charged to no call.
        auto t = Clock::now();
        // Charges the time since the previous lap to the given call and restarts the clock, so
        // each lap must directly follow its call.
        auto lap = [&](Call call) {
            const auto now = Clock::now();
            spent[call] += Micro(now - t);
            t = now;
        };
        HANDLE h = ::CreateFileW(temp.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
                                 CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        lap(kCreate);
        if (h == INVALID_HANDLE_VALUE) {
            return false;
        }
        ::GetFileType(h);
        lap(kType);
        ::GetFinalPathNameByHandleW(h, path.data(), DWORD(path.size()), 0);
        lap(kFinal);
        DWORD n = 0;
        ::WriteFile(h, bytes, sizeof bytes, &n, nullptr);
        lap(kWrite);
        // The result is kept and looked at only after CloseHandle, so a failed rename does not
        // leave the handle open. The lap also covers filling the rename buffer.
        const bool renamed = Rename(h, target);
        lap(kRename);
        ::GetFinalPathNameByHandleW(h, path.data(), DWORD(path.size()), 0);
        lap(kFinalAgain);
        ::CloseHandle(h);
        lap(kClose);
        if (!renamed) {
            return false;
        }
    }
    double total = 0;
    for (int call = 0; call < kCalls; ++call) {
        // The sum over all files divided by their number: 2000 us spent on 100 files prints as
        // 20.0.
        std::printf("%-44s %7.1f us\n", kNames[call], spent[call] / double(count));
        total += spent[call];
    }
    std::printf("%-44s %7.1f us\n", "all of one output file", total / double(count));
    // The bare files go into the same folder, beside the files just renamed. Their names begin
    // with B and not E, so CREATE_NEW does not meet those.
    const double bare = TimeBareFiles(folder, count);
    if (bare < 0) {
        return false;
    }
    // Seconds for all files become microseconds for one: 0.05 s for 1000 files prints as 50.0.
    std::printf("%-44s %7.1f us\n", "bare create, write and close", bare * 1e6 / double(count));
    return true;
}
