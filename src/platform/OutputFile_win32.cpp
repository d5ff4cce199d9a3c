// Output files on Windows: a temporary file made beside the target with CREATE_NEW, moved
// over it with MOVEFILE_REPLACE_EXISTING once written and closed. The move replaces a
// link of the name (symbolic link, junction, host link under Wine) instead of following it.
#include "platform/OutputFileNames.h"
#include "platform/WineFolder.h"

#include <windows.h>

#include <memory>
#include <utility>

namespace tesserine {

namespace detail {
struct OutputFolderState {
    std::wstring base;                // full path of the folder, ending with a backslash
    std::unique_ptr<WineFolder> wine; // under Wine: the \\?\unix\ route
};
} // namespace detail

namespace {

std::wstring FullPath(const std::wstring& path) {
    DWORD n = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    std::wstring full(n, L'\0');
    n = n > 0 ? ::GetFullPathNameW(path.c_str(), n, full.data(), nullptr) : 0;
    full.resize(n < full.size() ? n : 0);
    return full;
}

// True when `full` finds a file or folder of another name through its short (8.3) name,
// which the move would replace or write into: "LONGER~1.TEX" may be "longername.tex"
// written just before.
bool IsShortNameOfAnother(const std::wstring& full) {
    const std::size_t slash = full.find_last_of(L'\\');
    const std::wstring name = full.substr(slash + 1);
    if (name.find(L'~') == name.npos || name.find_first_of(L"*?") != name.npos) {
        return false;
    }
    WIN32_FIND_DATAW found;
    HANDLE find = ::FindFirstFileExW(full.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                     nullptr, 0);
    if (find == INVALID_HANDLE_VALUE) {
        return false;
    }
    ::FindClose(find);
    return ::CompareStringOrdinal(found.cFileName, -1, name.c_str(), -1, TRUE) != CSTR_EQUAL;
}

} // namespace

void OutputFile::Discard() {
    if (native_.handle != nullptr) {
        ::CloseHandle(native_.handle);
        native_.handle = nullptr;
    }
    if (!native_.temp.empty()) {
        ::DeleteFileW(native_.temp.c_str());
        native_.temp.clear();
    }
}

void OutputFile::Begin() {
    std::wstring folder = native_.target.substr(0, native_.target.find_last_of(L'\\') + 1);
    // Under Wine a new name in the ordinary form costs a read of the whole folder; the host
    // form of the folder does not.
    if (detail::RunsUnderWine() && folder.rfind(L"\\\\?\\unix\\", 0) != 0) {
        if (std::wstring host = detail::WineFolder::HostForm(folder); !host.empty()) {
            folder = std::move(host);
        }
    }
    DWORD error = ERROR_FILE_EXISTS;
    for (int attempt = 0; attempt < 8 && error == ERROR_FILE_EXISTS; ++attempt) {
        const std::string name = detail::TemporaryName();
        std::wstring temp = folder + std::wstring(name.begin(), name.end());
        // Shared for reading: a check may read the file back before the commit.
        HANDLE h = ::CreateFileW(temp.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            error = ::GetLastError();
            continue;
        }
        native_.handle = h;
        native_.temp = std::move(temp);
        // Only a file on disk holds the bytes; anything else would swallow them.
        if (::GetFileType(h) != FILE_TYPE_DISK) {
            Fail("not a file on disk");
        }
        return;
    }
    Fail(SystemErrorText(static_cast<int>(error)));
}

OutputFile OutputFile::Create(const std::filesystem::path& target) {
    OutputFile file;
    if (!detail::IsPlainComponent(target.filename())) {
        file.error_ = "not a file name";
        return file;
    }
    file.native_.target = FullPath(target.native());
    // Names such as NUL or AUX.TEX name a device, which no file replaces.
    if (file.native_.target.empty() || file.native_.target.rfind(L"\\\\.\\", 0) == 0) {
        file.error_ = "a device name";
        file.nameRefused_ = true;
        return file;
    }
    // The move refuses a folder anyway; asking first saves writing the file for nothing,
    // but under Wine costs a read of the whole folder.
    const DWORD attributes = detail::RunsUnderWine()
                                 ? INVALID_FILE_ATTRIBUTES
                                 : ::GetFileAttributesW(file.native_.target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        file.error_ = "a folder has that name";
        return file;
    }
    if (IsShortNameOfAnother(file.native_.target)) {
        file.error_ = "the short name of another file";
        file.nameRefused_ = true;
        return file;
    }
    file.Begin();
    return file;
}

bool OutputFile::IsOpen() const {
    return native_.handle != nullptr;
}

std::filesystem::path OutputFile::TemporaryPath() const {
    return native_.handle != nullptr ? std::filesystem::path(native_.temp)
                                     : std::filesystem::path();
}

bool OutputFile::Write(const void* data, std::size_t size) {
    if (native_.handle == nullptr) {
        return false;
    }
    const auto* in = static_cast<const char*>(data);
    std::size_t done = 0;
    // One WriteFile for anything below 4 GiB.
    while (done < size) {
        const std::size_t want = size - done;
        const DWORD ask = want > 0xFFFFFFF0u ? 0xFFFFFFF0u : static_cast<DWORD>(want);
        DWORD n = 0;
        if (!::WriteFile(native_.handle, in + done, ask, &n, nullptr) || n == 0) {
            Fail(SystemErrorText(static_cast<int>(::GetLastError())));
            return false;
        }
        done += n;
    }
    return true;
}

OutputFile::CopyResult OutputFile::CopyFrom(const ReadOnlyFile& source, std::int64_t offset,
                                            std::size_t size) {
    if (native_.handle == nullptr) {
        return CopyResult::WriteFailed;
    }
    return CopyThroughBuffer(source, offset, size);
}

bool OutputFile::Commit() {
    if (native_.handle == nullptr) {
        return false;
    }
    if (!::CloseHandle(std::exchange(native_.handle, nullptr))) {
        Fail(SystemErrorText(static_cast<int>(::GetLastError())));
        return false;
    }
    if (!::MoveFileExW(native_.temp.c_str(), native_.target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        Fail(SystemErrorText(static_cast<int>(::GetLastError())));
        return false;
    }
    native_.temp.clear();
    if (folder_ && folder_->wine) {
        folder_->wine->Added({native_.target, native_.names, FILE_ATTRIBUTE_ARCHIVE});
    }
    return true;
}

OutputFolder::OutputFolder(std::filesystem::path folder)
    : folder_(std::move(folder)), ignoresCase_(true),
      state_(std::make_shared<detail::OutputFolderState>()) {
    state_->base = FullPath(folder_.native());
    if (!state_->base.empty() && state_->base.back() != L'\\') {
        state_->base += L'\\';
    }
    if (detail::RunsUnderWine() && !state_->base.empty()) {
        state_->wine = detail::WineFolder::Open(state_->base);
    }
}

OutputFile OutputFolder::Create(const std::filesystem::path& relative, bool keepExisting) {
    OutputFile file;
    if (!state_ || state_->base.empty() || !detail::IsInsideName(relative)) {
        file.error_ = "not a name inside the folder";
        return file;
    }
    if (state_->wine) {
        // The host route looks names up exactly; Windows' own lookup, asked only for names
        // with a "~", says whether one is the short name of another file or folder.
        std::wstring at = state_->base;
        const auto last = std::prev(relative.end());
        for (auto part = relative.begin(); part != relative.end(); ++part) {
            at += part->native();
            if (part->native().find(L'~') != std::wstring::npos && IsShortNameOfAnother(at)) {
                file.error_ = part == last ? "the short name of another file"
                                           : "the short name of another folder";
                file.nameRefused_ = true;
                return file;
            }
            at += L'\\';
        }
        detail::WineFolder::Place place;
        if (!state_->wine->Resolve(relative, place, file.error_)) {
            file.throughLink_ = file.error_ == detail::kLinkOnTheWay;
            file.nameRefused_ = place.nameRefused;
            return file;
        }
        if (place.attributes != INVALID_FILE_ATTRIBUTES &&
            (place.attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            file.error_ = "a folder has that name";
            return file;
        }
        if (keepExisting && place.attributes != INVALID_FILE_ATTRIBUTES) {
            file.existed_ = true;
            file.error_ = "the file exists";
            return file;
        }
        file.folder_ = state_;
        file.native_.target = std::move(place.path);
        file.native_.names = place.folder;
        file.Begin();
        return file;
    }
    std::wstring at = state_->base;
    const auto last = std::prev(relative.end());
    for (auto part = relative.begin(); part != last; ++part) {
        at += part->native();
        if (!::CreateDirectoryW(at.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
            file.error_ = SystemErrorText(static_cast<int>(::GetLastError()));
            return file;
        }
        const DWORD attributes = ::GetFileAttributesW(at.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            file.error_ = "a part of the path is not a folder";
            return file;
        }
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            file.throughLink_ = true;
            file.error_ = detail::kLinkOnTheWay;
            return file;
        }
        if (IsShortNameOfAnother(at)) {
            file.error_ = "the short name of another folder";
            file.nameRefused_ = true;
            return file;
        }
        at += L'\\';
    }
    if (keepExisting) {
        const DWORD attributes = ::GetFileAttributesW((at + last->native()).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            file.existed_ = true;
            file.error_ = "the file exists";
            return file;
        }
    }
    file = OutputFile::Create(at + last->native());
    file.folder_ = state_;
    return file;
}

} // namespace tesserine
