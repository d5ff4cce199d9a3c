// The pack's walk on Windows: every folder entered as an output run enters its folders,
// held open and checked by its final path; a file is read only while its folder still lies
// where the walk found it.
#include "platform/CheckedFolders.h"
#include "platform/Handles.h"
#include "platform/InputFolder.h"
#include "platform/OutputFileNames.h"

#include <windows.h>

#include <cwchar>
#include <string>

namespace tesserine {

namespace detail {
struct InputFolderState {
    CheckedFolders folders;
    std::vector<const HeldFolder*> held; // by File::folder
};
} // namespace detail

namespace {

using WalkStatus = InputFolder::WalkStatus;

std::wstring FullFolder(const std::filesystem::path& folder) {
    const std::wstring given = folder.native();
    DWORD n = ::GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
    std::wstring full(n, L'\0');
    n = n > 0 ? ::GetFullPathNameW(given.c_str(), n, full.data(), nullptr) : 0;
    full.resize(n < full.size() ? n : 0);
    if (!full.empty() && full.back() != L'\\') {
        full += L'\\';
    }
    return full;
}

} // namespace

InputFolder::InputFolder(const std::filesystem::path& folder)
    : state_(std::make_unique<detail::InputFolderState>()) {
    const std::wstring full = FullFolder(folder);
    std::string error;
    if (const auto* root = full.empty() ? nullptr : state_->folders.Root(full, error)) {
        state_->held.push_back(root);
    }
}

InputFolder::~InputFolder() = default;
InputFolder::InputFolder(InputFolder&&) noexcept = default;
InputFolder& InputFolder::operator=(InputFolder&&) noexcept = default;

bool InputFolder::IsOpen() const {
    return state_ && !state_->held.empty();
}

InputFolder::WalkStatus InputFolder::Walk(std::vector<File>& files, std::size_t most,
                                          std::filesystem::path& failed) {
    if (!IsOpen()) {
        return WalkStatus::Unreadable;
    }
    struct Pending {
        std::size_t folder;
        std::filesystem::path at;
    };
    std::vector<Pending> pending{{0, {}}};
    while (!pending.empty()) {
        const Pending here = pending.back();
        pending.pop_back();
        const std::wstring path = state_->held[here.folder]->path;
        WIN32_FIND_DATAW found;
        const UniqueFind find(::FindFirstFileExW((path + L"*").c_str(), FindExInfoBasic, &found,
                                                 FindExSearchNameMatch, nullptr,
                                                 FIND_FIRST_EX_LARGE_FETCH));
        if (!find) {
            failed = here.at;
            return WalkStatus::Unreadable;
        }
        WalkStatus status = WalkStatus::Ok;
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") {
                continue;
            }
            const std::filesystem::path relative = here.at / name;
            const DWORD attributes = found.dwFileAttributes;
            if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
                // Wine shows a host link to a folder as a reparse point too.
                std::string error;
                const auto* sub = (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
                                      ? nullptr
                                      : state_->folders.Enter(path, name, false, error);
                if (sub == nullptr) {
                    failed = relative;
                    status = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
                                     error == detail::kLinkOnTheWay
                                 ? WalkStatus::LinkToFolder
                                 : WalkStatus::Unreadable;
                    break;
                }
                state_->held.push_back(sub);
                pending.push_back({state_->held.size() - 1, relative});
                continue;
            }
            if (files.size() == most) {
                failed = relative;
                status = WalkStatus::TooMany;
                break;
            }
            File file{relative, 0, 0, 0, here.folder};
            // A link to a file gives the file: its own size, not the link's.
            WIN32_FILE_ATTRIBUTE_DATA data;
            if (!::GetFileAttributesExW((path + name).c_str(), GetFileExInfoStandard, &data) ||
                (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
                failed = relative;
                status = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                             ? WalkStatus::LinkToFolder
                             : WalkStatus::NotAFile;
                break;
            }
            file.size = static_cast<std::int64_t>(
                (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
            files.push_back(std::move(file));
        } while (::FindNextFileW(find.get(), &found));
        if (status != WalkStatus::Ok) {
            return status;
        }
    }
    return WalkStatus::Ok;
}

ReadOnlyFile InputFolder::Open(const File& file) const {
    ReadOnlyFile opened;
    if (!IsOpen() || file.folder >= state_->held.size()) {
        return opened;
    }
    const detail::HeldFolder& folder = *state_->held[file.folder];
    opened = ReadOnlyFile::Open(folder.path + file.relative.filename().native());
    // Checked once the file is open: a swap before the open shows here, one after it no
    // longer matters.
    if (opened.IsOpen() && (detail::CheckedFolders::Moved(folder) || opened.Size() != file.size)) {
        opened.Close();
    }
    return opened;
}

} // namespace tesserine
