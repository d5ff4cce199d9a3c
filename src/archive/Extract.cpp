// Extraction of single entries, extraction runs and the quick view's copy.
#include "archive/Archive.h"

#include <chrono>
#include <limits>
#include <memory>
#include <new>

namespace tesserine::archive {
namespace {

constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();

bool FitsInt32(std::int64_t n) {
    return n >= kInt32Min && n <= kInt32Max;
}

// One entry's bytes; a run keeps it from entry to entry, grown to its largest entry.
struct EntryBuffer {
    std::unique_ptr<char[]> bytes;
    std::size_t capacity = 0;
    char* Reserve(std::size_t size) {
        if (size > capacity || !bytes) {
            bytes.reset();
            bytes.reset(new char[size > 0 ? size : 1]);
            capacity = size;
        }
        return bytes.get();
    }
};

Status CopyEntry(ArchiveReader& archive, std::int64_t archiveLength, std::int32_t L, std::int32_t D,
                 std::int32_t E, const Path& output, EntryBuffer& buffer) {
    if (D > archiveLength || E > archiveLength) {
        return Status::Corrupt;
    }
    if (L < 0) {
        return Status::NegativeLength;
    }
    if (D < 0) {
        return Status::ReadFailed;
    }
    // The End Position test lets a block end up to 24 bytes past the archive; such an
    // entry is as corrupt as one that starts beyond it, and gets no padded file.
    const std::int64_t dataOffset = std::int64_t(D) + 24;
    if (L > 0 && dataOffset + L > archiveLength) {
        return Status::Corrupt;
    }
    char* bytes = nullptr;
    try {
        bytes = buffer.Reserve(std::size_t(L));
    } catch (const std::bad_alloc&) {
        return Status::ReadFailed;
    }
    if (archive.ReadAt(dataOffset, bytes, std::size_t(L)) != std::size_t(L)) {
        // The block lies within A, so coming up short is a failed read.
        return Status::ReadFailed;
    }
    return WriteWholeFile(output, bytes, std::size_t(L)) ? Status::Ok : Status::WriteFailed;
}

// The row's checks and copy, shared by the run and the view.
Status ExtractRow(ArchiveReader& archive, const LGPEntry& row, const Path& folder, Path& output,
                  EntryBuffer& buffer) {
    if (!FitsInt32(row.EndPosition)) {
        return Status::NumberTooLarge;
    }
    if (!IsSafeEntryName(row.Name)) {
        return Status::UnsafeName;
    }
    output = folder / PathFromAnsi(row.Name);
    return CopyEntry(archive, archive.Length(), row.Size, row.StartPosition,
                     static_cast<std::int32_t>(row.EndPosition), output, buffer);
}

} // namespace

const char* StatusText(Status s) {
    switch (s) {
    case Status::Ok:
        return "ok";
    case Status::OpenFailed:
        return "the archive cannot be opened for reading";
    case Status::ReadFailed:
        return "a read failed or ran past the end of the archive";
    case Status::Corrupt:
        return "the archive is corrupt: an entry lies beyond its end";
    case Status::UnsafeName:
        return "an entry name does not name a file inside the folder";
    case Status::NegativeLength:
        return "an entry has a negative length";
    case Status::NumberTooLarge:
        return "a number does not fit in 32 bits";
    case Status::WriteFailed:
        return "an output file cannot be created or written";
    }
    return "unknown failure";
}

bool IsSafeEntryName(std::string_view name) {
    return name.find_first_of("\\/:") == name.npos && name != "." && name != "..";
}

Status ExtractEntry(ArchiveReader& archive, std::int64_t archiveLength, std::int32_t L,
                    std::int32_t D, std::int32_t E, const Path& output) {
    EntryBuffer buffer;
    return CopyEntry(archive, archiveLength, L, D, E, output, buffer);
}

ExtractRunResult ExtractRun(const Path& archivePath, const std::vector<LGPEntry>& rows,
                            const Path& folder, const ExtractCallbacks& callbacks) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    ExtractRunResult result;
    result.count = rows.size();
    auto finish = [&](Status status, std::size_t index) {
        result.status = status;
        result.failedIndex = index;
        result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        return result;
    };

    // The total is known before anything is copied; it must fit in 32 bits.
    for (std::size_t j = 0; j < rows.size(); ++j) {
        std::int64_t sum = result.total + rows[j].Size;
        if (!FitsInt32(sum)) {
            return finish(Status::NumberTooLarge, j);
        }
        result.total = sum;
    }

    ArchiveReader archive(archivePath);
    if (!archive.IsOpen()) {
        return finish(Status::OpenFailed, 0);
    }
    EntryBuffer buffer;
    for (std::size_t j = 0; j < rows.size(); ++j) {
        if (callbacks.beforeEntry) {
            callbacks.beforeEntry(j, "Extracting " + rows[j].Name + "..");
        }
        Path output;
        Status status = ExtractRow(archive, rows[j], folder, output, buffer);
        if (status != Status::Ok) {
            return finish(status, j);
        }
        if (callbacks.afterEntry) {
            callbacks.afterEntry(j + 1);
        }
    }
    return finish(Status::Ok, 0);
}

Status ViewEntry(const Path& archivePath, const LGPEntry& row, const Path& folder,
                 const std::function<void(const Path&)>& launch) {
    Path output;
    {
        ArchiveReader archive(archivePath);
        if (!archive.IsOpen()) {
            return Status::OpenFailed;
        }
        EntryBuffer buffer;
        Status status = ExtractRow(archive, row, folder, output, buffer);
        if (status != Status::Ok) {
            return status;
        }
    } // the archive is closed before the shell sees the copy
    if (launch) {
        launch(output);
    }
    return Status::Ok;
}

} // namespace tesserine::archive
