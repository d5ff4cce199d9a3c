// Output files on POSIX systems: a temporary file opened exclusively beside the target,
// renamed over it once written and closed. Every name is taken relative to a folder
// descriptor, so a folder swapped for a link during the run cannot redirect a write.
#include "platform/OutputFileNames.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

#ifdef __linux__
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/vfs.h>
#endif

namespace tesserine {

namespace detail {
struct OutputFolderState {
    int fd = -1;
    std::string error; // why fd could not be opened
    ~OutputFolderState() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};
void RemoveTemporary(const Temporary& temporary) {
    ::unlinkat(temporary.folder, temporary.name.c_str(), 0);
}
} // namespace detail

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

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

} // namespace

void OutputFile::Discard() {
    std::lock_guard<std::mutex> hold(detail::TemporariesLock());
    if (native_.fd >= 0) {
        ::close(native_.fd);
        native_.fd = -1;
    }
    if (!native_.temp.empty() && native_.dirFd >= 0) {
        ::unlinkat(native_.dirFd, native_.temp.c_str(), 0);
    }
    if (native_.temporary != 0) {
        detail::DropTemporary(std::exchange(native_.temporary, 0));
    }
    native_.temp.clear();
    if (native_.dirFd >= 0) {
        ::close(native_.dirFd);
        native_.dirFd = -1;
    }
}

void OutputFile::Begin() {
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
        path += std::to_string(native_.dirFd) + "/" + native_.temp;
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

OutputFolder::OutputFolder(std::filesystem::path folder)
    : folder_(std::move(folder)), state_(std::make_shared<detail::OutputFolderState>()) {
    state_->fd = ::open(folder_.c_str(), kFolderFlags);
    if (state_->fd < 0) {
        state_->error = SystemErrorText(errno);
        return;
    }
    ignoresCase_ = FolderIgnoresCase(state_->fd);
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
    int dir = ::fcntl(state_->fd, F_DUPFD_CLOEXEC, 0);
    const auto last = std::prev(relative.end());
    for (auto it = relative.begin(); dir >= 0 && it != last; ++it) {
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
            ::close(dir);
            return file;
        }
        ::close(dir);
        dir = next;
    }
    if (dir < 0) {
        file.error_ = SystemErrorText(errno);
        return file;
    }
    file.folder_ = state_;
    file.native_.dirFd = dir;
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
