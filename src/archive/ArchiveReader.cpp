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

void ArchiveReader::Map() {
    if (IsOpen() && !view_.IsValid()) {
        view_ = MappedView::Map(file_, length_);
    }
}

const unsigned char* ArchiveReader::Bytes(std::int64_t offset, std::size_t size,
                                          std::vector<unsigned char>& scratch) const {
    if (offset < 0 || offset > length_ || size > static_cast<std::uint64_t>(length_ - offset)) {
        return nullptr;
    }
    if (view_.IsValid() && offset + size <= view_.Size()) {
        return view_.Data() + offset;
    }
    scratch.resize(size);
    return ReadAt(offset, scratch.data(), size) == size ? scratch.data() : nullptr;
}

void ArchiveReader::ReleaseMapped(std::int64_t from, std::int64_t to) const {
    if (view_.IsValid() && from >= 0 && to > from) {
        view_.ReleaseResident(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
    }
}

} // namespace tesserine::archive
