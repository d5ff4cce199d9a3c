#include "platform/WatchedFolders.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#ifdef __linux__
#include <linux/openat2.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#endif

namespace tesserine::detail {
namespace {

#ifdef __linux__
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// `folder` beneath `root` as it is now, never through a link; -1 when it is not there so.
int OpenExisting(int root, const std::string& folder) {
    open_how how{};
    how.flags = kFolderFlags;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_NO_XDEV;
    const long fd = ::syscall(SYS_openat2, root, folder.c_str(), &how, sizeof how);
    if (fd >= 0 || (errno != ENOSYS && errno != EXDEV)) {
        return static_cast<int>(fd);
    }
    int dir = root; // kernels before 5.6, and mounts on the way: part by part
    for (std::size_t from = 0; dir >= 0 && from <= folder.size();) {
        std::size_t slash = folder.find('/', from);
        if (slash == folder.npos) {
            slash = folder.size();
        }
        const int next = ::openat(dir, folder.substr(from, slash - from).c_str(), kFolderFlags);
        if (dir != root) {
            ::close(dir);
        }
        dir = next;
        from = slash + 1;
    }
    return dir == root ? -1 : dir;
}

bool Identity(int fd, dev_t& dev, ino_t& ino) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return false;
    }
    dev = st.st_dev;
    ino = st.st_ino;
    return true;
}
#endif

} // namespace

WatchedFolders::WatchedFolders(int root) : root_(root) {
#ifdef __linux__
    // Watches are added through /proc/self/fd, so that each is of the folder opened.
    if (root >= 0 && ::access("/proc/self/fd", X_OK) == 0) {
        watch_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    }
#endif
}

WatchedFolders::~WatchedFolders() {
    for (const auto& [name, folder] : folders_) {
        if (folder.fd >= 0) {
            ::close(folder.fd);
        }
    }
    if (watch_ >= 0) {
        ::close(watch_);
    }
}

int WatchedFolders::Held(const std::string& folder) {
    std::lock_guard<std::mutex> hold(lock_);
    const auto it = folders_.find(folder);
    return it != folders_.end() ? it->second.fd : -1;
}

bool WatchedFolders::Moved() {
#ifdef __linux__
    if (watch_ < 0) {
        return false;
    }
    if (moved_.load()) {
        return true;
    }
    // Only moves and removals are asked for: any event at all, an overflow included, is one.
    alignas(inotify_event) char events[4096];
    if (::read(watch_, events, sizeof events) < 0 && errno == EAGAIN) {
        return false;
    }
    moved_.store(true);
    return true;
#else
    return false;
#endif
}

bool WatchedFolders::Add(const std::string& folder, int dir, bool hold) {
#ifdef __linux__
    char path[40];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", dir);
    Folder entry;
    if (::inotify_add_watch(watch_, path, IN_MOVE_SELF | IN_DELETE_SELF | IN_ONLYDIR) < 0 ||
        !Identity(dir, entry.dev, entry.ino)) {
        return false;
    }
    entry.fd = hold ? dir : -1;
    held_ += hold ? 1 : 0;
    folders_.emplace(folder, entry);
    return true;
#else
    (void)folder;
    (void)dir;
    (void)hold;
    return false;
#endif
}

bool WatchedFolders::Enter(const std::string& folder, int dir, bool& held) {
    held = false;
#ifdef __linux__
    if (watch_ < 0) {
        return false;
    }
    std::lock_guard<std::mutex> hold(lock_);
    if (const auto known = folders_.find(folder); known != folders_.end()) {
        // Watched before: the same folder, opened again beyond the held ones.
        dev_t dev = 0;
        ino_t ino = 0;
        return Identity(dir, dev, ino) && dev == known->second.dev && ino == known->second.ino &&
               !Moved();
    }
    // Every folder above it first, then it; each is checked only once its watch is on, so
    // that a move after the check is heard.
    std::vector<std::string> added;
    bool ok = true;
    for (std::size_t slash = folder.find('/'); ok && slash != folder.npos;
         slash = folder.find('/', slash + 1)) {
        const std::string above = folder.substr(0, slash);
        if (folders_.contains(above)) {
            continue;
        }
        const int fd = OpenExisting(root_, above);
        const bool keep = held_ < kMostHeld;
        ok = fd >= 0 && Add(above, fd, keep);
        if (fd >= 0 && !(ok && keep)) {
            ::close(fd);
        }
        if (ok) {
            added.push_back(above);
        }
    }
    held = ok && held_ < kMostHeld;
    ok = ok && Add(folder, dir, held);
    held = held && ok;
    if (ok) {
        added.push_back(folder);
    }
    for (const std::string& name : added) {
        if (!ok) {
            break;
        }
        const Folder& entry = folders_.at(name);
        dev_t dev = 0;
        ino_t ino = 0;
        const int now = OpenExisting(root_, name);
        ok = now >= 0 && Identity(now, dev, ino) && dev == entry.dev && ino == entry.ino;
        if (now >= 0) {
            ::close(now);
        }
    }
    if (!ok) {
        // Unchecked: forgotten again, and `dir` stays the caller's.
        for (const std::string& name : added) {
            const auto it = folders_.find(name);
            if (it->second.fd >= 0 && it->second.fd != dir) {
                ::close(it->second.fd);
            }
            held_ -= it->second.fd >= 0 ? 1 : 0;
            folders_.erase(it);
        }
        held = false;
    }
    return ok && !Moved();
#else
    (void)folder;
    (void)dir;
    return false;
#endif
}

} // namespace tesserine::detail
