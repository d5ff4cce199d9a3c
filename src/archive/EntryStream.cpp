#include "archive/EntryStream.h"

#include "archive/EntryData.h"
#include "archive/Layout.h"

#include <algorithm>

namespace tesserine::archive {

EntryStream::EntryStream(Path archive, LGPEntry row, std::optional<FileIdentity> listed)
    : archive_(std::move(archive)), row_(std::move(row)), listed_(std::move(listed)) {}

EntryStream::~EntryStream() = default;
EntryStream::EntryStream(EntryStream&&) noexcept = default;
EntryStream& EntryStream::operator=(EntryStream&&) noexcept = default;

Status EntryStream::Open() {
    if (listed_ && IdentityOf(archive_) != listed_) {
        return Status::ArchiveChanged;
    }
    auto reader = std::make_unique<ArchiveReader>(archive_);
    if (!reader->IsOpen()) {
        return Status::OpenFailed;
    }
    const Status status = detail::CheckEntry(reader->Length(), row_);
    if (status != Status::Ok) {
        return status;
    }
    reader_ = std::move(reader);
    return Status::Ok;
}

Status EntryStream::ReadAt(std::int64_t offset, void* buffer, std::size_t size, std::size_t& got) {
    got = 0;
    if (status_ == Status::Ok && !reader_) {
        status_ = Open();
    }
    if (status_ != Status::Ok) {
        return status_;
    }
    if (offset < 0 || offset >= Size() || size == 0) {
        return Status::Ok;
    }
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(Size() - offset, size));
    const std::int64_t at = std::int64_t(row_.StartPosition) + layout::kBlockHeaderSize + offset;
    // The block was checked to lie inside the archive: a short read is a file cut short
    // since, or one that failed.
    if (reader_->ReadAt(at, buffer, n) != n) {
        status_ = reader_->Changed() ? Status::ArchiveChanged : Status::ReadFailed;
        return status_;
    }
    got = n;
    return Status::Ok;
}

void EntryStream::Close() {
    reader_.reset();
}

} // namespace tesserine::archive
