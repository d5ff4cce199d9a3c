// "find": the entries a Name or pattern picks in archives and in the archives below folders.
#include "cli/Cli.h"

#include "archive/Find.h"
#include "cli/Console.h"
#include "cli/Json.h"
#include "cli/Messages.h"
#include "cli/NameArguments.h"

#include <charconv>
#include <system_error>

namespace tesserine::cli {
namespace {

namespace fs = std::filesystem;
using archive::LGPEntry;

void AppendNumber(std::string& out, std::int64_t n) {
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    out.append(digits, end);
}

void AppendShownName(std::string& out, const LGPEntry& row) {
    if (!row.Folder.empty()) {
        AppendName(out, row.Folder);
        out += '/';
    }
    AppendName(out, row.Name);
}

// "ARCHIVE: NAME (1,234 bytes)".
void AppendLine(std::string& out, const std::string& archive, const LGPEntry& row) {
    out += archive;
    out += ": ";
    AppendShownName(out, row);
    out += " (";
    out += row.Size == 0 ? "0" : archive::AddCommas(row.Size);
    out += " bytes)\n";
}

void AppendTsv(std::string& out, const std::string& archive, const LGPEntry& row) {
    out += archive;
    out += '\t';
    AppendShownName(out, row);
    for (std::int64_t n :
         {std::int64_t(row.Size), std::int64_t(row.StartPosition), row.EndPosition}) {
        out += '\t';
        AppendNumber(out, n);
    }
    out += '\n';
}

// One element of the array, indented as WriteJson indents a whole document.
void AppendJson(std::string& out, const std::string& archive, const LGPEntry& row, bool first) {
    const nlohmann::ordered_json match = {
        {"archive", archive},     {"name", ShowName(row.Name)}, {"folder", ShowName(row.Folder)},
        {"size", row.Size},       {"start", row.StartPosition}, {"end", row.EndPosition},
        {"index", row.TableIndex}};
    const std::string text =
        match.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    out += first ? "\n  " : ",\n  ";
    for (char c : text) {
        out += c;
        if (c == '\n') {
            out += "  ";
        }
    }
}

} // namespace

int FindCommand(const Argument& patternArgument, const std::vector<Argument>& paths, bool tsv,
                bool json) {
    const std::vector<archive::NamePattern> patterns = WantedFromArgument(patternArgument).patterns;
    bool trouble = false;

    // The archives in the order given, each folder's in the order of their names.
    std::vector<fs::path> archives;
    for (const auto& path : paths) {
        std::error_code ec;
        const fs::file_status status = fs::status(path.path, ec);
        if (ec || !fs::exists(status)) {
            Fail(
                ShowPath(path.path) + ": " +
                SystemReason(ec ? ec : std::make_error_code(std::errc::no_such_file_or_directory)));
            trouble = true;
        } else if (fs::is_directory(status)) {
            archive::ArchiveWalk walk = archive::ArchivesIn(path.path);
            for (const auto& [folder, error] : walk.problems) {
                Fail(ShowPath(folder) + ": " + SystemReason(error));
                trouble = true;
            }
            for (auto& found : walk.archives) {
                archives.push_back(std::move(found));
            }
        } else {
            archives.push_back(path.path);
        }
    }

    Output out;
    std::string text;
    if (tsv) {
        text = "Archive\tName\tSize (bytes)\tStart Position\tEnd Position\n";
    } else if (json) {
        text = "[";
    }
    std::size_t matches = 0;
    archive::FindInArchives(archives, patterns, [&](std::size_t i, archive::ListResult& found) {
        if (found.status != archive::Status::Ok) {
            out.Flush(); // the matches before it come first
            Fail(ArchiveFailure(archives[i], found.status));
            trouble = true;
            return true;
        }
        const std::string shown = ShowPath(archives[i]);
        for (const auto& row : found.entries) {
            if (tsv) {
                AppendTsv(text, shown, row);
            } else if (json) {
                AppendJson(text, shown, row, matches == 0);
            } else {
                AppendLine(text, shown, row);
            }
            ++matches;
        }
        out.Write(text);
        text.clear();
        return true;
    });
    if (json) {
        text += matches == 0 ? "]\n" : "\n]\n";
    }
    out.Write(text);
    return trouble ? kExitUsage : matches != 0 ? kExitOk : kExitFailed;
}

} // namespace tesserine::cli
