// The pack's walk on POSIX systems: by folder descriptors, each opened with O_NOFOLLOW and
// checked to be the folder the listing named.
#include "platform/InputFolder.h"

#include <cerrno>
#include <cstring>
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
    // The folders the walk entered, by File::folder ("" for the root), and the descriptors
    // of those reached again since, kept open for the files that follow in them. Safe to
    // keep: every file opened through one is checked to be the one the walk found.
    std::vector<std::string> walked{std::string()};
    std::vector<int> open{-1};
    std::vector<std::size_t> kept; // the folders with a descriptor in `open`, oldest first
    std::size_t nextEvicted = 0;
    static constexpr std::size_t kKept = 64;
    ~InputFolderState() {
        if (root >= 0) {
            ::close(root);
        }
        for (std::size_t folder : kept) {
            ::close(open[folder]);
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

WalkStatus WalkFolder(detail::InputFolderState& state, int fd, std::size_t folder,
                      std::vector<InputFolder::File>& files, std::size_t most,
                      std::filesystem::path& failed) {
    const std::string at = state.walked[folder]; // a copy: the list grows below
    DIR* listing = ::fdopendir(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    if (listing == nullptr) {
        failed = at;
        return WalkStatus::Unreadable;
    }
    WalkStatus status = WalkStatus::Ok;
    std::string relative = at;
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
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
            continue;
        }
        relative.resize(at.size());
        if (!at.empty()) {
            relative += '/';
        }
        relative += name;
        struct stat st {};
        if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            failed = relative;
            status = WalkStatus::Unreadable;
        } else if (S_ISDIR(st.st_mode)) {
            const int sub = OpenSubfolder(fd, name, &st, status);
            if (sub < 0) {
                failed = relative;
            } else {
                state.walked.push_back(relative);
                state.open.push_back(-1);
                status = WalkFolder(state, sub, state.walked.size() - 1, files, most, failed);
                ::close(sub);
            }
        } else {
            // A link gives what it points to: a file is packed, a folder refused.
            if (S_ISLNK(st.st_mode) && ::fstatat(fd, name, &st, 0) != 0) {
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
                                 static_cast<std::uint64_t>(st.st_ino), folder});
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
    state_->walked.resize(1);
    state_->open.resize(1);
    return WalkFolder(*state_, state_->root, 0, files, most, failed);
}

int InputFolder::FolderOf(std::size_t folder) const {
    auto& state = *state_;
    if (folder == 0) {
        return state.root;
    }
    if (folder >= state.walked.size()) {
        return -1;
    }
    if (state.open[folder] >= 0) {
        return state.open[folder];
    }
    // Again from the root, part by part, never through a link.
    const std::string& path = state.walked[folder];
    int dir = state.root;
    std::string part;
    for (std::size_t from = 0; dir >= 0 && from <= path.size();) {
        std::size_t to = path.find('/', from);
        to = to == std::string::npos ? path.size() : to;
        part.assign(path, from, to - from);
        WalkStatus why;
        const int next = OpenSubfolder(dir, part.c_str(), nullptr, why);
        if (dir != state.root) {
            ::close(dir);
        }
        dir = next;
        from = to + 1;
    }
    if (dir >= 0) {
        if (state.kept.size() < detail::InputFolderState::kKept) {
            state.kept.push_back(folder);
        } else {
            std::size_t& evicted = state.kept[state.nextEvicted++ % state.kept.size()];
            ::close(std::exchange(state.open[evicted], -1));
            evicted = folder;
        }
        state.open[folder] = dir;
    }
    return dir;
}

ReadOnlyFile InputFolder::Open(const File& file) const {
    ReadOnlyFile opened;
    const std::string& path = file.relative.native();
    if (!IsOpen() || path.empty()) {
        return opened;
    }
    const int dir = FolderOf(file.folder);
    if (dir < 0) {
        return opened;
    }
    const char* name = path.c_str() + (path.rfind('/') + 1); // npos + 1 is the start
    // No stat of its own: the walk's was the one, and the read of one byte more than the
    // walk found tells a file of another length (or no file) from it.
    opened.fd_ = ::openat(dir, name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    return opened;
}

} // namespace tesserine
