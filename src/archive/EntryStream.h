// One entry's bytes read at the consumer's pace, piece by piece at any offset: for a reader
// that pulls the data itself (the shell reading a dragged entry). The entry passes the checks
// extraction makes before its first byte is read.
#pragma once

#include "archive/Archive.h"
#include "platform/FileIdentity.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace tesserine::archive {

class EntryStream {
public:
    // `listed`: the archive's identity when its rows were listed; a file that is another one
    // by the first read gives ArchiveChanged. Nothing is opened before the first read.
    EntryStream(Path archive, LGPEntry row, std::optional<FileIdentity> listed = {});
    ~EntryStream();
    EntryStream(EntryStream&&) noexcept;
    EntryStream& operator=(EntryStream&&) noexcept;

    const LGPEntry& Row() const { return row_; }
    // The entry's length; 0 for a row without a valid one.
    std::int64_t Size() const { return row_.Size > 0 ? row_.Size : 0; }
    // Up to `size` bytes from `offset` inside the entry into `buffer`; `got` says how many
    // (0 at or past the end). Any failure stays: later reads give it again.
    Status ReadAt(std::int64_t offset, void* buffer, std::size_t size, std::size_t& got);
    // The archive closed until the next read.
    void Close();

private:
    Status Open();
    Path archive_;
    LGPEntry row_;
    std::optional<FileIdentity> listed_;
    std::unique_ptr<ArchiveReader> reader_;
    Status status_ = Status::Ok;
};

} // namespace tesserine::archive
