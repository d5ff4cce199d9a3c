/*
 * Read-only files and mapped views on POSIX calls. A ReadOnlyFile owns one descriptor, with -1 for
 * closed, and a MappedView owns one mapping; moving either leaves the source empty, so each is
 * released once. Reads pass their own offset to pread and leave the descriptor's file position
 * alone. Failures come back as a closed file, a short count, -1 or an invalid view, not as
 * exceptions.
 */
#include "platform/File.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace tesserine {

ReadOnlyFile::~ReadOnlyFile() {
    Close();
}

ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

ReadOnlyFile& ReadOnlyFile::operator=(ReadOnlyFile&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

ReadOnlyFile ReadOnlyFile::Open(const std::filesystem::path& path) {
    ReadOnlyFile file;
    // O_NONBLOCK so that a FIFO cannot hold the open; only regular files are archives.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return file;
    }
    struct stat st;
    // The check is made on the descriptor, not the path, so it concerns the very file that was
    // opened. O_NONBLOCK has done its work by then and is taken off again.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return file;
    }
    file.fd_ = fd;
    return file;
}

bool ReadOnlyFile::IsOpen() const {
    return fd_ >= 0;
}

// Open() lets only regular files through, so being open is answer enough.
bool ReadOnlyFile::IsRegularFile() const {
    return fd_ >= 0;
}

std::int64_t ReadOnlyFile::Size() const {
    struct stat st;
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) {
        return -1;
    }
    return static_cast<std::int64_t>(st.st_size);
}

std::size_t ReadOnlyFile::ReadAt(std::int64_t offset, void* buffer, std::size_t size) const {
    if (fd_ < 0 || offset < 0) {
        return 0;
    }
    // pread may hand back less than asked for large sizes; go on until the end or an error.
    auto* out = static_cast<char*>(buffer);
    std::size_t got = 0;
    while (got < size) {
        ssize_t n = ::pread(fd_, out + got, size - got, static_cast<off_t>(offset + got));
        // A signal that interrupts the call before any byte arrives is no error; the same read is
        // tried again.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Zero is the end of the file: asking for 10 bytes where 4 are left gets 4, then 0, and
        // returns 4.
        if (n <= 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    return got;
}

std::size_t ReadOnlyFile::ReadUpTo(std::int64_t offset, void* buffer, std::size_t size) const {
    if (fd_ < 0 || offset < 0) {
        return 0;
    }
    ssize_t n = -1;
    do {
        n = ::pread(fd_, buffer, size, static_cast<off_t>(offset));
    } while (n < 0 && errno == EINTR);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

void ReadOnlyFile::Close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

MappedView::~MappedView() {
    Reset();
}

MappedView::MappedView(MappedView&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      valid_(std::exchange(other.valid_, false)) {}

MappedView& MappedView::operator=(MappedView&& other) noexcept {
    if (this != &other) {
        Reset();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        valid_ = std::exchange(other.valid_, false);
    }
    return *this;
}

// `size` must not exceed the file's length, since mmap accepts more and the access beyond the end
// is what fails. The -1 of a failed Size() gives an invalid view.
MappedView MappedView::Map(const ReadOnlyFile& file, std::int64_t size) {
    MappedView view;
    if (!file.IsOpen() || size < 0) {
        return view;
    }
    // mmap refuses a length of zero, so the empty view is made without it: valid, with null data.
    if (size == 0) {
        view.valid_ = true;
        return view;
    }
    void* p = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_SHARED,
                     file.NativeHandle(), 0);
    if (p == MAP_FAILED) {
        return view;
    }
    view.data_ = static_cast<const unsigned char*>(p);
    view.size_ = static_cast<std::size_t>(size);
    view.valid_ = true;
    return view;
}

void MappedView::ReleaseResident(std::size_t offset, std::size_t size) const {
    if (data_ == nullptr || offset >= size_) {
        return;
    }
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // madvise wants an address on a page boundary. With pages of 4096 bytes, offset 5000 becomes
    // 4096; the bytes before the offset go too and are read in again when touched.
    const std::size_t from = offset / page * page;
    const std::size_t to = std::min(size_, offset + size);
    ::madvise(const_cast<unsigned char*>(data_) + from, to - from, MADV_DONTNEED);
}

void MappedView::Reset() {
    // Null data means nothing was mapped, as with a valid view of an empty file.
    if (data_ != nullptr) {
        ::munmap(const_cast<unsigned char*>(data_), size_);
    }
    data_ = nullptr;
    size_ = 0;
    valid_ = false;
}

std::string SystemErrorText(int error) {
    return std::generic_category().message(error);
}

} // namespace tesserine
