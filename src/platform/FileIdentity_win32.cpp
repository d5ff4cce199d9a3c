/*
 * Takes a file's identity from an open handle, either the caller's own or one opened briefly for a
 * path. Both ways end in the same query, so their results can be compared.
 */
#include "platform/FileIdentity.h"

#include <windows.h>

namespace tesserine {

namespace {

std::optional<FileIdentity> IdentityOfHandle(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info)) {
        return std::nullopt;
    }
    FileIdentity identity;
    // The system hands out 64-bit values as two halves: high 1 and low 5 give 4294967301. Widening
    // before the shift keeps the high half from being lost.
    identity.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    identity.lastWrite = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
        info.ftLastWriteTime.dwLowDateTime);
    identity.volume = info.dwVolumeSerialNumber;
    identity.file = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return identity;
}

} // namespace

// The backup flag lets a folder open too, so a folder also gets an identity.
std::optional<FileIdentity> IdentityOf(const std::filesystem::path& path) {
    // Opened for its attributes only: a file another program holds open still answers.
    HANDLE handle = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    // The handle is ours, so it is closed whether or not the query succeeded.
    const auto identity = IdentityOfHandle(handle);
    CloseHandle(handle);
    return identity;
}

std::optional<FileIdentity> IdentityOf(const ReadOnlyFile& file) {
    if (!file.IsOpen()) {
        return std::nullopt;
    }
    return IdentityOfHandle(static_cast<HANDLE>(file.NativeHandle()));
}

} // namespace tesserine
