// The pack's walk on POSIX systems: by folder descriptors, each opened with O_NOFOLLOW and
// checked to be the folder the listing named.
#include "platform/InputFolder.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <utility>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace tesserine {

namespace detail {
struct InputFolderState {
    int root = -1;
    // Folders below the root reached before, kept open for the files that follow in them.
    // Safe to keep: every file opened through one is checked to be the one the walk found.
    std::vector<std::pair<std::string, int>> folders;
    std::size_t nextEvicted = 0;
    static constexpr std::size_t kKept = 64;
    ~InputFolderState() {
        if (root >= 0) {
            ::close(root);
        }
        for (const auto& folder : folders) {
            ::close(folder.second);
        }
    }
};
} // namespace detail

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

using WalkStatus = InputFolder::WalkStatus;

// The folder `name` of `parent`, which the listing gave as `seen`; -1 when it is a link now
// or another folder.
int OpenSubfolder(int parent, const char* name, const struct stat* seen, WalkStatus& why) {
    int fd = ::openat(parent, name, kFolderFlags);
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0 &&
        (seen == nullptr || (st.st_dev == seen->st_dev && st.st_ino == seen->st_ino))) {
        return fd;
    }
    why = fd >= 0 || errno == ELOOP || errno == ENOTDIR ? WalkStatus::LinkToFolder
                                                        : WalkStatus::Unreadable;
    if (fd >= 0) {
        ::close(fd);
    }
    return -1;
}

WalkStatus WalkFolder(int fd, const std::filesystem::path& at,
                      std::vector<InputFolder::File>& files, std::size_t most,
                      std::filesystem::path& failed) {
    DIR* listing = ::fdopendir(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    if (listing == nullptr) {
        failed = at;
        return WalkStatus::Unreadable;
    }
    WalkStatus status = WalkStatus::Ok;
    errno = 0;
    while (status == WalkStatus::Ok) {
        const dirent* entry = ::readdir(listing);
        if (entry == nullptr) {
            if (errno != 0) {
                failed = at;
                status = WalkStatus::Unreadable;
            }
            break;
        }
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        const std::filesystem::path relative = at / name;
        struct stat st {};
        if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            failed = relative;
            status = WalkStatus::Unreadable;
        } else if (S_ISDIR(st.st_mode)) {
            const int sub = OpenSubfolder(fd, name.c_str(), &st, status);
            if (sub < 0) {
                failed = relative;
            } else {
                status = WalkFolder(sub, relative, files, most, failed);
                ::close(sub);
            }
        } else {
            // A link gives what it points to: a file is packed, a folder refused.
            if (S_ISLNK(st.st_mode) && ::fstatat(fd, name.c_str(), &st, 0) != 0) {
                st.st_mode = 0;
            }
            if (!S_ISREG(st.st_mode)) {
                failed = relative;
                status = S_ISDIR(st.st_mode) ? WalkStatus::LinkToFolder : WalkStatus::NotAFile;
            } else if (files.size() == most) {
                failed = relative;
                status = WalkStatus::TooMany;
            } else {
                files.push_back({relative, static_cast<std::int64_t>(st.st_size),
                                 static_cast<std::uint64_t>(st.st_dev),
                                 static_cast<std::uint64_t>(st.st_ino), 0});
            }
        }
        errno = 0;
    }
    ::closedir(listing);
    return status;
}

} // namespace

InputFolder::InputFolder(const std::filesystem::path& folder)
    : state_(std::make_unique<detail::InputFolderState>()) {
    // The folder itself is the user's choice, a link included.
    state_->root = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

InputFolder::~InputFolder() = default;
InputFolder::InputFolder(InputFolder&&) noexcept = default;
InputFolder& InputFolder::operator=(InputFolder&&) noexcept = default;

bool InputFolder::IsOpen() const {
    return state_ && state_->root >= 0;
}

InputFolder::WalkStatus InputFolder::Walk(std::vector<File>& files, std::size_t most,
                                          std::filesystem::path& failed) {
    if (!IsOpen()) {
        return WalkStatus::Unreadable;
    }
    return WalkFolder(state_->root, {}, files, most, failed);
}

int InputFolder::FolderOf(const std::filesystem::path& relative) const {
    const std::string& path = relative.native();
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return state_->root;
    }
    const std::string_view parent(path.data(), slash);
    for (const auto& [name, fd] : state_->folders) {
        if (name == parent) {
            return fd;
        }
    }
    int dir = state_->root;
    const auto last = std::prev(relative.end());
    for (auto part = relative.begin(); dir >= 0 && part != last; ++part) {
        WalkStatus why;
        const int next = OpenSubfolder(dir, part->c_str(), nullptr, why);
        if (dir != state_->root) {
            ::close(dir);
        }
        dir = next;
    }
    if (dir >= 0) {
        auto& kept = state_->folders;
        if (kept.size() < detail::InputFolderState::kKept) {
            kept.emplace_back(std::string(parent), dir);
        } else {
            auto& evicted = kept[state_->nextEvicted++ % kept.size()];
            ::close(evicted.second);
            evicted = {std::string(parent), dir};
        }
    }
    return dir;
}

ReadOnlyFile InputFolder::Open(const File& file) const {
    ReadOnlyFile opened;
    if (!IsOpen() || file.relative.empty()) {
        return opened;
    }
    const auto last = std::prev(file.relative.end());
    const int dir = FolderOf(file.relative);
    if (dir < 0) {
        return opened;
    }
    const int fd = ::openat(dir, last->c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<std::uint64_t>(st.st_dev) == file.device &&
        static_cast<std::uint64_t>(st.st_ino) == file.index &&
        static_cast<std::int64_t>(st.st_size) == file.size) {
        opened.fd_ = fd;
    } else if (fd >= 0) {
        ::close(fd);
    }
    return opened;
}

} // namespace tesserine
