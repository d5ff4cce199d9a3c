#include "archive/TableOfContents.h"

#include <algorithm>

namespace tesserine::archive {

using namespace layout;

TableOfContents ReadTableOfContents(const ArchiveReader& archive) {
    TableOfContents t;
    t.header.resize(static_cast<std::size_t>(kHeaderSize));
    if (archive.ReadAt(0, t.header.data(), t.header.size()) != t.header.size()) {
        t.header.clear();
        return t;
    }
    t.headerRead = true;
    t.count = Int32At(t.header.data() + kCountOffset);
    if (t.count <= 0) {
        return t;
    }
    const std::int64_t length = archive.Length();
    const std::int64_t whole = length < kHeaderSize + kEntryReadSize
                                   ? 0
                                   : (length - kHeaderSize - kEntryReadSize) / kEntrySize + 1;
    const std::int64_t readable = std::min<std::int64_t>(t.count, whole);
    if (readable <= 0) {
        return t;
    }
    // The last entry's group field may lie beyond the end of the file; it is 0 then.
    const std::size_t size = static_cast<std::size_t>(
        std::min<std::int64_t>(kEntrySize * readable, length - kHeaderSize));
    t.bytes.resize(size);
    if (archive.ReadAt(kHeaderSize, t.bytes.data(), size) != size) {
        t.bytes.clear();
        t.tableRead = false;
        return t;
    }
    t.bytes.resize(static_cast<std::size_t>(kEntrySize * readable));
    t.readable = static_cast<std::size_t>(readable);
    return t;
}

} // namespace tesserine::archive
