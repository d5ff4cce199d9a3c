// Extraction of single entries, extraction runs and the quick view's copy.
#include "archive/Archive.h"
#include "archive/EntryData.h"
#include "archive/ExtractAhead.h"
#include "archive/Layout.h"

#include <algorithm>
#include <chrono>
#include <vector>
#include <limits>
#include <memory>
#include <string_view>
#include <unordered_set>

namespace tesserine::archive {
namespace {

constexpr StatusMessage kMessages[] = {
    {MessageBox::None, "ok"},
    {MessageBox::GenericError, "cannot open"},
    {MessageBox::GenericError, "a read failed or ran past the end of the archive"},
    {MessageBox::GenericError, "the archive changed while it was read"},
    {MessageBox::CorruptEntry, "%s is corrupt"},
    {MessageBox::GenericError, "%s: name would leave the folder"},
    {MessageBox::GenericError, "%s: not a file name on Windows"},
    {MessageBox::GenericError, "%s: has a negative length"},
    {MessageBox::GenericError, "%s: its End Position does not fit in 32 bits"},
    {MessageBox::GenericError, "the entries hold more than 2,147,483,647 bytes"},
    {MessageBox::GenericError, "%s: cannot be written into the folder"},
    {MessageBox::None, "stopped"}, // asked for by the user: no error to report
    {MessageBox::None, "%s exists"},
};
static_assert(std::size(kMessages) == std::size_t(Status::Exists) + 1);

bool FitsInt32(std::int64_t n) {
    return n >= std::numeric_limits<std::int32_t>::min() &&
           n <= std::numeric_limits<std::int32_t>::max();
}

// The checks of one entry against the archive's length A, made before anything is written.
Status CheckBlock(std::int64_t archiveLength, std::int32_t L, std::int32_t D, std::int32_t E) {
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
    if (L > 0 && std::int64_t(D) + layout::kBlockHeaderSize + L > archiveLength) {
        return Status::Corrupt;
    }
    return Status::Ok;
}

// The data of entries that lie close together both in the run and in the archive, as the
// game's and packers' archives lay them out, read many to a read into one buffer kept for
// the run. Through a buffer rather than the kernel's copy: on ext4 a 128 KiB entry copied
// by copy_file_range measured a third slower than a read and a write; on tmpfs as fast.
class AheadReader {
public:
    static constexpr std::size_t kMost = 256 * 1024; // larger entries take the kernel's copy
    explicit AheadReader(const PlanRows& rows) : rows_(rows) {}

    // The data of row j (at most kMost bytes, its block checked), or nullptr when it is
    // not all there.
    const char* Get(const ArchiveReader& archive, std::size_t j) {
        const std::int64_t offset = DataOf(rows_[j]);
        const auto size = static_cast<std::size_t>(rows_[j].Size);
        if (offset >= from_ && offset + std::int64_t(size) <= from_ + std::int64_t(got_)) {
            return buffer_.get() + (offset - from_);
        }
        // This row and the next ones of the run whose data lie close around it, in any
        // order: a read holds little that no row of them wants.
        std::int64_t low = offset, high = offset + std::int64_t(size), wanted = high - low;
        for (std::size_t k = j + 1; k < rows_.size(); ++k) {
            const LGPEntry& next = rows_[k];
            const std::int64_t at = DataOf(next);
            if (!next.LengthKnown || next.Size < 0 || std::size_t(next.Size) > kMost || at < 0) {
                break;
            }
            const std::int64_t from = std::min(low, at), to = std::max(high, at + next.Size);
            if (to - from > kWindow || to - from > 2 * (wanted + next.Size) + kSlack) {
                break;
            }
            low = from;
            high = to;
            wanted += next.Size;
        }
        const auto span = static_cast<std::size_t>(high - low);
        if (capacity_ < span) {
            // Left uninitialised: every byte is read in before it is used.
            buffer_ = std::make_unique_for_overwrite<char[]>(span);
            capacity_ = span;
        }
        from_ = low;
        got_ = archive.ReadAt(low, buffer_.get(), span);
        if (offset + std::int64_t(size) > from_ + std::int64_t(got_)) {
            return nullptr;
        }
        return buffer_.get() + (offset - from_);
    }

private:
    static constexpr std::int64_t kWindow = 256 * 1024;
    static constexpr std::int64_t kSlack = 8 * 1024;
    static std::int64_t DataOf(const LGPEntry& row) {
        return std::int64_t(row.StartPosition) + layout::kBlockHeaderSize;
    }
    const PlanRows& rows_;
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 0;
    std::int64_t from_ = 0;
    std::size_t got_ = 0;
};

// A copy's result as a status; a failed write leaves the system's reason in `reason`.
Status CopyStatus(OutputFile::CopyResult result, const OutputFile& file, std::string& reason) {
    switch (result) {
    case OutputFile::CopyResult::Ok:
        return Status::Ok;
    case OutputFile::CopyResult::ReadShort:
        return Status::ReadFailed;
    case OutputFile::CopyResult::WriteFailed:
        break;
    }
    reason = file.ErrorText();
    return Status::WriteFailed;
}

// The L bytes at D + 24 into `file`, not yet committed. A failed write leaves the
// system's reason in `reason`.
Status WriteBlock(const ArchiveReader& archive, std::int32_t L, std::int32_t D, OutputFile& file,
                  std::string& reason, AheadReader* ahead = nullptr, std::size_t j = 0) {
    if (!file.IsOpen()) {
        reason = file.ErrorText();
        return detail::FailedStart(file);
    }
    const std::int64_t at = std::int64_t(D) + layout::kBlockHeaderSize;
    const char* data =
        ahead != nullptr && std::size_t(L) <= AheadReader::kMost ? ahead->Get(archive, j) : nullptr;
    if (data != nullptr) {
        if (!file.Write(data, std::size_t(L))) {
            reason = file.ErrorText();
            return Status::WriteFailed;
        }
        return Status::Ok;
    }
    // Not read ahead: the copy tells a short read from a failed write. The block lies
    // within A, so coming up short is a failed read.
    return CopyStatus(file.CopyFrom(archive.File(), at, std::size_t(L)), file, reason);
}

// Gives a written file its name; refused, as at its start, when a folder on the way has
// been swapped for a link since.
Status CommitFile(OutputFile& file, std::string& reason) {
    if (!file.Commit()) {
        reason = file.ErrorText();
        return file.ThroughLink() ? Status::UnsafeName : Status::WriteFailed;
    }
    return Status::Ok;
}

// A row's own checks, before its file is started. A position beyond the archive's end
// makes the entry corrupt whatever else the listing left unread of it.
Status CheckRow(const LGPEntry& row, std::int64_t archiveLength) {
    if (!FitsInt32(row.EndPosition)) {
        return Status::NumberTooLarge;
    }
    if (row.StartPosition > archiveLength || row.EndPosition > archiveLength) {
        return Status::Corrupt;
    }
    if (!row.LengthKnown) {
        return Status::ReadFailed; // a row the listing never gave a length holds no bytes
    }
    return Status::Ok;
}

// The row's file at `output`, written but not committed.
Status ExtractRow(const ArchiveReader& archive, const LGPEntry& row, OutputFolder& folder,
                  const std::string& output, OutputFile& file, std::string& reason,
                  bool keepExisting = false, AheadReader* ahead = nullptr, std::size_t j = 0) {
    Status status = CheckRow(row, archive.Length());
    if (status != Status::Ok) {
        return status;
    }
    if (output.empty()) {
        return Status::UnsafeName;
    }
    status = CheckBlock(archive.Length(), row.Size, row.StartPosition,
                        static_cast<std::int32_t>(row.EndPosition));
    if (status != Status::Ok) {
        return status;
    }
    file = folder.Create(PathFromCp1252(output), keepExisting);
    return WriteBlock(archive, row.Size, row.StartPosition, file, reason, ahead, j);
}

// A row whose bytes come from a file of its own: the file as it was when it was chosen.
// Written but not committed.
Status CopySource(const Path& source, const LGPEntry& row, OutputFolder& folder,
                  const std::string& output, OutputFile& file, std::string& reason,
                  bool keepExisting = false) {
    if (output.empty()) {
        return Status::UnsafeName;
    }
    const ReadOnlyFile in = ReadOnlyFile::Open(source);
    if (!in.IsOpen() || in.Size() != row.Size) {
        return Status::ReadFailed;
    }
    file = folder.Create(PathFromCp1252(output), keepExisting);
    if (!file.IsOpen()) {
        reason = file.ErrorText();
        return detail::FailedStart(file);
    }
    if (const Status copied =
            CopyStatus(file.CopyFrom(in, 0, static_cast<std::size_t>(row.Size)), file, reason);
        copied != Status::Ok) {
        return copied;
    }
    if (in.Size() != row.Size) {
        reason = file.ErrorText();
        return Status::ReadFailed;
    }
    return Status::Ok;
}

// The folders that files of the run went into: a file started ahead of its turn makes no
// folder, so that a run that stops leaves none it did not need.
class KnownFolders {
public:
    // The folder part of `output` ("a/b" of "a/b/c"; empty for the run's own folder).
    static std::string_view FolderOf(std::string_view output) {
        const std::size_t slash = output.rfind('/');
        return slash == output.npos ? std::string_view() : output.substr(0, slash);
    }
    bool Has(std::string_view folder) const {
        return folder.empty() || folder == last_ || known_.contains(std::string(folder));
    }
    void Add(std::string_view folder) {
        if (!folder.empty() && folder != last_) {
            last_.assign(folder);
            known_.insert(last_);
        }
    }

private:
    std::string last_; // rows of one folder follow one another
    std::unordered_set<std::string> known_;
};

// Row j of a plan that writes every row as it is: its file written, not yet committed.
// `ahead`: before its turn, where a row that would make a folder is left for its turn.
// `output` is a buffer kept from row to row.
detail::PreparedRow PrepareRow(const ArchiveReader& archive, const ExtractPlan& plan, std::size_t j,
                               bool ahead, AheadReader& reader, OutputFolder& folder,
                               KnownFolders& known, std::string& output) {
    const LGPEntry& row = plan.rows[j];
    plan.outputs.Get(j, output);
    detail::PreparedRow prepared;
    const std::string_view in = KnownFolders::FolderOf(output);
    if (ahead && !known.Has(in)) {
        prepared.deferred = true;
        return prepared;
    }
    prepared.written = row.Size;
    prepared.status = j < plan.sources.size() && !plan.sources[j].empty()
                          ? CopySource(plan.sources[j], row, folder, output, prepared.file,
                                       prepared.reason, plan.keepExisting)
                          : ExtractRow(archive, row, folder, output, prepared.file, prepared.reason,
                                       plan.keepExisting, &reader, j);
    if (prepared.status == Status::Ok) {
        known.Add(in);
    }
    return prepared;
}

// Row j as its form asks, committed; `written` gets the bytes of the file it made.
Status WriteRow(const ArchiveReader& archive, const ExtractPlan& plan, std::size_t j,
                detail::PngQueue& pngs, detail::RowsAhead& files, OutputFolder& folder,
                std::string& output, std::string& reason, std::int64_t& written) {
    if (!plan.forms.empty() && plan.forms[j].palette >= 0) {
        plan.outputs.Get(j, output);
        if (output.empty()) {
            const Status status = detail::CheckEntry(archive.Length(), plan.rows[j]);
            return status != Status::Ok ? status : Status::UnsafeName;
        }
        return detail::WritePngRow(pngs.Take(j), folder, output, reason, written,
                                   plan.keepExisting);
    }
    detail::PreparedRow prepared = files.Take(j);
    reason = std::move(prepared.reason);
    written = prepared.written;
    return prepared.status != Status::Ok ? prepared.status : CommitFile(prepared.file, reason);
}

} // namespace

namespace detail {

Status FailedStart(const OutputFile& file) {
    return file.Existed()       ? Status::Exists
           : file.ThroughLink() ? Status::UnsafeName
           : file.NameRefused() ? Status::RefusedName
                                : Status::WriteFailed;
}

Status CheckEntry(std::int64_t archiveLength, const LGPEntry& row) {
    const Status status = CheckRow(row, archiveLength);
    return status != Status::Ok ? status
                                : CheckBlock(archiveLength, row.Size, row.StartPosition,
                                             static_cast<std::int32_t>(row.EndPosition));
}

} // namespace detail

const StatusMessage& MessageFor(Status s) {
    return kMessages[static_cast<std::size_t>(s)];
}

std::string StatusLine(Status s, std::string_view name) {
    std::string_view text = MessageFor(s).text;
    const std::size_t at = text.find("%s");
    if (at == text.npos) {
        return std::string(text);
    }
    return std::string(text.substr(0, at)) + std::string(name) + std::string(text.substr(at + 2));
}

const char* StatusText(Status s) {
    return MessageFor(s).text;
}

Status ExtractEntry(ArchiveReader& archive, std::int64_t archiveLength, std::int32_t L,
                    std::int32_t D, std::int32_t E, const Path& output) {
    Status status = CheckBlock(archiveLength, L, D, E);
    if (status != Status::Ok) {
        return status;
    }
    std::string reason;
    OutputFile file = OutputFile::Create(output);
    status = WriteBlock(archive, L, D, file, reason);
    return status != Status::Ok ? status : CommitFile(file, reason);
}

ExtractRunResult ExtractRun(const Path& archivePath, const ExtractPlan& plan, OutputFolder& folder,
                            const ExtractCallbacks& callbacks) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    ExtractRunResult result;
    result.count = plan.rows.size();
    result.total = plan.total;
    auto finish = [&](Status status, std::size_t index) {
        result.status = status;
        if (status != Status::Ok) {
            result.failedIndex = index;
            if (index < plan.rows.size()) {
                result.failedName = ShownName(plan.rows[index]);
            }
        }
        result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        // A converted run's files are not the entries' bytes: it reports what it wrote.
        if (!plan.forms.empty()) {
            result.total = result.writtenBytes;
        }
        return result;
    };
    if (plan.status != Status::Ok) {
        return finish(plan.status, plan.failedIndex);
    }

    // Out of memory on the way (or a callback that throws) fails the run at the entry it
    // was on, with what was written so far, instead of ending the program.
    std::size_t current = 0;
    try {
        ArchiveReader archive(archivePath);
        if (!archive.IsOpen()) {
            return finish(Status::OpenFailed, 0);
        }
        detail::PngQueue pngs(archive, plan);
        AheadReader ahead(plan.rows);
        // Kept from entry to entry: no allocation of its own per entry.
        std::string statusText, output, reason, prepareOutput, idleOutput;
        KnownFolders known;
        // Converted rows are made ahead by the PNG queue and written here.
        detail::RowsAhead files(
            plan.rows.size(),
            [&](std::size_t j, bool early) {
                return PrepareRow(archive, plan, j, early, ahead, folder, known, prepareOutput);
            },
            plan.forms.empty() && folder.StartsFilesAlongside(),
            [&](std::size_t j) {
                plan.outputs.Get(j, idleOutput);
                return !idleOutput.empty() && folder.StartSpare(PathFromCp1252(idleOutput));
            });
        for (std::size_t j = 0; j < plan.rows.size(); ++j) {
            current = j;
            if (callbacks.cancelled && callbacks.cancelled()) {
                return finish(Status::Cancelled, j);
            }
            const LGPEntry& row = plan.rows[j];
            if (callbacks.beforeEntry) {
                statusText.assign("Extracting ");
                if (!row.Folder.empty()) {
                    statusText += row.Folder;
                    statusText += '/';
                }
                statusText += row.Name;
                statusText += "..";
                callbacks.beforeEntry(j, statusText);
            }
            reason.clear();
            std::int64_t written = 0;
            Status status =
                WriteRow(archive, plan, j, pngs, files, folder, output, reason, written);
            if (status == Status::Exists) {
                ++result.existing;
                continue;
            }
            if (status == Status::UnsafeName && j < plan.refused.size() && plan.refused[j]) {
                status = Status::RefusedName;
            }
            if (status != Status::Ok && IsEntryFault(status) && callbacks.skip &&
                callbacks.skip(j, status, reason)) {
                ++result.skipped;
                continue;
            }
            if (status != Status::Ok) {
                result.failedReason = reason;
                return finish(status, j);
            }
            ++result.written;
            result.writtenRows.push_back(j);
            result.writtenBytes += written;
            current = j + 1;
            if (callbacks.afterEntry) {
                callbacks.afterEntry(j + 1);
            }
        }
    } catch (...) {
        result.failedReason.clear();
        return finish(Status::WriteFailed, current);
    }
    return finish(Status::Ok, 0);
}

ExtractRunResult ExtractRun(const Path& archivePath, const std::vector<LGPEntry>& rows,
                            const Path& folderPath, const ExtractCallbacks& callbacks) {
    OutputFolder folder(folderPath);
    ExtractPlan plan = PlanExtraction(rows, UsesWindowsRules(folder));
    return ExtractRun(archivePath, plan, folder, callbacks);
}

bool IsEntryFault(Status s) {
    return s == Status::Corrupt || s == Status::ReadFailed || s == Status::NegativeLength ||
           s == Status::NumberTooLarge || s == Status::UnsafeName || s == Status::RefusedName;
}

std::string PartialClosingText(std::size_t written, std::size_t count, std::int64_t bytes,
                               double seconds, const char* done) {
    return std::to_string(written) + " of " + std::to_string(count) + " files (" +
           AddCommas(static_cast<double>(bytes)) + " bytes) " + done + " in " +
           FormatElapsed(seconds) + "s";
}

std::string RunClosingText(const ExtractRunResult& run, double seconds) {
    if (run.status == Status::Ok && run.skipped == 0 && run.existing == 0) {
        return ExtractClosingText(run.count, run.total, seconds);
    }
    const std::string line =
        PartialClosingText(run.written, run.count, run.writtenBytes, seconds, "extracted");
    if (run.status == Status::Ok && run.skipped == 0) {
        return line;
    }
    return line + " - " +
           (run.status == Status::Ok          ? std::to_string(run.skipped) + " skipped"
            : run.status == Status::Cancelled ? std::string("stopped")
                                              : "failed at " + run.failedName);
}

std::string InterruptedClosingText(std::size_t written, std::size_t count, std::int64_t bytes,
                                   double seconds) {
    return PartialClosingText(written, count, bytes, seconds, "extracted") + " - interrupted";
}

std::vector<std::string> RenamedLines(const ExtractPlan& plan, const ExtractRunResult& run) {
    std::vector<std::string> lines;
    for (std::size_t j : run.writtenRows) {
        if (j < plan.rows.size() && plan.renamed[j]) {
            lines.push_back(ShownName(plan.rows[j]) + " written as " + plan.outputs[j] + ".");
        }
    }
    return lines;
}

std::string RenamedSummary(const std::vector<std::string>& lines, std::size_t most) {
    std::string text;
    for (std::size_t i = 0; i < lines.size() && i < most; ++i) {
        text += (i ? "\n" : "") + lines[i];
    }
    if (lines.size() > most) {
        text += "\nand " + std::to_string(lines.size() - most) + " more";
    }
    return text;
}

Status ViewEntry(const Path& archivePath, const LGPEntry& row, const Path& folderPath,
                 const std::function<void(const Path&)>& launch, const Path& source) {
    Path output;
    {
        ArchiveReader archive(archivePath);
        if (!archive.IsOpen()) {
            return Status::OpenFailed;
        }
        if (!IsSafeEntryName(row.Name)) {
            return Status::UnsafeName;
        }
        OutputFolder folder(folderPath);
        std::string reason;
        OutputFile file;
        Status status = source.empty() ? ExtractRow(archive, row, folder, row.Name, file, reason)
                                       : CopySource(source, row, folder, row.Name, file, reason);
        if (status == Status::Ok) {
            status = CommitFile(file, reason);
        }
        if (status != Status::Ok) {
            return status;
        }
        output = folderPath / PathFromCp1252(row.Name);
    } // the archive is closed before the shell sees the copy
    if (launch) {
        launch(output);
    }
    return Status::Ok;
}

} // namespace tesserine::archive
