/*
 * Builds a FileIdentity from what stat or fstat reports, so a path and an open file are described
 * in the same terms and can be compared.
 */
#include "platform/FileIdentity.h"

#include <sys/stat.h>

namespace tesserine {

namespace {

FileIdentity FromStat(const struct stat& info) {
    FileIdentity identity;
    identity.size = static_cast<std::uint64_t>(info.st_size);
    // Nanoseconds in one number: 2 s and 5 ns give 2000000005, so two writes within a second can
    // still differ.
    identity.lastWrite = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 +
                         static_cast<std::int64_t>(info.st_mtim.tv_nsec);
    identity.volume = static_cast<std::uint64_t>(info.st_dev);
    identity.file = static_cast<std::uint64_t>(info.st_ino);
    return identity;
}

} // namespace

std::optional<FileIdentity> IdentityOf(const std::filesystem::path& path) {
    struct stat info {};
    // stat follows links, so a link yields the identity of its target.
    if (stat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return FromStat(info);
}

std::optional<FileIdentity> IdentityOf(const ReadOnlyFile& file) {
    struct stat info {};
    if (!file.IsOpen() || fstat(file.NativeHandle(), &info) != 0) {
        return std::nullopt;
    }
    return FromStat(info);
}

} // namespace tesserine
