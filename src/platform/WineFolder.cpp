#include "platform/WineFolder.h"
#include "platform/Handles.h"
#include "platform/OutputFileNames.h"
#include "platform/SystemFunction.h"

#include <algorithm>
#include <cwchar>

namespace tesserine::detail {
namespace {

constexpr UINT kUnixCodePage = 65010; // Wine's code page of host file names

struct Ntdll {
    using Version = const char*(CDECL*)();
    using IsDevice = ULONG(WINAPI*)(PCWSTR);
    using Upcase = WCHAR(WINAPI*)(WCHAR);
    Version version = nullptr;
    IsDevice isDevice = nullptr;
    Upcase upcase = nullptr;
};

const Ntdll& NtdllCalls() {
    static const Ntdll calls = [] {
        Ntdll c;
        c.version = SystemFunction<Ntdll::Version>(L"ntdll.dll", "wine_get_version");
        c.isDevice = SystemFunction<Ntdll::IsDevice>(L"ntdll.dll", "RtlIsDosDeviceName_U");
        c.upcase = SystemFunction<Ntdll::Upcase>(L"ntdll.dll", "RtlUpcaseUnicodeChar");
        return c;
    }();
    return calls;
}

// Letter case folded as Windows compares file names.
std::wstring Folded(std::wstring name) {
    for (wchar_t& c : name) {
        c = NtdllCalls().upcase(c);
    }
    return name;
}

// The name Windows would give a file asked for as `part`, or empty when it allows none.
std::wstring WindowsName(std::wstring part, std::string& error) {
    while (!part.empty() && (part.back() == L'.' || part.back() == L' ')) {
        part.pop_back();
    }
    if (part.empty() || part.find_first_of(L"<>:\"/\\|?*") != part.npos ||
        std::any_of(part.begin(), part.end(), [](wchar_t c) { return c < 0x20; })) {
        error = "not a name Windows allows";
        return {};
    }
    if (NtdllCalls().isDevice(part.c_str()) != 0) {
        error = "a device name";
        return {};
    }
    return part;
}

} // namespace

bool RunsUnderWine() {
    // TESSERINE_ORDINARY_PATHS takes the route of Windows under Wine too, for its tests.
    return NtdllCalls().version != nullptr &&
           ::GetEnvironmentVariableW(L"TESSERINE_ORDINARY_PATHS", nullptr, 0) == 0;
}

std::wstring WineFolder::HostForm(const std::wstring& fullPath) {
    static const auto unixName =
        SystemFunction<char*(CDECL*)(LPCWSTR)>(L"kernel32.dll", "wine_get_unix_file_name");
    char* host = unixName != nullptr ? unixName(fullPath.c_str()) : nullptr;
    if (host == nullptr) {
        return {};
    }
    const int n = ::MultiByteToWideChar(kUnixCodePage, 0, host, -1, nullptr, 0);
    std::wstring wide(n > 0 ? std::size_t(n) : 0, L'\0');
    if (n > 0) {
        ::MultiByteToWideChar(kUnixCodePage, 0, host, -1, wide.data(), n);
        wide.pop_back();
    }
    ::HeapFree(::GetProcessHeap(), 0, host);
    if (wide.empty() || wide[0] != L'/') {
        return {};
    }
    for (wchar_t& c : wide) {
        if (c == L'/') {
            c = L'\\';
        }
    }
    if (wide.back() != L'\\') {
        wide += L'\\';
    }
    return L"\\\\?\\unix" + wide;
}

std::unique_ptr<WineFolder> WineFolder::Open(const std::wstring& fullPath) {
    const Ntdll& nt = NtdllCalls();
    if (!RunsUnderWine() || nt.isDevice == nullptr || nt.upcase == nullptr) {
        return nullptr;
    }
    std::wstring root = HostForm(fullPath);
    if (root.empty()) {
        return nullptr;
    }
    std::unique_ptr<WineFolder> folder(new WineFolder);
    folder->root_ = std::move(root);
    folder->Listing(folder->root_, false);
    return folder;
}

std::size_t WineFolder::Listing(const std::wstring& folder, bool empty) {
    auto [at, added] = listed_.emplace(folder, folders_.size());
    if (!added) {
        return at->second;
    }
    Names& names = folders_.emplace_back();
    WIN32_FIND_DATAW found;
    const UniqueFind find(empty ? INVALID_HANDLE_VALUE
                                : ::FindFirstFileExW((folder + L"*").c_str(), FindExInfoBasic,
                                                     &found, FindExSearchNameMatch, nullptr,
                                                     FIND_FIRST_EX_LARGE_FETCH));
    if (find) {
        do {
            if (std::wcscmp(found.cFileName, L".") != 0 &&
                std::wcscmp(found.cFileName, L"..") != 0) {
                names.emplace(Folded(found.cFileName),
                              Entry{found.cFileName, found.dwFileAttributes});
            }
        } while (::FindNextFileW(find.get(), &found));
    }
    return at->second;
}

bool WineFolder::Resolve(const std::filesystem::path& relative, Place& place, std::string& error,
                         const Enter& enter) {
    std::size_t current = 0;
    std::wstring at = root_;
    const auto last = std::prev(relative.end());
    for (auto part = relative.begin();; ++part) {
        const std::wstring name = WindowsName(part->native(), error);
        if (name.empty()) {
            place.nameRefused = true;
            return false;
        }
        const std::wstring folded = Folded(name);
        auto hit = folders_[current].find(folded);
        if (part == last) {
            place.folder = current;
            place.path = at + (hit != folders_[current].end() ? hit->second.name : name);
            place.attributes =
                hit != folders_[current].end() ? hit->second.attributes : INVALID_FILE_ATTRIBUTES;
            return true;
        }
        bool made = false;
        DWORD attributes;
        std::wstring entry;
        if (hit != folders_[current].end()) {
            entry = hit->second.name;
            attributes = hit->second.attributes;
        } else {
            entry = name;
            made = ::CreateDirectoryW((at + entry).c_str(), nullptr) != 0;
            attributes =
                made ? FILE_ATTRIBUTE_DIRECTORY : ::GetFileAttributesW((at + entry).c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES) {
                folders_[current].emplace(folded, Entry{entry, attributes});
            }
        }
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            error = "the folder cannot be created";
            return false;
        }
        // Wine reports a host link to a folder as a reparse point.
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            error = kLinkOnTheWay;
            return false;
        }
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            error = "a part of the path is not a folder";
            return false;
        }
        if (!enter(at, entry, made, error)) {
            return false;
        }
        at += entry + L"\\";
        current = Listing(at, made);
    }
}

void WineFolder::Added(const Place& place) {
    const std::wstring name = place.path.substr(place.path.find_last_of(L'\\') + 1);
    folders_[place.folder].emplace(Folded(name), Entry{name, FILE_ATTRIBUTE_ARCHIVE});
}

} // namespace tesserine::detail
