// Portable archive core: reading LGP archives, listing, extraction and view.
// No Win32 here; file access goes through the platform layer.
#pragma once

#include "archive/ArchiveReader.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tesserine::archive {

using Path = std::filesystem::path;

// What went wrong; the window maps these onto its message boxes, the CLI onto its errors.
enum class Status {
    Ok,
    OpenFailed,     // archive could not be opened for reading
    ReadFailed,     // a read failed or ran past the end of the archive
    Corrupt,        // D > A or E > A, or the entry's data runs past the end of the archive
    UnsafeName,     // entry name would leave the output folder
    NegativeLength, // L < 0
    NumberTooLarge, // a row number or the run's total does not fit in 32 bits
    WriteFailed,    // output file could not be created or written
};

const char* StatusText(Status s);

// One row of the file list. Numbers are kept as numbers; the texts the list shows are
// AddCommas of them, and a row the listing never gave a length keeps Size and
// EndPosition at 0, which AddCommas shows as the empty text.
struct LGPEntry {
    std::string Name;               // 8-bit text in the archive's code page (1252)
    std::int32_t Size = 0;          // L
    std::int32_t StartPosition = 0; // D
    std::int64_t EndPosition = 0;   // D + L
    std::string Folder;             // from the paths section, "/" between parts; may be empty
    std::uint32_t TableIndex = 0;   // 0-based position in the table of contents
    bool LengthKnown = false;       // false while the listing has not read L
};

// "#,###": digits grouped by three with ","; "-" for negatives; 0 gives "".
std::string AddCommas(double value);
// Part of a path behind its last backslash; throws std::invalid_argument for an empty path.
std::string GrabFilename(std::string_view path);
std::wstring GrabFilename(std::wstring_view path);

struct ListResult {
    Status status = Status::Ok;
    std::vector<LGPEntry> entries; // table order; on failure the rows read so far
};
ListResult ListArchive(const Path& archive);

// Stable sort by name, ascending: ASCII letters compare without case (folded to lower
// case), every other byte as an unsigned number.
void SortRowsByName(std::vector<LGPEntry>& rows);

// A name that names a file directly inside a folder: no "\", "/" or ":", not "." or "..".
bool IsSafeEntryName(std::string_view name);

// Checks one entry against the archive's length A and writes its L bytes to `output`.
// Corrupt (nothing written) when D > A or E > A, or when the data block would run past the
// end of the archive.
Status ExtractEntry(ArchiveReader& archive, std::int64_t archiveLength, std::int32_t L,
                    std::int32_t D, std::int32_t E, const Path& output);

struct ExtractCallbacks {
    // Before entry j (0-based): the status text "Extracting " + name + "..".
    std::function<void(std::size_t index, const std::string& statusText)> beforeEntry;
    // After entry j is written: the number of entries done so far.
    std::function<void(std::size_t done)> afterEntry;
};

struct ExtractRunResult {
    Status status = Status::Ok;
    std::size_t count = 0;       // n: rows asked for
    std::int64_t total = 0;      // sum of their sizes
    double seconds = 0;          // elapsed
    std::size_t failedIndex = 0; // the row that failed, when status != Ok
};
ExtractRunResult ExtractRun(const Path& archive, const std::vector<LGPEntry>& rows,
                            const Path& folder, const ExtractCallbacks& callbacks = {});

// n + " files (" + AddCommas(total) + " bytes) extracted in " + seconds + "s".
std::string ExtractClosingText(std::size_t count, std::int64_t total, double seconds);
// Seconds rounded half to even to two places, shortest form, "." separator.
std::string FormatElapsed(double seconds);

// Writes one entry into `folder` and hands the written path to `launch`.
Status ViewEntry(const Path& archive, const LGPEntry& row, const Path& folder,
                 const std::function<void(const Path&)>& launch);

} // namespace tesserine::archive
