// Output files on POSIX systems. On Linux the file is made without a name in the target's
// folder (O_TMPFILE) and linked under the target's name once written: one new name in the
// folder, as a plain create makes, and nothing to remove if the run stops. Elsewhere, and
// where the file system cannot, a temporary file opened exclusively beside the target is
// renamed over it. Every name is taken relative to a folder descriptor, so a folder
// swapped for a link during the run cannot redirect a write.
#include "platform/OutputFileNames.h"
#include "platform/WatchedFolders.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <random>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

#ifdef __linux__
#include <linux/fs.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/vfs.h>
#endif

namespace tesserine {

namespace detail {
struct OutputFolderState {
    int fd = -1;
    std::string error;                       // why fd could not be opened
    std::unique_ptr<WatchedFolders> folders; // its subfolders that files went into
    // Unnamed files started ahead (StartSpare) in held folders: (folder, file).
    std::mutex sparesLock;
    std::vector<std::pair<int, int>> spares;
    ~OutputFolderState() {
        for (const auto& spare : spares) {
            ::close(spare.second);
        }
        folders.reset();
        if (fd >= 0) {
            ::close(fd);
        }
    }
};
void RemoveTemporary(const Temporary& temporary) {
    ::unlinkat(temporary.folder, temporary.name.c_str(), 0);
}

std::uint64_t ProcessEntropy() {
    std::random_device entropy;
    return (std::uint64_t(entropy()) << 32) ^ entropy();
}
} // namespace detail

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
constexpr std::size_t kSmallCopy = 4 * 1024;

// Creating a lower-case name and finding it under its upper-case form answers for any
// file system, the mounted ones of other systems included.
bool ProbeIgnoresCase(int folder) {
    const std::string name = detail::TemporaryName();
    int fd =
        ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    struct stat made {};
    struct stat found {};
    std::string upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; });
    const bool same = ::fstat(fd, &made) == 0 &&
                      ::fstatat(folder, upper.c_str(), &found, AT_SYMLINK_NOFOLLOW) == 0 &&
                      made.st_dev == found.st_dev && made.st_ino == found.st_ino;
    ::close(fd);
    ::unlinkat(folder, name.c_str(), 0);
    return same;
}

bool FolderIgnoresCase(int folder) {
#ifdef __linux__
    // Casefolded folders (ext4, f2fs, tmpfs) carry the flag; FAT and exFAT always fold;
    // the usual Linux file systems never do without the flag.
    int flags = 0;
    if (::ioctl(folder, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_CASEFOLD_FL)) {
        return true;
    }
    struct statfs fs {};
    if (::fstatfs(folder, &fs) == 0) {
        switch (static_cast<unsigned long>(fs.f_type)) {
        case MSDOS_SUPER_MAGIC:
        case EXFAT_SUPER_MAGIC:
            return true;
        case EXT4_SUPER_MAGIC:
        case TMPFS_MAGIC:
        case BTRFS_SUPER_MAGIC:
        case XFS_SUPER_MAGIC:
            return false;
        default:
            break;
        }
    }
#endif
    return ProbeIgnoresCase(folder);
}

// How a file takes the target's name. Linking the unnamed file by its descriptor
// (AT_EMPTY_PATH) needs CAP_DAC_READ_SEARCH before Linux 6.10; through its /proc link it
// needs /proc; without either, a named temporary file is renamed over the target.
enum Route : int { kUnknown, kEmptyPath, kProcLink, kNamed };

#ifdef __linux__
// Learned once per process from a probe; TESSERINE_OUTPUT_ROUTE ("empty-path", "proc",
// "named") forces one, for tests and benchmarks.
std::atomic<int> learnedRoute{kUnknown};

int ForcedRoute() {
    const char* forced = std::getenv("TESSERINE_OUTPUT_ROUTE");
    if (forced == nullptr) {
        return kUnknown;
    }
    return std::strcmp(forced, "empty-path") == 0 ? kEmptyPath
           : std::strcmp(forced, "proc") == 0     ? kProcLink
           : std::strcmp(forced, "named") == 0    ? kNamed
                                                  : kUnknown;
}

int OpenUnnamed(int folder) {
    return ::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
}

// With the temporaries' lock held, so that an interrupt never finds a name made here.
int LinkUnnamed(int route, int fd, int folder, const char* name) {
    if (route == kEmptyPath) {
        return ::linkat(fd, "", folder, name, AT_EMPTY_PATH);
    }
    char path[40];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    return ::linkat(AT_FDCWD, path, folder, name, AT_SYMLINK_FOLLOW);
}

// Tries both links on a throwaway unnamed file of `folder`; kUnknown when the folder's
// file system makes no unnamed files, which leaves the question to the next folder.
int ProbeRoute(int folder) {
    int fd = OpenUnnamed(folder);
    if (fd < 0) {
        return kUnknown;
    }
    int route = kNamed;
    const std::string name = detail::TemporaryName();
    std::lock_guard<std::mutex> hold(detail::TemporariesLock());
    for (int candidate : {kEmptyPath, kProcLink}) {
        if (LinkUnnamed(candidate, fd, folder, name.c_str()) == 0) {
            ::unlinkat(folder, name.c_str(), 0);
            route = candidate;
            break;
        }
    }
    ::close(fd);
    return route;
}

// The folder part of `relative` below `root`, or -1: never through a link, "..", or a
// mount, never outside `root`.
int OpenFolderBeneath(int root, const std::string& relative) {
    const std::size_t slash = relative.rfind('/');
    if (slash == std::string::npos) {
        return -1;
    }
    static std::atomic<bool> missing{false}; // kernels before 5.6
    if (missing.load(std::memory_order_relaxed)) {
        return -1;
    }
    const std::string parent = relative.substr(0, slash);
    open_how how{};
    how.flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_NO_XDEV;
    const long fd = ::syscall(SYS_openat2, root, parent.c_str(), &how, sizeof how);
    if (fd < 0 && errno == ENOSYS) {
        missing.store(true, std::memory_order_relaxed);
    }
    return static_cast<int>(fd);
}

int RouteFor(int folder) {
    if (const int forced = ForcedRoute(); forced != kUnknown) {
        return forced;
    }
    int route = learnedRoute.load(std::memory_order_relaxed);
    if (route == kUnknown) {
        route = ProbeRoute(folder);
        if (route != kUnknown) {
            learnedRoute.store(route, std::memory_order_relaxed);
        }
    }
    return route;
}
#endif

} // namespace

void OutputFile::Discard() {
    // Only a named temporary file needs the lock; an unnamed one goes with its descriptor,
    // and files started on another thread while a commit holds the lock do not wait for it.
    if (!native_.temp.empty() || native_.temporary != 0) {
        std::lock_guard<std::mutex> hold(detail::TemporariesLock());
        if (native_.fd >= 0) {
            ::close(std::exchange(native_.fd, -1));
        }
        if (!native_.temp.empty() && native_.dirFd >= 0) {
            ::unlinkat(native_.dirFd, native_.temp.c_str(), 0);
        }
        if (native_.temporary != 0) {
            detail::DropTemporary(std::exchange(native_.temporary, 0));
        }
        native_.temp.clear();
    } else if (native_.fd >= 0) {
        ::close(std::exchange(native_.fd, -1));
    }
    if (native_.dirFd >= 0 && native_.ownsDir) {
        ::close(native_.dirFd);
    }
    native_.dirFd = -1;
}

void OutputFile::Begin() {
#ifdef __linux__
    native_.route = RouteFor(native_.dirFd);
    if (native_.route == kEmptyPath || native_.route == kProcLink) {
        if (folder_) {
            std::lock_guard<std::mutex> hold(folder_->sparesLock);
            auto& spares = folder_->spares;
            for (auto it = spares.begin(); it != spares.end(); ++it) {
                if (it->first == native_.dirFd) {
                    native_.fd = it->second;
                    spares.erase(it);
                    return;
                }
            }
        }
        // A file system without unnamed files (EOPNOTSUPP, EISDIR on old kernels) takes a
        // named temporary file. What has the name is looked at only when the link finds
        // it: one search of the folder a file, as a plain create makes.
        native_.fd = OpenUnnamed(native_.dirFd);
        if (native_.fd >= 0) {
            return;
        }
    }
#endif
    native_.route = kNamed;
    // Only a file or a link of the name is replaced; a folder, FIFO or device stays.
    struct stat st {};
    if (::fstatat(native_.dirFd, native_.target.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
        Fail(S_ISDIR(st.st_mode) ? "a folder has that name" : "that name is not a regular file");
        return;
    }
    int error = EEXIST;
    for (int attempt = 0; attempt < 8 && error == EEXIST; ++attempt) {
        std::string temp = detail::TemporaryName();
        std::lock_guard<std::mutex> hold(detail::TemporariesLock());
        int fd = ::openat(native_.dirFd, temp.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            native_.fd = fd;
            native_.temp = std::move(temp);
            native_.temporary = detail::AddTemporary({native_.dirFd, native_.temp});
            return;
        }
        error = errno;
    }
    Fail(SystemErrorText(error));
}

OutputFile OutputFile::Create(const std::filesystem::path& target) {
    OutputFile file;
    const std::filesystem::path name = target.filename();
    if (!detail::IsPlainComponent(name)) {
        file.error_ = "not a file name";
        return file;
    }
    std::filesystem::path parent = target.parent_path();
    file.native_.dirFd = ::open(parent.empty() ? "." : parent.c_str(), kFolderFlags);
    if (file.native_.dirFd < 0) {
        file.error_ = SystemErrorText(errno);
        return file;
    }
    file.native_.target = name.native();
    file.Begin();
    return file;
}

bool OutputFile::IsOpen() const {
    return native_.fd >= 0;
}

std::filesystem::path OutputFile::TemporaryPath() const {
#ifdef __linux__
    // Through the open folder, which the file's name is relative to.
    if (native_.fd >= 0) {
        std::string path = "/proc/self/fd/";
        path += native_.temp.empty() ? std::to_string(native_.fd)
                                     : std::to_string(native_.dirFd) + "/" + native_.temp;
        return path;
    }
#endif
    return {};
}

bool OutputFile::Write(const void* data, std::size_t size) {
    if (native_.fd < 0) {
        return false;
    }
    const auto* in = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(native_.fd, in + done, size - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            Fail(n < 0 ? SystemErrorText(errno) : "nothing could be written");
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

OutputFile::CopyResult OutputFile::CopyFrom(const ReadOnlyFile& source, std::int64_t offset,
                                            std::size_t size) {
    if (native_.fd < 0) {
        return CopyResult::WriteFailed;
    }
    if (offset < 0 || !source.IsOpen()) {
        Fail("the source cannot be read");
        return CopyResult::ReadShort;
    }
    // A small file in one read and one write: the kernel's copy goes through a pipe of its
    // own, which costs more than the copy itself.
    if (size <= kSmallCopy) {
        char buffer[kSmallCopy];
        if (size > 0 && source.ReadAt(offset, buffer, size) != size) {
            Fail("the source ended early or could not be read");
            return CopyResult::ReadShort;
        }
        return Write(buffer, size) ? CopyResult::Ok : CopyResult::WriteFailed;
    }
#ifdef __linux__
    // In the kernel first; any failure hands the rest to reads and writes, which then tell
    // a failed read from a failed write.
    loff_t at = offset;
    while (size > 0) {
        ssize_t n = ::copy_file_range(source.NativeHandle(), &at, native_.fd, nullptr, size, 0);
        if (n > 0) {
            size -= static_cast<std::size_t>(n);
            continue;
        }
        if (n == 0) {
            Fail("the source ended early");
            return CopyResult::ReadShort;
        }
        if (errno != EINTR) {
            break;
        }
    }
    offset = at;
#endif
    return CopyThroughBuffer(source, offset, size);
}

bool OutputFile::Commit() {
    if (native_.fd < 0) {
        return false;
    }
    // A subfolder moved away since the file was started (swapped for a link, say) gets no
    // file: the file goes with it unnamed, or with its temporary name.
    if (folder_ && folder_->folders && native_.dirFd != folder_->fd && folder_->folders->Moved()) {
        throughLink_ = true;
        Fail(detail::kLinkOnTheWay);
        return false;
    }
#ifdef __linux__
    if (native_.route != kNamed) {
        return CommitUnnamed();
    }
#endif
    // A full disk may only show when the file is closed.
    if (::close(std::exchange(native_.fd, -1)) != 0) {
        Fail(SystemErrorText(errno));
        return false;
    }
    int error = 0;
    {
        std::lock_guard<std::mutex> hold(detail::TemporariesLock());
        if (::renameat(native_.dirFd, native_.temp.c_str(), native_.dirFd,
                       native_.target.c_str()) == 0) {
            native_.temp.clear();
            detail::DropTemporary(std::exchange(native_.temporary, 0));
        } else {
            error = errno;
        }
    }
    if (error != 0) {
        Fail(SystemErrorText(error));
        return false;
    }
    Discard();
    return true;
}

#ifdef __linux__
bool OutputFile::CommitUnnamed() {
    int error = 0;
    {
        std::lock_guard<std::mutex> hold(detail::TemporariesLock());
        const char* target = native_.target.c_str();
        if (LinkUnnamed(native_.route, native_.fd, native_.dirFd, target) == 0) {
            // A full disk may only show when the file is closed; the name is ours to take
            // back, as nothing stood there.
            if (::close(std::exchange(native_.fd, -1)) != 0) {
                error = errno;
                ::unlinkat(native_.dirFd, target, 0);
            }
        } else if (errno != EEXIST) {
            error = errno;
        } else {
            // Something has the name: only a file or a link is replaced, by a rename of a
            // second name of the same file, so the data is never copied twice.
            struct stat st {};
            if (::fstatat(native_.dirFd, target, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
                error = S_ISDIR(st.st_mode) ? EISDIR : EEXIST;
            } else {
                const std::string temp = detail::TemporaryName();
                if (LinkUnnamed(native_.route, native_.fd, native_.dirFd, temp.c_str()) != 0) {
                    error = errno;
                } else {
                    if (::close(std::exchange(native_.fd, -1)) != 0 ||
                        ::renameat(native_.dirFd, temp.c_str(), native_.dirFd, target) != 0) {
                        error = errno;
                    }
                    if (error != 0) {
                        ::unlinkat(native_.dirFd, temp.c_str(), 0);
                    }
                }
            }
        }
    }
    if (error != 0) {
        Fail(error == EISDIR   ? "a folder has that name"
             : error == EEXIST ? "that name is not a regular file"
                               : SystemErrorText(error));
        return false;
    }
    Discard();
    return true;
}
#endif

OutputFolder::OutputFolder(std::filesystem::path folder)
    : folder_(std::move(folder)), state_(std::make_shared<detail::OutputFolderState>()) {
    state_->fd = ::open(folder_.c_str(), kFolderFlags);
    if (state_->fd < 0) {
        state_->error = SystemErrorText(errno);
        return;
    }
    ignoresCase_ = FolderIgnoresCase(state_->fd);
    state_->folders = std::make_unique<detail::WatchedFolders>(state_->fd);
}

bool OutputFolder::StartsFilesAlongside() const {
#ifdef __linux__
    // Only files without a name: a named temporary started ahead would be one more left
    // behind by a run that is killed.
    if (!state_ || !state_->folders || !state_->folders->Works()) {
        return false;
    }
    const int route = RouteFor(state_->fd);
    if (route != kEmptyPath && route != kProcLink) {
        return false;
    }
    const int probe = OpenUnnamed(state_->fd); // this folder's own file system
    if (probe < 0) {
        return false;
    }
    ::close(probe);
    return true;
#else
    return false;
#endif
}

bool OutputFolder::StartSpare(const std::filesystem::path& relative) {
#ifdef __linux__
    constexpr std::size_t kMostSpares = 8;
    if (!state_ || !state_->folders || !state_->folders->Works() ||
        !detail::IsInsideName(relative)) {
        return false;
    }
    const int route = RouteFor(state_->fd);
    if (route != kEmptyPath && route != kProcLink) {
        return false;
    }
    const int dir =
        relative.has_parent_path() ? state_->folders->Held(relative.parent_path()) : state_->fd;
    if (dir < 0) {
        return false;
    }
    {
        // Those of a folder that the run has left make room.
        std::lock_guard<std::mutex> hold(state_->sparesLock);
        auto& spares = state_->spares;
        if (spares.size() >= kMostSpares) {
            const auto other = std::find_if(spares.begin(), spares.end(), [dir](const auto& spare) {
                return spare.first != dir;
            });
            if (other == spares.end()) {
                return false;
            }
            ::close(other->second);
            spares.erase(other);
        }
    }
    const int fd = OpenUnnamed(dir);
    if (fd < 0) {
        return false;
    }
    std::lock_guard<std::mutex> hold(state_->sparesLock);
    state_->spares.emplace_back(dir, fd);
    return true;
#else
    (void)relative;
    return false;
#endif
}

OutputFile OutputFolder::Create(const std::filesystem::path& relative, bool keepExisting) {
    OutputFile file;
    if (!state_ || state_->fd < 0) {
        file.error_ = state_ ? state_->error : "no folder";
        return file;
    }
    if (!detail::IsInsideName(relative)) {
        file.error_ = "not a name inside the folder";
        return file;
    }
    // The run's folder is used as it is, held open by the file's share of it, and so are
    // the subfolders that the run holds; only folders opened on the way are the file's own.
    int dir = state_->fd;
    bool ownsDir = false;
    const auto last = std::prev(relative.end());
    const auto release = [this](int fd) {
        if (fd != state_->fd) {
            ::close(fd);
        }
    };
    auto it = relative.begin();
    detail::WatchedFolders* watched =
        state_->folders && state_->folders->Works() ? state_->folders.get() : nullptr;
    const std::string parent = it != last ? relative.parent_path().native() : std::string();
    if (watched != nullptr && it != last) {
        if (const int held = watched->Held(parent); held >= 0) {
            dir = held;
            it = last;
        }
    }
    const bool entered = it == last;
#ifdef __linux__
    // Folders that exist and hold no link are entered in one call; anything else takes the
    // walk part by part, which makes what is missing and names what is in the way.
    if (it != last) {
        if (const int opened = OpenFolderBeneath(state_->fd, relative.native()); opened >= 0) {
            dir = opened;
            it = last;
        }
    }
#endif
    for (; dir >= 0 && it != last; ++it) {
        const char* part = it->c_str();
        int next = ::openat(dir, part, kFolderFlags | O_NOFOLLOW);
        if (next < 0 && errno == ENOENT && (::mkdirat(dir, part, 0777) == 0 || errno == EEXIST)) {
            next = ::openat(dir, part, kFolderFlags | O_NOFOLLOW);
        }
        if (next < 0) {
            const int error = errno;
            struct stat st {};
            const bool exists = ::fstatat(dir, part, &st, AT_SYMLINK_NOFOLLOW) == 0;
            file.throughLink_ = exists && S_ISLNK(st.st_mode);
            file.error_ = file.throughLink_                ? detail::kLinkOnTheWay
                          : exists && !S_ISDIR(st.st_mode) ? "a part of the path is not a folder"
                                                           : SystemErrorText(error);
            release(dir);
            return file;
        }
        release(dir);
        dir = next;
    }
    if (dir < 0) {
        file.error_ = SystemErrorText(errno);
        return file;
    }
    if (!entered && dir != state_->fd) {
        ownsDir = true;
        bool held = false;
        if (watched != nullptr && !watched->Enter(parent, dir, held)) {
            ::close(dir);
            file.throughLink_ = true;
            file.error_ = detail::kLinkOnTheWay;
            return file;
        }
        ownsDir = !held;
    }
    file.folder_ = state_;
    file.native_.dirFd = dir;
    file.native_.ownsDir = ownsDir;
    file.native_.target = last->native();
    struct stat st {};
    if (keepExisting &&
        ::fstatat(dir, file.native_.target.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        !S_ISDIR(st.st_mode)) {
        file.existed_ = true;
        file.error_ = "the file exists";
        return file;
    }
    file.Begin();
    return file;
}

} // namespace tesserine
