/*
 * Read-only files, mapped views and system error texts on the Windows API. A ReadOnlyFile owns one
 * handle, null when closed; a MappedView owns both the view and its mapping object. ReadAt()
 * repeats ReadUpTo(), which makes one system call through NtReadFile if that was found and through
 * ReadFile otherwise. Failures come back as a closed file, a short count, -1 or an invalid view.
 */
#include "platform/File.h"
#include "platform/SystemFunction.h"

#include <algorithm>

#include <windows.h>
#include <winternl.h>

#include <utility>

namespace tesserine {
namespace {

// ReadFile with an offset hands Wine's server the read's completion, one more call to it
// a read; the system's own read at an offset does not, and reads the same bytes.
using PositionedRead = NTSTATUS(NTAPI*)(HANDLE file, HANDLE event, void* apc, void* context,
                                        IO_STATUS_BLOCK* status, void* buffer, ULONG length,
                                        LARGE_INTEGER* offset, ULONG* key);

PositionedRead NativeRead() {
    // Looked up at the first call and kept for the rest of the process; a null result sends
    // ReadUpTo() to ReadFile.
    static const auto read = SystemFunction<PositionedRead>(L"ntdll.dll", "NtReadFile");
    return read;
}

} // namespace

ReadOnlyFile::~ReadOnlyFile() {
    Close();
}

ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)) {}

ReadOnlyFile& ReadOnlyFile::operator=(ReadOnlyFile&& other) noexcept {
    if (this != &other) {
        Close();
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

ReadOnlyFile ReadOnlyFile::Open(const std::filesystem::path& path) {
    ReadOnlyFile file;
    // Without FILE_FLAG_BACKUP_SEMANTICS a folder does not open, as wanted. Deletion is
    // shared: an output file holds DELETE access for its rename and may be read back first.
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // CreateFileW reports failure as INVALID_HANDLE_VALUE, not null. It must not reach handle_,
    // where anything but null counts as open.
    if (h != INVALID_HANDLE_VALUE) {
        file.handle_ = h;
    }
    return file;
}

bool ReadOnlyFile::IsOpen() const {
    return handle_ != nullptr;
}

bool ReadOnlyFile::IsRegularFile() const {
    // CreateFileW also opens devices and pipes by name, so unlike on POSIX an open handle has to
    // be asked what it is.
    return handle_ != nullptr && ::GetFileType(handle_) == FILE_TYPE_DISK;
}

std::int64_t ReadOnlyFile::Size() const {
    LARGE_INTEGER size;
    if (handle_ == nullptr || !::GetFileSizeEx(handle_, &size)) {
        return -1;
    }
    return size.QuadPart;
}

std::size_t ReadOnlyFile::ReadAt(std::int64_t offset, void* buffer, std::size_t size) const {
    if (handle_ == nullptr || offset < 0) {
        return 0;
    }
    auto* out = static_cast<char*>(buffer);
    std::size_t got = 0;
    // One ReadFile for anything below 4 GiB; larger requests go on in pieces.
    while (got < size) {
        const std::size_t n =
            ReadUpTo(offset + static_cast<std::int64_t>(got), out + got, size - got);
        // Zero stands for the end of the file and for an error alike; without this stop the loop
        // would never finish.
        if (n == 0) {
            break;
        }
        got += n;
    }
    return got;
}

std::size_t ReadOnlyFile::ReadUpTo(std::int64_t offset, void* buffer, std::size_t size) const {
    if (handle_ == nullptr || offset < 0) {
        return 0;
    }
    const auto at = static_cast<std::uint64_t>(offset);
    // A DWORD cannot hold lengths of 4 GiB and more. A request for 5 GiB asks for 4294967280 bytes
    // here, and ReadAt() comes back for the other 1073741840.
    const DWORD ask = size > 0xFFFFFFF0u ? 0xFFFFFFF0u : static_cast<DWORD>(size);
    DWORD n = 0;
    if (const PositionedRead read = NativeRead()) {
        IO_STATUS_BLOCK status{};
        LARGE_INTEGER from;
        // The offset travels with the call, so where an earlier read ended does not matter.
        from.QuadPart = static_cast<LONGLONG>(at);
        // A handle opened for synchronous reads: the call returns once the bytes are in.
        if (read(handle_, nullptr, nullptr, nullptr, &status, buffer, ask, &from, nullptr) < 0) {
            return 0;
        }
        n = static_cast<DWORD>(status.Information);
    } else {
        // The same offset split in two for ReadFile: 4294967301 becomes high 1 and low 5.
        OVERLAPPED where{};
        where.Offset = static_cast<DWORD>(at);
        where.OffsetHigh = static_cast<DWORD>(at >> 32);
        if (!::ReadFile(handle_, buffer, ask, &n, &where)) {
            return 0;
        }
    }
    return n;
}

void ReadOnlyFile::Close() {
    if (handle_ != nullptr) {
        ::CloseHandle(handle_);
        handle_ = nullptr;
    }
}

MappedView::~MappedView() {
    Reset();
}

MappedView::MappedView(MappedView&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      valid_(std::exchange(other.valid_, false)), mapping_(std::exchange(other.mapping_, nullptr)) {
}

MappedView& MappedView::operator=(MappedView&& other) noexcept {
    if (this != &other) {
        Reset();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        valid_ = std::exchange(other.valid_, false);
        mapping_ = std::exchange(other.mapping_, nullptr);
    }
    return *this;
}

// The view starts at the beginning of the file and covers `size` bytes. A negative size, such as
// the -1 of a failed Size(), gives an invalid view.
MappedView MappedView::Map(const ReadOnlyFile& file, std::int64_t size) {
    MappedView view;
    if (!file.IsOpen() || size < 0) {
        return view;
    }
    if (size == 0) {
        // A mapping of an empty file is refused by the system; nothing to map anyway.
        view.valid_ = true;
        return view;
    }
    // Zero for both halves of the maximum size makes the mapping as long as the file is now.
    HANDLE mapping =
        ::CreateFileMappingW(file.NativeHandle(), nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (mapping == nullptr) {
        return view;
    }
    void* p = ::MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, static_cast<SIZE_T>(size));
    if (p == nullptr) {
        ::CloseHandle(mapping);
        return view;
    }
    // Fields are set only once both steps have worked, so a failed Map() returns a view that
    // Reset() has nothing to release for.
    view.mapping_ = mapping;
    view.data_ = static_cast<const unsigned char*>(p);
    view.size_ = static_cast<std::size_t>(size);
    view.valid_ = true;
    return view;
}

void MappedView::ReleaseResident(std::size_t offset, std::size_t size) const {
    // Past this test size_ - offset is above zero, and taking the smaller length below keeps the
    // range inside the view without adding offset and size, which could overflow.
    if (data_ == nullptr || offset >= size_) {
        return;
    }
    // Unlocking pages that are not locked takes them out of the working set.
    ::VirtualUnlock(const_cast<unsigned char*>(data_) + offset, std::min(size, size_ - offset));
}

void MappedView::Reset() {
    if (data_ != nullptr) {
        ::UnmapViewOfFile(data_);
    }
    // Tested apart from data_ because the mapping object is a second resource with its own handle.
    if (mapping_ != nullptr) {
        ::CloseHandle(mapping_);
    }
    data_ = nullptr;
    mapping_ = nullptr;
    size_ = 0;
    valid_ = false;
}

std::wstring SystemErrorWide(unsigned long error) {
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and writes its address into `text`, hence
    // the cast. IGNORE_INSERTS leaves marks such as %1 as they are, since no arguments are passed
    // for them.
    const DWORD n = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    // The text is copied before the system's buffer is freed. An error without a message gives its
    // number instead, as in "system error 12345".
    std::wstring wide = n > 0 && text != nullptr ? std::wstring(text, n)
                                                 : L"system error " + std::to_wstring(error);
    ::LocalFree(text);
    // System messages end in a line break; "Access is denied.\r\n" keeps its full stop here and
    // loses only the break.
    while (!wide.empty() && (wide.back() == L'\r' || wide.back() == L'\n' || wide.back() == L' ')) {
        wide.pop_back();
    }
    return wide;
}

std::int64_t PlainFileSize(const std::filesystem::path& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // A link is ruled out as well: the attributes are those of the link itself, so its length
    // would not be that of the file it leads to.
    constexpr DWORD kOther =
        FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & kOther) != 0) {
        return -1;
    }
    return static_cast<std::int64_t>((std::uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
}

std::string SystemErrorText(int error) {
    std::wstring wide = SystemErrorWide(static_cast<unsigned long>(error));
    // Takes off the full stop that SystemErrorWide() leaves, so "Access is denied." can end a
    // longer message.
    while (!wide.empty() && (wide.back() == L'.' || wide.back() == L' ')) {
        wide.pop_back();
    }
    // The path class serves only as a converter from UTF-16 to UTF-8; no file is touched. Its
    // result is made of char8_t, so the bytes are copied into a plain string.
    const std::u8string utf8 = std::filesystem::path(wide).u8string();
    return std::string(utf8.begin(), utf8.end());
}

} // namespace tesserine
