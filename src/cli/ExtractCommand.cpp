// "extract": every entry or the named ones into an existing folder.
#include "cli/Cli.h"

#include "archive/Archive.h"
#include "cli/Console.h"

#include <chrono>
#include <limits>
#include <set>
#include <system_error>

namespace tesserine::cli {
namespace {

using archive::LGPEntry;
using archive::Status;

// A single updating line on a terminal, redrawn at most ten times a second.
class Progress {
public:
    Progress(std::size_t total, bool enabled) : total_(total), enabled_(enabled) {}
    ~Progress() { Clear(); }

    void Show(std::size_t index, const std::string& status) {
        if (!enabled_) {
            return;
        }
        auto now = std::chrono::steady_clock::now();
        if (shown_ && now - last_ < std::chrono::milliseconds(100)) {
            return;
        }
        last_ = now;
        // Appended piece by piece: GCC 12 gives a false -Wrestrict for "\r" + std::string.
        std::string text = "\r[";
        text += std::to_string(index + 1) + "/" + std::to_string(total_) + "] " + ShowName(status);
        std::size_t width = text.size() - 1;
        if (width < width_) {
            text.append(width_ - width, ' ');
        }
        width_ = width;
        WriteError(text);
        shown_ = true;
    }

    void Clear() {
        if (shown_) {
            std::string blank(width_ + 2, ' ');
            blank.front() = blank.back() = '\r';
            WriteError(blank);
            shown_ = false;
        }
    }

private:
    std::size_t total_;
    bool enabled_;
    bool shown_ = false;
    std::size_t width_ = 0;
    std::chrono::steady_clock::time_point last_;
};

std::string EntryFailure(Status status, const std::string& name) {
    switch (status) {
    case Status::Corrupt:
        return name + " is corrupt";
    case Status::UnsafeName:
        return name + ": name would leave the folder";
    case Status::WriteFailed:
        return name + ": cannot be written into the folder";
    case Status::NegativeLength:
        return name + ": has a negative length";
    case Status::NumberTooLarge:
        return name + ": its End Position does not fit in 32 bits";
    case Status::OpenFailed:
        return "cannot open";
    default:
        return name + ": " + archive::StatusText(status);
    }
}

} // namespace

int ExtractCommand(const Argument& archivePath, const Argument& folder,
                   const std::vector<Argument>& names) {
    const std::string shownArchive = ShowPath(archivePath.path);
    std::error_code ec;
    if (!std::filesystem::is_directory(folder.path, ec)) {
        Fail(ShowPath(folder.path) + ": no such folder");
        return kExitFailed;
    }

    auto listed = archive::ListArchive(archivePath.path);
    if (listed.status != Status::Ok) {
        Fail(shownArchive + ": " +
             (listed.status == Status::OpenFailed ? std::string("cannot open")
                                                  : std::string(StatusText(listed.status))));
        return kExitFailed;
    }
    archive::SortRowsByName(listed.entries);

    // The named entries in list order, as a selection in the window; every name must exist.
    std::vector<LGPEntry> rows;
    if (names.empty()) {
        rows = std::move(listed.entries);
    } else {
        std::set<std::string> wanted, found;
        for (const auto& n : names) {
            wanted.insert(n.ansi);
        }
        for (auto& row : listed.entries) {
            if (wanted.count(row.Name) != 0) {
                found.insert(row.Name);
                rows.push_back(std::move(row));
            }
        }
        bool missing = false;
        for (const auto& n : wanted) {
            if (found.count(n) == 0) {
                Fail(shownArchive + ": " + ShowName(n) + ": no such entry");
                missing = true;
            }
        }
        if (missing) {
            return kExitFailed;
        }
    }

    std::int64_t total = 0;
    for (const auto& row : rows) {
        total += row.Size;
    }
    if (total > std::numeric_limits<std::int32_t>::max()) {
        Fail(shownArchive + ": the entries hold " + archive::AddCommas(double(total)) +
             " bytes, more than 2,147,483,647");
        return kExitFailed;
    }

    Progress progress(rows.size(), ErrorIsTerminal());
    archive::ExtractCallbacks callbacks;
    callbacks.beforeEntry = [&](std::size_t index, const std::string& status) {
        progress.Show(index, status);
    };
    auto result = archive::ExtractRun(archivePath.path, rows, folder.path, callbacks);
    progress.Clear();

    if (result.status != Status::Ok) {
        std::string name = result.failedIndex < rows.size()
                               ? ShowName(rows[result.failedIndex].Name)
                               : std::string();
        Fail(shownArchive + ": " + EntryFailure(result.status, name));
        return kExitFailed;
    }
    Output out;
    out.Write(archive::ExtractClosingText(result.count, result.total, result.seconds) + "\n");
    return kExitOk;
}

} // namespace tesserine::cli
