// Portable archive core: reading LGP archives, listing, extraction and view.
// No Win32 here; file access goes through the platform layer.
#pragma once

#include "archive/ArchiveReader.h"
#include "archive/LGPEntry.h"
#include "archive/Names.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tesserine::archive {

using Path = std::filesystem::path;

// What went wrong; MessageFor() says how each front end reports it.
enum class Status {
    Ok,
    OpenFailed,     // archive could not be opened for reading
    ReadFailed,     // a read failed or ran past the end of the archive
    ArchiveChanged, // the archive shrank, grew or went away while it was read
    Corrupt,        // D > A or E > A, or the entry's data runs past the end of the archive
    UnsafeName,     // entry name or folder would leave the output folder, or goes through a link
    RefusedName,    // a name Windows refuses (b?c.p, NUL, control bytes) or takes for another
    NegativeLength, // L < 0
    NumberTooLarge, // a row's End Position does not fit in 32 bits
    TotalTooLarge,  // the selection's sizes add up to more than 2,147,483,647
    WriteFailed,    // output file could not be created or written
    Cancelled,      // the run was asked to stop
    Exists,         // a file of the name exists and the run keeps existing files
};

// The one table from status to message: which box the window shows, and the line the CLI
// prints ("%s" is where the entry's name goes, when the line names one).
enum class MessageBox { None, GenericError, CorruptEntry };
struct StatusMessage {
    MessageBox box;
    const char* text;
};
const StatusMessage& MessageFor(Status s);
// MessageFor(s).text with the name put in.
std::string StatusLine(Status s, std::string_view name = {});
const char* StatusText(Status s);

// "#,###": digits grouped by three with ","; "-" for negatives; 0 gives "".
std::string AddCommas(double value);
// Part of a path behind its last backslash; throws std::invalid_argument for an empty path.
std::string GrabFilename(std::string_view path);
std::wstring GrabFilename(std::wstring_view path);

struct ListResult {
    Status status = Status::Ok;
    std::vector<LGPEntry> entries; // table order; on failure the rows read so far
    std::size_t declared = 0;      // the header's count; more than the rows when the table is cut
};
ListResult ListArchive(const Path& archive);
// The same sorted by SortRowsByName's rule when the listing succeeds.
ListResult ListSorted(const Path& archive);
// For the recovery of a damaged archive: like ListSorted, but every row the table holds
// has its length whenever its length field lies inside the file, whatever fails before it.
ListResult ListSalvage(const Path& archive);
// Like ListArchive without the entries' lengths (LengthKnown false), which cost a read of
// every block header; `head` takes the header and the table's bytes as read.
ListResult ListTable(const Path& archive, std::string& head);

// Stable sort by ShownName, ascending: ASCII letters compare without case (folded to
// lower case), every other byte as an unsigned number.
void SortRowsByName(std::vector<LGPEntry>& rows);

// Checks one entry against the archive's length A and writes its L bytes to `output`.
// Corrupt (nothing written) when D > A or E > A, or when the data block would run past the
// end of the archive.
Status ExtractEntry(ArchiveReader& archive, std::int64_t archiveLength, std::int32_t L,
                    std::int32_t D, std::int32_t E, const Path& output);

// How a run writes a row: as it is (palette < 0), or as a PNG of palette `palette` of its
// texture; `suffix` follows the shown name in the output's name (".png", ".2.png").
struct OutputForm {
    std::int32_t palette = -1;
    std::string suffix;
};

// The rows of a plan: a selection of rows shared with the listing that made them (a
// session's rows are not copied), or rows of its own. Cheap to copy.
class PlanRows {
public:
    PlanRows() = default;
    PlanRows(std::vector<LGPEntry> rows); // rows of its own, taken over
    // The rows of `all` at `picked`, in that order; every row in order when `picked` is null.
    PlanRows(std::shared_ptr<const std::vector<LGPEntry>> all,
             std::shared_ptr<const std::vector<std::uint32_t>> picked);
    std::size_t size() const { return picked_ ? picked_->size() : all_ ? all_->size() : 0; }
    bool empty() const { return size() == 0; }
    const LGPEntry& operator[](std::size_t j) const { return (*all_)[picked_ ? (*picked_)[j] : j]; }

private:
    std::shared_ptr<const std::vector<LGPEntry>> all_;
    std::shared_ptr<const std::vector<std::uint32_t>> picked_;
};

// The output path of each row of a plan (1252, "/" between parts; empty for a row that is
// written nowhere). A row that takes its own shown name keeps a byte; only the others keep
// their text.
class PlanOutputs {
public:
    std::size_t size() const { return kind_.size(); }
    bool empty() const { return kind_.empty(); }
    std::string operator[](std::size_t j) const;
    // Row j's path in `out`, which keeps its memory from row to row.
    void Get(std::size_t j, std::string& out) const;
    bool IsEmpty(std::size_t j) const { return kind_[j] == kNone; }

    class iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = std::string;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string;
        iterator(const PlanOutputs* outputs, std::size_t j) : outputs_(outputs), j_(j) {}
        std::string operator*() const { return (*outputs_)[j_]; }
        iterator& operator++() {
            ++j_;
            return *this;
        }
        bool operator==(const iterator& other) const { return j_ == other.j_; }

    private:
        const PlanOutputs* outputs_;
        std::size_t j_;
    };
    using const_iterator = iterator;
    iterator begin() const { return {this, 0}; }
    iterator end() const { return {this, size()}; }
    friend bool operator==(const PlanOutputs& a, const std::vector<std::string>& b);

private:
    friend class PlanBuilder;
    enum Kind : std::uint8_t { kNone, kShown, kStored };
    struct Stored {
        std::uint32_t row, start, length;
    };
    PlanRows rows_;
    std::vector<std::uint8_t> kind_;
    std::vector<Stored> stored_; // sorted by row
    std::string bytes_;
};

// What a run will write, made before anything is written: the rows in the order asked
// for, and per row its output path inside the folder (1252, "/" between parts), renamed
// as "name (2).ext" where an earlier row in table order takes the same file.
struct ExtractPlan {
    Status status = Status::Ok;  // TotalTooLarge when the run must not start
    std::size_t failedIndex = 0; // the row at which the total overflowed
    PlanRows rows;
    PlanOutputs outputs; // empty for a row whose name or folder is unsafe
    std::vector<bool> renamed;
    std::vector<bool> refused;     // an unsafe row whose name Windows refuses
    bool keepExisting = false;     // a file that exists stays as it is, and its row is passed by
    std::int64_t total = 0;        // sum of the sizes, as far as it fits in 32 bits
    std::vector<OutputForm> forms; // per row; empty when every row is written as it is
    // Per row, or empty: a file whose bytes the row takes instead of its block (a change to
    // the archive not yet saved); its size must still be the row's Size.
    std::vector<Path> sources;
};
// `windowsRules`: names compare as Windows compares them (letter case ignored, trailing
// dots and spaces dropped); otherwise byte for byte.
ExtractPlan PlanExtraction(std::vector<LGPEntry> rows, bool windowsRules);
// The same with a form per row; a row that repeats an entry for another palette (palette
// above 0) adds nothing to the total.
ExtractPlan PlanExtraction(std::vector<LGPEntry> rows, bool windowsRules,
                           std::vector<OutputForm> forms);
// The same of rows that stay where they are (a session's).
ExtractPlan PlanSharedRows(PlanRows rows, bool windowsRules, std::vector<OutputForm> forms = {});

// An entry that looked like a texture but does not decode: written as it is.
struct ConversionNote {
    std::size_t row = 0; // position in the plan
    std::string reason;  // "not a valid texture: ..."
};
struct ConversionPlan {
    ExtractPlan plan;
    std::vector<ConversionNote> notes;
};
// The plan of an extraction that writes textures as PNG: each row whose content is a
// texture becomes NAME.png of its first palette and, with `allPalettes`, NAME.k.png of
// palette k for k from 2; every other row is written as it is. Reads the entries to tell.
ConversionPlan PlanPngExtraction(const Path& archive, std::vector<LGPEntry> rows, bool windowsRules,
                                 bool allPalettes);

// One entry's bytes, checked as extraction checks them. `bytes` is empty on failure.
Status ReadEntry(const Path& archive, const LGPEntry& row, std::vector<std::uint8_t>& bytes);
// The same handed to `sink` in pieces; WriteFailed when the sink says false.
Status StreamEntry(const Path& archive, const LGPEntry& row,
                   const std::function<bool(const void* data, std::size_t size)>& sink);
// Up to `size` bytes of the entry from `offset`, checked as extraction checks it; fewer
// at its end, none past it.
Status ReadEntryRange(const Path& archive, const LGPEntry& row, std::uint64_t offset,
                      std::size_t size, std::vector<std::uint8_t>& bytes);
// Palette `palette` of the texture `row` as a PNG at `target`, written as extraction writes
// (the file takes its name only once whole); `reason` says why not ("not a valid texture:
// ...", the system's text).
Status SavePicture(const Path& archive, const LGPEntry& row, std::uint32_t palette,
                   const Path& target, std::string& reason);
// The rules of the folder: Windows' on Windows and where the folder ignores case.
bool UsesWindowsRules(const OutputFolder& folder);

// Callbacks of a run; they are called on the thread that runs it.
struct ExtractCallbacks {
    // Before entry j (0-based): the status text "Extracting " + shown name + "..".
    std::function<void(std::size_t index, const std::string& statusText)> beforeEntry;
    // After entry j is written: the number of entries done so far.
    std::function<void(std::size_t done)> afterEntry;
    // Asked before each entry; true ends the run with Status::Cancelled.
    std::function<bool()> cancelled;
    // Asked when entry j fails for a fault of its own (IsEntryFault), with the system's
    // reason when it gave one; true skips it and the run goes on.
    std::function<bool(std::size_t index, Status status, const std::string& reason)> skip;
};
// Corrupt, unreadable or unsafe: what one entry of a damaged archive can be, while the
// rest of the run may go on.
bool IsEntryFault(Status s);

struct ExtractRunResult {
    Status status = Status::Ok;
    std::size_t count = 0;         // M: rows asked for
    std::int64_t total = 0;        // sum of their sizes
    std::size_t written = 0;       // N: files written
    std::int64_t writtenBytes = 0; // their bytes (a PNG's own, for a converted row)
    std::size_t skipped = 0;       // K: entries the skip callback let go
    std::size_t existing = 0;      // entries whose files existed and were kept (keepExisting)
    double seconds = 0;            // elapsed
    std::size_t failedIndex = 0;   // the row that failed, when status != Ok
    std::string failedName;        // its shown name (1252)
    std::string failedReason;      // the system's reason for a failed write (UTF-8), if any
    // The positions in the plan of the N rows written.
    std::vector<std::size_t> writtenRows;
};
ExtractRunResult ExtractRun(const Path& archive, const ExtractPlan& plan, OutputFolder& folder,
                            const ExtractCallbacks& callbacks = {});
// Plans `rows` for `folder` and runs the plan.
ExtractRunResult ExtractRun(const Path& archive, const std::vector<LGPEntry>& rows,
                            const Path& folder, const ExtractCallbacks& callbacks = {});

// n + " files (" + AddCommas(total) + " bytes) extracted in " + seconds + "s".
std::string ExtractClosingText(std::size_t count, std::int64_t total, double seconds);
// The closing line of a run: the line above when it is complete, else
// "N of M files (X bytes) extracted in Ts - failed at NAME" ("- stopped" when cancelled),
// or "... - K skipped" when it went on past entries it skipped, or no more than
// "N of M files (X bytes) extracted in Ts" when it kept existing files.
std::string RunClosingText(const ExtractRunResult& run, double seconds);
// "N of M files (X bytes) " + `done` + " in Ts", the start of the line of a run that did
// not write every file.
std::string PartialClosingText(std::size_t written, std::size_t count, std::int64_t bytes,
                               double seconds, const char* done);
// "N of M files (X bytes) extracted in Ts - interrupted": a run that an interrupt ended.
std::string InterruptedClosingText(std::size_t written, std::size_t count, std::int64_t bytes,
                                   double seconds);
// One line per row that a run of the plan wrote under another name, skipped rows left
// out: "NAME written as OUTPUT." (1252).
std::vector<std::string> RenamedLines(const ExtractPlan& plan, const ExtractRunResult& run);
// At most `most` of the lines, one to a line, then "and N more" for the rest.
std::string RenamedSummary(const std::vector<std::string>& lines, std::size_t most = 20);
// Seconds rounded half to even to two places, shortest form, "." separator.
std::string FormatElapsed(double seconds);

// Writes one entry into `folder` under its own file name (without its folder) and hands
// the written path to `launch`; with a `source`, the entry's bytes are that file's.
Status ViewEntry(const Path& archive, const LGPEntry& row, const Path& folder,
                 const std::function<void(const Path&)>& launch, const Path& source = {});

} // namespace tesserine::archive
