// "extract": every entry or the named ones into an existing folder.
#include "cli/Cli.h"

#include "archive/ArchiveSession.h"
#include "cli/Console.h"

#include <algorithm>
#include <chrono>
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

// The entry names a NAME argument can stand for: its 1252 text, and on POSIX systems also
// its bytes as given when they are no UTF-8 of 1252 characters.
std::vector<std::string> Wanted(const Argument& argument) {
    std::vector<std::string> texts;
    std::string text;
#ifdef _WIN32
    if (archive::Cp1252FromWide(argument.path.native(), text)) {
        texts.push_back(text);
    }
#else
    if (archive::Cp1252FromUtf8(argument.ansi, text)) {
        texts.push_back(text);
    }
    if (text != argument.ansi) {
        texts.push_back(argument.ansi);
    }
#endif
    return texts;
}

// Names compare as the platform compares file names: letter case aside on Windows.
std::u32string MatchKey(std::string_view text) {
#ifdef _WIN32
    return archive::WindowsNameKey(text);
#else
    return std::u32string(text.begin(), text.end());
#endif
}

// The rows a NAME matches, by the row's Name with or without its folder.
bool Matches(const LGPEntry& row, const std::set<std::u32string>& keys) {
    return keys.count(MatchKey(row.Name)) != 0 ||
           (!row.Folder.empty() && keys.count(MatchKey(archive::ShownName(row))) != 0);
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

    archive::ArchiveSession session;
    const Status opened = session.Open(archivePath.path);
    if (opened != Status::Ok) {
        Fail(shownArchive + ": " + archive::StatusLine(opened));
        return kExitFailed;
    }
    const auto& rows = session.Rows();

    // The named entries in list order, as a selection in the window; every name must match.
    std::vector<std::size_t> selected;
    if (names.empty()) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            selected.push_back(i);
        }
    } else {
        std::set<std::u32string> keys;
        bool missing = false;
        for (const auto& name : names) {
            std::set<std::u32string> own;
            for (const auto& text : Wanted(name)) {
                own.insert(MatchKey(text));
            }
            if (std::none_of(rows.begin(), rows.end(),
                             [&own](const LGPEntry& row) { return Matches(row, own); })) {
                Fail(shownArchive + ": " + ShowPath(name.path) + ": no such entry");
                missing = true;
            }
            keys.insert(own.begin(), own.end());
        }
        if (missing) {
            return kExitFailed;
        }
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (Matches(rows[i], keys)) {
                selected.push_back(i);
            }
        }
    }

    OutputFolder output(folder.path);
    const archive::ExtractPlan plan = session.Plan(selected, output);
    Progress progress(plan.rows.size(), ErrorIsTerminal());
    archive::ExtractCallbacks callbacks;
    callbacks.beforeEntry = [&](std::size_t index, const std::string& status) {
        progress.Show(index, status);
    };
    const auto result = session.Run(plan, output, callbacks);
    progress.Clear();

    for (const auto& line : archive::RenamedLines(plan, result.written)) {
        ErrorLine(ShowName(line));
    }
    if (result.status != Status::Ok) {
        Fail(shownArchive + ": " + archive::StatusLine(result.status, ShowName(result.failedName)));
        return kExitFailed;
    }
    Output out;
    out.Write(archive::RunClosingText(result, result.seconds) + "\n");
    return kExitOk;
}

} // namespace tesserine::cli
