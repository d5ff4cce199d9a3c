// "extract": every entry or the named ones into a folder, made when missing.
#include "cli/Cli.h"

#include "archive/ArchiveSession.h"
#include "archive/CompareTree.h"
#include "cli/Console.h"
#include "cli/ExtractRun.h"
#include "cli/Folder.h"
#include "cli/Messages.h"
#include "cli/NameArguments.h"
#include "cli/Progress.h"
#include "platform/Interrupt.h"

#include <atomic>
#include <chrono>
#include <system_error>

namespace tesserine::cli {
namespace {

using archive::LGPEntry;
using archive::Status;

// "'NAME' is corrupt (entry 12) - skipped": the Name, the reason and the table index.
std::string SkippedLine(const LGPEntry& row, Status status, const std::string& reason) {
    const std::string name = Quoted(ShowName(archive::ShownName(row)));
    std::string line = archive::StatusLine(status, name);
    if (line.find(name) == std::string::npos) {
        line = name + ": " + line;
    }
    if (!reason.empty()) {
        line += ": " + ShowText(reason);
    }
    return line + " (entry " + std::to_string(row.TableIndex) + ") - skipped";
}

// The entries of a table cut short by the end of the file: no name or offset to read.
std::string LostEntriesLine(std::size_t from, std::size_t declared, const archive::Path& archive) {
    std::error_code ec;
    const auto length = std::filesystem::file_size(archive, ec);
    return "entries " + std::to_string(from) + " to " + std::to_string(declared - 1) + " of " +
           std::to_string(declared) + " lie beyond the end of the archive" +
           (ec ? std::string() : " at byte " + archive::AddCommas(static_cast<double>(length))) +
           " - skipped";
}

} // namespace

int ExtractRows(archive::ArchiveSession& session, std::vector<std::size_t> selected,
                const Argument& folder, const ExtractRun& run, std::size_t lost) {
    const std::string shownArchive = ShowPath(session.ArchivePath());
    const bool keepGoing = run.keepGoing;
    const ExtractForm form = run.form;
    const bool skipExisting = run.skipExisting;
    // Made only now, so that a run refused before it starts leaves no folder behind.
    if (const std::string problem = PrepareFolder(folder.path); !problem.empty()) {
        Fail(problem);
        return kExitFailed;
    }
    OutputFolder output(folder.path);
    archive::ConversionPlan converted;
    if (form.png) {
        converted = session.PlanPng(selected, output, form.allPalettes);
        for (const auto& note : converted.notes) {
            Fail(shownArchive + ": " +
                 Quoted(ShowName(archive::ShownName(converted.plan.rows[note.row]))) + ": " +
                 note.reason + " - written as it is");
        }
    }
    archive::ExtractPlan plan =
        form.png ? std::move(converted.plan) : session.Plan(std::move(selected), output);
    plan.keepExisting = skipExisting;
    const bool terminal = ErrorIsTerminal();
    ProgressLine progress(plan.rows.size(), terminal);
    std::int64_t bytesDone = 0;
    archive::ExtractCallbacks callbacks;
    if (terminal) {
        callbacks.beforeEntry = [&](std::size_t index, const std::string&) {
            progress.Show(index, bytesDone, ShowName(archive::ShownName(plan.rows[index])));
        };
    }
    // Read by an interrupt's thread.
    std::atomic<std::size_t> written{0};
    std::atomic<std::int64_t> writtenBytes{0};
    callbacks.afterEntry = [&](std::size_t done) {
        bytesDone += plan.rows[done - 1].Size;
        ++written;
        writtenBytes = bytesDone;
    };
    const auto started = std::chrono::steady_clock::now();
    InterruptGuard interrupt([&] {
        const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - started;
        ErrorLine((terminal ? "\n" : "") +
                  archive::InterruptedClosingText(written, plan.rows.size(), writtenBytes,
                                                  seconds.count()));
    });
    if (keepGoing) {
        callbacks.skip = [&](std::size_t index, Status status, const std::string& reason) {
            progress.Clear();
            Fail(shownArchive + ": " + SkippedLine(plan.rows[index], status, reason));
            return true;
        };
    }
    auto result = session.Run(plan, output, callbacks);
    progress.Clear();
    if (lost > 0) {
        Fail(shownArchive + ": " +
             LostEntriesLine(session.Rows().size(), session.Declared(), session.ArchivePath()));
        result.count += lost;
        result.skipped += lost;
    }

    for (const auto& line : archive::RenamedLines(plan, result)) {
        ErrorLine(ShowName(line));
    }
    if (result.existing > 0) {
        ErrorLine(std::to_string(result.existing) +
                  (result.existing == 1 ? " existing file skipped." : " existing files skipped."));
    }
    if (result.status != Status::Ok) {
        std::string line = archive::StatusLine(result.status, Quoted(ShowName(result.failedName)));
        if (!result.failedReason.empty()) {
            line += ": " + ShowText(result.failedReason);
        }
        Fail(shownArchive + ": " + line);
        return kExitFailed;
    }
    Output out;
    out.Write(archive::RunClosingText(result, result.seconds) + "\n");
    return result.skipped == 0 ? kExitOk : kExitFailed;
}

bool DirectFolder(const Argument& folder, const Argument& archive, Argument& out) {
    if (!archive::DirectModeFolder(folder.path, archive.path, out.path)) {
        Fail(Quoted(ShowPath(archive.path)) + ": no folder inside " +
             Quoted(ShowPath(folder.path)) + " can be named after this archive");
        return false;
    }
    return true;
}

int ExtractCommand(const Argument& archivePath, const Argument& folder,
                   const std::vector<Argument>& names, bool keepGoing, ExtractForm form,
                   bool skipExisting, const Argument* namesFrom, bool direct) {
    const std::string shownArchive = ShowPath(archivePath.path);

    std::vector<WantedName> wanted;
    for (const auto& name : names) {
        wanted.push_back(WantedFromArgument(name));
    }
    if (namesFrom != nullptr) {
        std::vector<std::string> lines;
        if (const std::string problem = ReadNameList(*namesFrom, lines); !problem.empty()) {
            Fail(problem);
            return kExitFailed;
        }
        for (const auto& line : lines) {
            wanted.push_back(WantedFromLine(line));
        }
        if (wanted.empty()) {
            Fail(Quoted(ShowPath(namesFrom->path)) + ": no names in it");
            return kExitFailed;
        }
    }

    // With --keep-going a damaged table gives what it holds, every entry with its own checks.
    archive::ArchiveSession session;
    const Status opened = session.Open(archivePath.path, keepGoing);
    const bool salvaged = keepGoing && opened == Status::ReadFailed &&
                          (!session.Rows().empty() || session.Declared() > 0);
    if (opened != Status::Ok && !salvaged) {
        Fail(ArchiveFailure(archivePath.path, opened));
        return kExitFailed;
    }
    const auto& rows = session.Rows();
    const std::size_t lost =
        wanted.empty() && session.Declared() > rows.size() ? session.Declared() - rows.size() : 0;

    // The named entries in list order, as a selection in the window. A name that matches
    // nothing is said and fails the command, but the others are still extracted.
    std::vector<std::size_t> selected;
    bool missing = false;
    if (wanted.empty()) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            selected.push_back(i);
        }
    } else {
        WantedRows picked = SelectWanted(rows, wanted);
        for (std::size_t n = 0; n < wanted.size(); ++n) {
            if (!picked.matched[n]) {
                Fail(shownArchive + ": " + Quoted(wanted[n].shown) + ": no such entry");
                missing = true;
            }
        }
        if (picked.rows.empty()) {
            return kExitFailed;
        }
        selected = std::move(picked.rows);
    }

    Argument target = folder;
    if (direct && !DirectFolder(folder, archivePath, target)) {
        return kExitFailed;
    }
    const int status =
        ExtractRows(session, std::move(selected), target, {keepGoing, form, skipExisting}, lost);
    return status == kExitOk && missing ? kExitFailed : status;
}

} // namespace tesserine::cli
