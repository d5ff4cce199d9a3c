// POSIX: the subfolders of one run's folder. On Linux each is watched for a move or a
// removal from the time the run first enters it, and checked then to lie where its path
// says, so that a file started in a folder that is moved away afterwards (swapped for a
// link, say) is never given a name there; the first ones are held open for the run, which
// saves opening them again for every file. Without inotify or /proc nothing is watched.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <unordered_map>

namespace tesserine::detail {

class WatchedFolders {
public:
    explicit WatchedFolders(int root); // `root` stays the caller's
    ~WatchedFolders();
    WatchedFolders(const WatchedFolders&) = delete;
    WatchedFolders& operator=(const WatchedFolders&) = delete;

    bool Works() const { return watch_ >= 0; }
    // The descriptor held for `folder` ("a/b"), or -1.
    int Held(const std::string& folder);
    // `dir`, opened as `folder` beneath the root, watched from now on with every folder
    // above it; true when each lies where its path says and none has moved. When it returns
    // true with `held`, `dir` is held here and the caller must not close it.
    bool Enter(const std::string& folder, int dir, bool& held);
    // True once any folder entered has moved or gone, or the watch lost track.
    bool Moved();

private:
    struct Folder {
        int fd = -1; // held open, or -1 beyond kMostHeld
        dev_t dev = 0;
        ino_t ino = 0;
    };
    static constexpr std::size_t kMostHeld = 256;
    bool Add(const std::string& folder, int dir, bool hold);
    int root_;
    int watch_ = -1;
    std::size_t held_ = 0;
    std::atomic<bool> moved_{false};
    std::mutex lock_; // of folders_
    std::unordered_map<std::string, Folder> folders_;
};

} // namespace tesserine::detail
