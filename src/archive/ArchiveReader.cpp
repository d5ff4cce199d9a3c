#include "archive/ArchiveReader.h"

namespace tesserine::archive {

ArchiveReader::ArchiveReader(const std::filesystem::path& path) : file_(ReadOnlyFile::Open(path)) {
    if (file_.IsOpen()) {
        length_ = file_.Size();
        if (length_ < 0) {
            file_.Close();
        }
    }
}

std::size_t ArchiveReader::ReadAt(std::int64_t offset, void* buffer, std::size_t size) const {
    if (offset < 0 || offset >= length_) {
        return 0;
    }
    auto room = static_cast<std::uint64_t>(length_ - offset);
    if (size > room) {
        size = static_cast<std::size_t>(room);
    }
    return file_.ReadAt(offset, buffer, size);
}

} // namespace tesserine::archive
