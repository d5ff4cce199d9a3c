// What the window's preview asks of one entry: a range of its bytes, for views that show a
// few lines of a long entry, and one palette of a texture written to a file the user named.
#include "archive/Archive.h"
#include "archive/EntryData.h"

#include <algorithm>

namespace tesserine::archive {

Status ReadEntryRange(const Path& archivePath, const LGPEntry& row, std::uint64_t offset,
                      std::size_t size, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    ArchiveReader archive(archivePath);
    if (!archive.IsOpen()) {
        return Status::OpenFailed;
    }
    const Status status = detail::CheckEntry(archive.Length(), row);
    if (status != Status::Ok) {
        return status;
    }
    const auto length = static_cast<std::uint64_t>(std::max(row.Size, 0));
    if (offset >= length) {
        return Status::Ok;
    }
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(size, length - offset));
    bytes.resize(n);
    const std::int64_t at =
        std::int64_t(row.StartPosition) + 24 + static_cast<std::int64_t>(offset);
    if (archive.ReadAt(at, bytes.data(), n) != n) {
        bytes.clear();
        return Status::ReadFailed;
    }
    return Status::Ok;
}

Status SavePicture(const Path& archivePath, const LGPEntry& row, std::uint32_t palette,
                   const Path& target, std::string& reason) {
    reason.clear();
    if (!target.has_filename() || !target.has_parent_path()) {
        return Status::UnsafeName;
    }
    detail::EncodedPng encoded;
    {
        ArchiveReader archive(archivePath);
        if (!archive.IsOpen()) {
            return Status::OpenFailed;
        }
        encoded = detail::EncodePngRow(archive, row, palette);
    }
    if (encoded.status != Status::Ok) {
        reason = std::move(encoded.reason);
        return encoded.status;
    }
    // Extraction's write: a temporary file that takes the name only once it is whole.
    OutputFolder folder(target.parent_path());
    OutputFile file = folder.Create(target.filename());
    if (!file.IsOpen()) {
        reason = file.ErrorText();
        return detail::FailedStart(file);
    }
    if (!file.Write(encoded.png.data(), encoded.png.size()) || !file.Commit()) {
        reason = file.ErrorText();
        return Status::WriteFailed;
    }
    return Status::Ok;
}

} // namespace tesserine::archive
