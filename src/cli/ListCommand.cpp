// "list": the rows as the window shows them, or tab-separated plain numbers.
#include "cli/Cli.h"

#include "archive/Archive.h"
#include "cli/Console.h"

#include <algorithm>
#include <array>

namespace tesserine::cli {
namespace {

using archive::LGPEntry;

constexpr std::array<std::string_view, 4> kHeaders = {"Name", "Size (bytes)", "Start Position",
                                                      "End Position"};

// Width on a terminal: UTF-8 continuation bytes take no column.
std::size_t Columns(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

void Pad(std::string& line, std::size_t n) {
    line.append(n, ' ');
}

void WriteTable(const std::vector<LGPEntry>& rows, Output& out) {
    std::vector<std::array<std::string, 4>> texts;
    texts.reserve(rows.size());
    std::array<std::size_t, 4> width{};
    for (std::size_t c = 0; c < 4; ++c) {
        width[c] = kHeaders[c].size();
    }
    for (const auto& row : rows) {
        texts.push_back({ShowName(row.Name), archive::AddCommas(row.Size),
                         archive::AddCommas(row.StartPosition),
                         archive::AddCommas(static_cast<double>(row.EndPosition))});
        for (std::size_t c = 0; c < 4; ++c) {
            width[c] = std::max(width[c], Columns(texts.back()[c]));
        }
    }
    // Names to the left, numbers to the right of their columns.
    auto line = [&](const std::array<std::string_view, 4>& cells) {
        std::string text(cells[0]);
        Pad(text, width[0] - Columns(cells[0]));
        for (std::size_t c = 1; c < 4; ++c) {
            Pad(text, 2 + width[c] - Columns(cells[c]));
            text += cells[c];
        }
        text += '\n';
        out.Write(text);
    };
    line(kHeaders);
    for (const auto& t : texts) {
        line({t[0], t[1], t[2], t[3]});
    }
}

void WriteTsv(const std::vector<LGPEntry>& rows, Output& out) {
    out.Write("Name\tSize (bytes)\tStart Position\tEnd Position\n");
    for (const auto& row : rows) {
        out.Write(ShowName(row.Name) + '\t' + std::to_string(row.Size) + '\t' +
                  std::to_string(row.StartPosition) + '\t' + std::to_string(row.EndPosition) +
                  '\n');
    }
}

} // namespace

int ListCommand(const Argument& archivePath, bool tsv) {
    auto listed = archive::ListArchive(archivePath.path);
    if (listed.status != archive::Status::Ok) {
        Fail(ShowPath(archivePath.path) + ": " +
             (listed.status == archive::Status::OpenFailed
                  ? std::string("cannot open")
                  : std::string(archive::StatusText(listed.status))));
        return kExitFailed;
    }
    archive::SortRowsByName(listed.entries);

    Output out;
    if (tsv) {
        WriteTsv(listed.entries, out);
        return kExitOk;
    }
    WriteTable(listed.entries, out);
    out.Write(std::to_string(listed.entries.size()) + " files are contained in " +
              ShowPath(archivePath.path.filename()) + "\n");
    return kExitOk;
}

} // namespace tesserine::cli
