// The open archive as both front ends see it: its path and sorted rows, the plan of an
// extraction and its run. The window and the CLI only turn events into these calls.
#pragma once

#include "archive/Archive.h"
#include "archive/EntryStream.h"
#include "platform/FileIdentity.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tesserine::archive {

// Texts shared by every front end.
inline constexpr std::array<std::string_view, 4> kColumnHeaders = {
    "Name", "Size (bytes)", "Start Position", "End Position"};
// n + " files are contained in " (the front end adds the archive's file name).
std::string ContainedText(std::size_t count);

class ArchiveSession {
public:
    // Lists the archive and sorts its rows by shown name. On failure the rows read so far
    // stay, in table order, and the status says why; `salvage` gives them every length the
    // file holds (ListSalvage).
    Status Open(const Path& archive, bool salvage = false);
    // The rows of a table just written and checked (an edit's), sorted as Open sorts them,
    // in place of a listing that would read them back.
    void Adopt(const Path& archive, std::vector<LGPEntry> table);
    // The header's count of entries; more than Rows() when the table is cut short.
    std::size_t Declared() const { return declared_; }
    // The archive asked for, listed or not (a listing that failed or was refused); the
    // rows stay until the next ClearRows or Open.
    void Ask(const Path& archive) { path_ = archive; }
    // No rows; the path stays the one last asked for.
    void ClearRows();

    // The archive listed or last asked for; empty before the first.
    const Path& ArchivePath() const { return path_; }
    // True once the file at the path is another one than was listed (replaced or
    // rewritten): its rows would name bytes of another file. A file gone is not another
    // one; reading it fails on its own.
    bool ChangedSinceListed() const;
    const std::vector<LGPEntry>& Rows() const { return *rows_; }
    // Puts the rows in another order (the window sorts by a column); plans and views take
    // positions in the order of the moment. A plan made before keeps the rows it had.
    template <typename Order> void Reorder(Order&& order) { order(OwnRows()); }

    // The plan for the rows at `selected` (positions in Rows(), in the order given). The
    // plan shares the rows instead of copying them.
    ExtractPlan Plan(std::vector<std::size_t> selected, const OutputFolder& folder) const;
    // The same with textures written as PNG (PlanPngExtraction).
    ConversionPlan PlanPng(const std::vector<std::size_t>& selected, const OutputFolder& folder,
                           bool allPalettes) const;
    // The plan of rows handed to the shell as files of their own (dragged out of the window):
    // Windows' name rules, wherever the shell puts them.
    ExtractPlan PlanForShell(const std::vector<std::size_t>& selected) const;
    // Readers of rows of this listing, usable whatever the session does next: each refuses
    // to read once the file is another one than was listed.
    std::function<EntryStream(const LGPEntry&)> Streams() const;
    // Runs a plan of this archive. Safe to call on a worker thread while nothing changes
    // the session (a front end that may ask for another archive meanwhile runs the plan
    // with ExtractRun and the path of its own); the callbacks are called on that thread.
    ExtractRunResult Run(const ExtractPlan& plan, OutputFolder& folder,
                         const ExtractCallbacks& callbacks = {}) const;
    // The copy of row `index` in `folder`, handed to `launch`.
    Status View(std::size_t index, const Path& folder,
                const std::function<void(const Path&)>& launch) const;

private:
    Path path_;
    std::optional<FileIdentity> identity_; // taken before the listing read the file
    // Rows that no plan holds, copied first when a plan does.
    std::vector<LGPEntry>& OwnRows();
    std::shared_ptr<std::vector<LGPEntry>> rows_ = std::make_shared<std::vector<LGPEntry>>();
    std::size_t declared_ = 0;
};

} // namespace tesserine::archive
