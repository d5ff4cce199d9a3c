// Output files on Windows: a temporary file made beside the target with CREATE_NEW, renamed
// over it through its handle once written. The rename replaces a link of the name (symbolic
// link, junction, host link under Wine) instead of following it. The final path of the file
// is checked against its folder's when it is made, before and after the rename, so that a
// folder swapped for a link during the run stops the run instead of redirecting a file.
#include "platform/CheckedFolders.h"
#include "platform/Handles.h"
#include "platform/OutputFileNames.h"
#include "platform/WineFolder.h"

#include <windows.h>

#include <memory>
#include <utility>
#include <vector>

namespace tesserine {

namespace detail {
struct OutputFolderState {
    std::wstring base;                // full path of the folder, ending with a backslash
    std::unique_ptr<WineFolder> wine; // under Wine: the \\?\unix\ route
    CheckedFolders folders;           // the folders entered, by the route's paths
    const CheckedFolders::Folder* root = nullptr;
    std::string error; // why the root cannot be held
    // Guards `wine` and `folders`: files start on a worker while the run names others.
    std::mutex lock;
};

void RemoveTemporary(const Temporary& temporary) {
    RemoveByHandle(temporary.handle);
}

// std::random_device asks advapi32 here, whose loading cost every run under Wine about
// 5 ms. The names need only differ between processes; an exclusive create catches a clash.
std::uint64_t ProcessEntropy() {
    LARGE_INTEGER counter{};
    ::QueryPerformanceCounter(&counter);
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    const int local = 0;
    std::uint64_t z = std::uint64_t(counter.QuadPart);
    for (const std::uint64_t part :
         {(std::uint64_t(::GetCurrentProcessId()) << 32) | ::GetCurrentThreadId(),
          (std::uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime,
          std::uint64_t(reinterpret_cast<std::uintptr_t>(&local)), ::GetTickCount64()}) {
        z = (z ^ (z >> 30) ^ part) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    }
    return z ^ (z >> 31);
}
} // namespace detail

namespace {

std::wstring FullPath(const std::wstring& path) {
    DWORD n = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    std::wstring full(n, L'\0');
    n = n > 0 ? ::GetFullPathNameW(path.c_str(), n, full.data(), nullptr) : 0;
    full.resize(n < full.size() ? n : 0);
    return full;
}

std::wstring_view NameOf(const std::wstring& path) {
    return std::wstring_view(path).substr(path.find_last_of(L'\\') + 1);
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
    const UniqueFind find(::FindFirstFileExW(full.c_str(), FindExInfoBasic, &found,
                                             FindExSearchNameMatch, nullptr, 0));
    if (!find) {
        return false;
    }
    return ::CompareStringOrdinal(found.cFileName, -1, name.c_str(), -1, TRUE) != CSTR_EQUAL;
}

// Windows refuses to replace a file that another program holds open without sharing its
// deletion, with the same "Access is denied" as for a file it may not touch: a handle that
// asks for nothing but deletion tells the two apart.
bool IsHeldOpen(const std::wstring& path) {
    HANDLE h =
        ::CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return ::GetLastError() == ERROR_SHARING_VIOLATION;
    }
    ::CloseHandle(h);
    return false;
}

// Renames the open file to the full path `target`; the checks of its final path before and
// after tell whether it stayed in its folder.
bool RenameByHandle(HANDLE file, const std::wstring& target) {
    const std::wstring_view name(target);
    const std::size_t bytes = sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t);
    std::vector<unsigned char> buffer(bytes, 0);
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = TRUE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
    name.copy(info->FileName, name.size());
    return ::SetFileInformationByHandle(file, FileRenameInfo, info, static_cast<DWORD>(bytes)) != 0;
}

} // namespace

void OutputFile::Discard() {
    if (native_.handle != nullptr) {
        std::lock_guard<std::mutex> hold(detail::TemporariesLock());
        if (!native_.temp.empty()) {
            detail::RemoveByHandle(native_.handle);
        }
        ::CloseHandle(native_.handle);
        native_.handle = nullptr;
        detail::DropTemporary(std::exchange(native_.temporary, 0));
    }
    native_.temp.clear();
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
        std::unique_lock<std::mutex> hold(detail::TemporariesLock());
        if (!detail::StartCall()) {
            error = ERROR_OPERATION_ABORTED;
            break;
        }
        hold.unlock();
        // Shared for reading: a check may read the file back before the commit.
        HANDLE h = ::CreateFileW(temp.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
                                 CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        error = h == INVALID_HANDLE_VALUE ? ::GetLastError() : ERROR_SUCCESS;
        hold.lock();
        if (h != INVALID_HANDLE_VALUE) {
            native_.handle = h;
            native_.temp = std::move(temp);
            native_.temporary = detail::AddTemporary({h});
        }
        detail::EndCall();
        hold.unlock();
        if (h == INVALID_HANDLE_VALUE) {
            continue;
        }
        // Only a file on disk holds the bytes; anything else would swallow them.
        if (::GetFileType(h) != FILE_TYPE_DISK) {
            Fail("not a file on disk");
        } else if (!detail::LiesIn(detail::FinalPath(h), native_.folder->final,
                                   NameOf(native_.temp))) {
            throughLink_ = true;
            Fail(detail::kLinkOnTheWay);
        }
        return;
    }
    Fail(SystemErrorText(static_cast<int>(error)));
}

namespace {

// The checks of a file's full path before it is started; false with the reason in `error`,
// and `refused` when Windows allows no file of that name.
bool MayReplace(const std::wstring& full, std::string& error, bool& refused) {
    // Names such as NUL or AUX.TEX name a device, which no file replaces.
    if (full.empty() || full.rfind(L"\\\\.\\", 0) == 0) {
        error = "a device name";
        refused = true;
        return false;
    }
    // The rename refuses a folder anyway; asking first saves writing the file for nothing,
    // but under Wine costs a read of the whole folder.
    const DWORD attributes =
        detail::RunsUnderWine() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(full.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error = "a folder has that name";
        return false;
    }
    if (IsShortNameOfAnother(full)) {
        error = "the short name of another file";
        refused = true;
        return false;
    }
    return true;
}

} // namespace

OutputFile OutputFile::Create(const std::filesystem::path& target) {
    OutputFile file;
    if (!detail::IsPlainComponent(target.filename())) {
        file.error_ = "not a file name";
        return file;
    }
    file.native_.target = FullPath(target.native());
    if (!MayReplace(file.native_.target, file.error_, file.nameRefused_)) {
        return file;
    }
    // The folder of the file, held for as long as the file is open.
    auto state = std::make_shared<detail::OutputFolderState>();
    state->base = file.native_.target.substr(0, file.native_.target.find_last_of(L'\\') + 1);
    state->root = state->folders.Root(state->base, file.error_);
    if (state->root == nullptr) {
        return file;
    }
    file.native_.folder = state->root;
    file.folder_ = std::move(state);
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
    // In flight until the file is dropped from the temporaries, or stays one after a failed
    // rename: an interrupt waits for it, so it never removes a file that took its name.
    std::unique_lock<std::mutex> hold(detail::TemporariesLock());
    if (!detail::StartCall()) {
        hold.unlock();
        Fail(SystemErrorText(ERROR_OPERATION_ABORTED));
        return false;
    }
    hold.unlock();
    // Under Wine the final path stays as it was at the start until the rename, so the check
    // before it tells nothing new there.
    const bool stayed =
        detail::RunsUnderWine() || detail::LiesIn(detail::FinalPath(native_.handle),
                                                  native_.folder->final, NameOf(native_.temp));
    if (!stayed || !RenameByHandle(native_.handle, native_.target)) {
        const DWORD error = ::GetLastError();
        hold.lock();
        detail::EndCall();
        hold.unlock();
        throughLink_ = !stayed || (native_.folder != nullptr &&
                                   detail::CheckedFolders::Moved(*native_.folder));
        targetInUse_ =
            !throughLink_ && (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
                              (error == ERROR_ACCESS_DENIED && IsHeldOpen(native_.target)));
        Fail(throughLink_ ? detail::kLinkOnTheWay : SystemErrorText(static_cast<int>(error)));
        return false;
    }
    // The name now belongs to the file: a later failure removes the file, never a temporary.
    native_.temp.clear();
    const bool inPlace = detail::LiesIn(detail::FinalPath(native_.handle), native_.folder->final,
                                        NameOf(native_.target));
    if (!inPlace) {
        // Renamed through a folder swapped at that very moment: the file goes, wherever it
        // landed.
        detail::RemoveByHandle(native_.handle);
    }
    hold.lock();
    detail::DropTemporary(std::exchange(native_.temporary, 0));
    detail::EndCall();
    hold.unlock();
    ::CloseHandle(std::exchange(native_.handle, nullptr));
    if (!inPlace) {
        throughLink_ = true;
        Fail(detail::kLinkOnTheWay);
        return false;
    }
    if (folder_ && folder_->wine) {
        std::lock_guard<std::mutex> names(folder_->lock);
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
    if (!state_->base.empty()) {
        state_->root = state_->folders.Root(state_->wine ? state_->wine->RootPath() : state_->base,
                                            state_->error);
    }
}

// A file started before its folder is moved away fails its commit: on Windows the final
// path of the file shows the move before the rename; under Wine, where that path stays as
// it was until the rename, the rename goes by the folder's path and the final path after
// it shows where the file went.
bool OutputFolder::StartsFilesAlongside() const {
    return true;
}

bool OutputFolder::StartSpare(const std::filesystem::path&) {
    return false;
}

OutputFile OutputFolder::Create(const std::filesystem::path& relative, bool keepExisting) {
    const detail::HeldFolder* in = nullptr;
    OutputFile file = CreateIn(relative, keepExisting, in);
    // Under Wine a folder swapped for a link shows as a missing folder or file further on.
    if (!file.IsOpen() && !file.throughLink_ && in != nullptr &&
        detail::CheckedFolders::Moved(*in)) {
        file.throughLink_ = true;
        file.error_ = detail::kLinkOnTheWay;
    }
    return file;
}

OutputFile OutputFolder::CreateIn(const std::filesystem::path& relative, bool keepExisting,
                                  const detail::HeldFolder*& in) {
    OutputFile file;
    if (!state_ || state_->base.empty() || !detail::IsInsideName(relative)) {
        file.error_ = "not a name inside the folder";
        return file;
    }
    if (state_->root == nullptr) {
        file.error_ = state_->error;
        return file;
    }
    detail::CheckedFolders& folders = state_->folders;
    in = state_->root;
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
        // A folder that cannot be entered leaves `in` at the one above, so that the caller
        // still asks whether that one moved.
        auto enter = [&](const std::wstring& parent, const std::wstring& name, bool made,
                         std::string& error) {
            const detail::HeldFolder* entered = folders.Enter(parent, name, made, error);
            in = entered != nullptr ? entered : in;
            return entered != nullptr;
        };
        std::unique_lock<std::mutex> hold(state_->lock);
        const bool resolved = state_->wine->Resolve(relative, place, file.error_, enter);
        hold.unlock();
        if (!resolved) {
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
        file.native_.folder = in;
        file.Begin();
        return file;
    }
    std::wstring at = state_->base;
    const auto last = std::prev(relative.end());
    std::unique_lock<std::mutex> hold(state_->lock);
    for (auto part = relative.begin(); part != last; ++part) {
        const std::wstring& name = part->native();
        if (const auto* known = folders.Find(at + name + L'\\')) {
            in = known;
            at += name + L'\\';
            continue;
        }
        const std::wstring path = at + name;
        const bool made = ::CreateDirectoryW(path.c_str(), nullptr) != 0;
        if (!made && ::GetLastError() != ERROR_ALREADY_EXISTS) {
            file.error_ = SystemErrorText(static_cast<int>(::GetLastError()));
            return file;
        }
        const DWORD attributes = ::GetFileAttributesW(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            file.error_ = "a part of the path is not a folder";
            return file;
        }
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            file.throughLink_ = true;
            file.error_ = detail::kLinkOnTheWay;
            return file;
        }
        if (IsShortNameOfAnother(path)) {
            file.error_ = "the short name of another folder";
            file.nameRefused_ = true;
            return file;
        }
        const detail::HeldFolder* entered = folders.Enter(at, name, made, file.error_);
        if (entered == nullptr) {
            file.throughLink_ = file.error_ == detail::kLinkOnTheWay;
            return file;
        }
        in = entered;
        at = path + L'\\';
    }
    hold.unlock();
    if (keepExisting) {
        const DWORD attributes = ::GetFileAttributesW((at + last->native()).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            file.existed_ = true;
            file.error_ = "the file exists";
            return file;
        }
    }
    const std::wstring target = FullPath(at + last->native());
    if (!MayReplace(target, file.error_, file.nameRefused_)) {
        return file;
    }
    file.folder_ = state_;
    file.native_.target = target;
    file.native_.folder = in;
    file.Begin();
    return file;
}

} // namespace tesserine
