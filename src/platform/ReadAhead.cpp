#include "platform/ReadAhead.h"

#include <algorithm>

#ifdef __linux__
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/sendfile.h>
#include <sys/vfs.h>
#include <unistd.h>
#endif

namespace tesserine {

#ifdef __linux__
namespace {

// A file in memory is read at memory's speed already.
bool OnDisk(int fd) {
    struct statfs fs {};
    return ::fstatfs(fd, &fs) == 0 && static_cast<unsigned long>(fs.f_type) != TMPFS_MAGIC &&
           static_cast<unsigned long>(fs.f_type) != RAMFS_MAGIC;
}

} // namespace
#endif

ReadAhead::ReadAhead([[maybe_unused]] const ReadOnlyFile& file,
                     [[maybe_unused]] std::int64_t size) {
#ifdef __linux__
    if (!file.IsOpen() || size <= 0 || !OnDisk(file.NativeHandle())) {
        return;
    }
    const int fd = file.NativeHandle();
    worker_ = std::thread([this, fd, size] {
        // Sent to /dev/null, the data goes through the cache as a plain forward read takes
        // it (the system's own read-ahead, in large pieces) without a copy to the process;
        // in pieces, so that a pass that ends early stops the reading soon.
        const int sink = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (sink < 0) {
            return;
        }
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        constexpr std::int64_t kPiece = 1 << 20;
        off_t at = 0;
        while (at < size && !stop_.load(std::memory_order_relaxed)) {
            const auto piece = static_cast<std::size_t>(std::min<std::int64_t>(kPiece, size - at));
            if (::sendfile(sink, fd, &at, piece) <= 0) {
                break;
            }
        }
        ::close(sink);
    });
#endif
}

ReadAhead::~ReadAhead() {
    stop_.store(true, std::memory_order_relaxed);
    if (worker_.joinable()) {
        worker_.join();
    }
}

} // namespace tesserine
