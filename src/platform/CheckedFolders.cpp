#include "platform/CheckedFolders.h"

#include "platform/OutputFileNames.h"

namespace tesserine::detail {
namespace {

constexpr DWORD kFolderFlags = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;

HANDLE OpenHeld(const std::wstring& path) {
    // A link opens as itself on Windows; under Wine as what it points to, which the final
    // path then shows. No DELETE access: that would keep others from listing the folder.
    const DWORD access = FILE_READ_ATTRIBUTES | SYNCHRONIZE;
    const DWORD flags = kFolderFlags;
    // Without FILE_SHARE_DELETE nobody renames the folder while the run holds it.
    HANDLE h = ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, flags, nullptr);
    if (h == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_SHARING_VIOLATION) {
        h = ::CreateFileW(path.c_str(), access,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, flags, nullptr);
    }
    return h;
}

bool IsPlainFolder(HANDLE h) {
    FILE_ATTRIBUTE_TAG_INFO tag{};
    return ::GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag) &&
           (tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

} // namespace

std::wstring FinalPath(HANDLE handle) {
    std::wstring path(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 4; ++attempt) {
        const DWORD n =
            ::GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), 0);
        if (n == 0) {
            break;
        }
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(n);
    }
    return {};
}

bool LiesIn(const std::wstring& final, const std::wstring& folder, std::wstring_view name) {
    if (folder.empty() || name.empty()) {
        return false;
    }
    const std::size_t start = folder.size() + (folder.back() == L'\\' ? 0 : 1);
    return final.size() == start + name.size() && final.compare(0, folder.size(), folder) == 0 &&
           final[start - 1] == L'\\' &&
           ::CompareStringOrdinal(final.data() + start, static_cast<int>(name.size()), name.data(),
                                  static_cast<int>(name.size()), TRUE) == CSTR_EQUAL;
}

bool RemoveByHandle(HANDLE handle) {
    FILE_DISPOSITION_INFO remove{TRUE};
    return ::SetFileInformationByHandle(handle, FileDispositionInfo, &remove, sizeof remove) != 0;
}

CheckedFolders::~CheckedFolders() {
    for (auto& [path, folder] : folders_) {
        ::CloseHandle(folder.handle);
    }
}

const CheckedFolders::Folder* CheckedFolders::Root(const std::wstring& path, std::string& error) {
    if (const Folder* known = Find(path)) {
        return known;
    }
    HANDLE h = OpenHeld(path);
    if (h == INVALID_HANDLE_VALUE) {
        error = SystemErrorText(static_cast<int>(::GetLastError()));
        return nullptr;
    }
    std::wstring final = FinalPath(h);
    if (final.empty()) {
        error = SystemErrorText(static_cast<int>(::GetLastError()));
        ::CloseHandle(h);
        return nullptr;
    }
    return &folders_.emplace(path, Folder{h, std::move(final), path}).first->second;
}

const CheckedFolders::Folder* CheckedFolders::Enter(const std::wstring& parent,
                                                    const std::wstring& name, bool made,
                                                    std::string& error) {
    const std::wstring path = parent + name + L'\\';
    if (const Folder* known = Find(path)) {
        return known;
    }
    const Folder* up = Find(parent);
    HANDLE h = up != nullptr ? OpenHeld(path) : INVALID_HANDLE_VALUE;
    if (h == INVALID_HANDLE_VALUE) {
        error = up != nullptr ? SystemErrorText(static_cast<int>(::GetLastError()))
                              : "the folder above was never entered";
        return nullptr;
    }
    const bool plain = IsPlainFolder(h);
    std::wstring final = FinalPath(h);
    if (!plain || !LiesIn(final, up->final, name)) {
        ::CloseHandle(h);
        // Made through a link: the empty folder goes again, wherever it is.
        if (made && plain) {
            HANDLE again = ::CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, kFolderFlags, nullptr);
            if (again != INVALID_HANDLE_VALUE) {
                if (IsPlainFolder(again) && FinalPath(again) == final) {
                    RemoveByHandle(again);
                }
                ::CloseHandle(again);
            }
        }
        error = kLinkOnTheWay;
        return nullptr;
    }
    return &folders_.emplace(path, Folder{h, std::move(final), path}).first->second;
}

bool CheckedFolders::Moved(const Folder& folder) {
    HANDLE h = ::CreateFileW(folder.path.c_str(), FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return true;
    }
    const bool moved = FinalPath(h) != folder.final;
    ::CloseHandle(h);
    return moved;
}

const CheckedFolders::Folder* CheckedFolders::Find(const std::wstring& path) const {
    auto it = folders_.find(path);
    return it != folders_.end() ? &it->second : nullptr;
}

} // namespace tesserine::detail
