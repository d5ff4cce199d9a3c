// "list": the rows as the window shows them, or tab-separated plain numbers.
#include "cli/Cli.h"

#include "archive/ArchiveSession.h"
#include "cli/Console.h"
#include "cli/Messages.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace tesserine::cli {
namespace {

using archive::LGPEntry;

constexpr auto& kHeaders = archive::kColumnHeaders;

// Width on a terminal: UTF-8 continuation bytes take no column.
std::size_t Columns(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        // In UTF-8, "é" is C3 A9: C3 & C0 is C0 and counts, A9 & C0 is 80 and does not, so the
        // letter takes one column.
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// The width of AddCommas(n) without making the text.
std::size_t CommasWidth(std::int64_t n) {
    // Zero has to leave here: digits would stay 0 and digits - 1 below would wrap round.
    if (n == 0) {
        return 0;
    }
    std::size_t sign = n < 0 ? 1 : 0;
    // Negating after the cast to unsigned also holds for the smallest int64_t, whose positive
    // value does not fit the signed type.
    std::uint64_t m = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    std::size_t digits = 0;
    for (; m != 0; m /= 10) {
        ++digits;
    }
    // One comma for each full three digits beyond the first digit: -1234567 has 1 sign, 7 digits
    // and 6 / 3 = 2 commas, so 10.
    return sign + digits + (digits - 1) / 3;
}

// Goes over the rows twice: the first pass keeps the shown names and finds the widest cell of each
// column, the second formats and writes. The numbers are made only in the second pass, so just the
// names stay in memory.
void WriteTable(const std::vector<LGPEntry>& rows, Output& out) {
    std::vector<std::string> names;
    names.reserve(rows.size());
    std::array<std::size_t, 4> width{};
    for (std::size_t c = 0; c < 4; ++c) {
        width[c] = kHeaders[c].size();
    }
    for (const auto& row : rows) {
        names.push_back(ShowName(archive::ShownName(row)));
        width[0] = std::max(width[0], Columns(names.back()));
        width[1] = std::max(width[1], CommasWidth(row.Size));
        width[2] = std::max(width[2], CommasWidth(row.StartPosition));
        width[3] = std::max(width[3], CommasWidth(row.EndPosition));
    }
    // Names to the left, numbers to the right of their columns.
    std::string line;
    auto write = [&](const std::array<std::string_view, 4>& cells) {
        line.assign(cells[0]);
        line.append(width[0] - Columns(cells[0]), ' ');
        for (std::size_t c = 1; c < 4; ++c) {
            // No cell may be wider than its column, or this unsigned count wraps; CommasWidth must
            // therefore agree with AddCommas. A 5-character number in a column of 9 gets 2 + 9 - 5
            // = 6 spaces.
            line.append(2 + width[c] - cells[c].size(), ' ');
            line += cells[c];
        }
        line += '\n';
        out.Write(line);
    };
    write(kHeaders);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        const std::string size = archive::AddCommas(row.Size);
        const std::string start = archive::AddCommas(row.StartPosition);
        const std::string end = archive::AddCommas(static_cast<double>(row.EndPosition));
        write({names[i], size, start, end});
    }
}

void AppendNumber(std::string& out, std::int64_t n) {
    char digits[24];
    // An int64_t needs at most 20 characters with its sign, so 24 are enough and the conversion
    // cannot fail.
    auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    out.append(digits, end);
}

void WriteTsv(const std::vector<LGPEntry>& rows, Output& out) {
    std::string text = "Name\tSize (bytes)\tStart Position\tEnd Position\n";
    text.reserve(rows.size() * 40);
    for (const auto& row : rows) {
        if (!row.Folder.empty()) {
            AppendName(text, row.Folder);
            text += '/';
        }
        AppendName(text, row.Name);
        text += '\t';
        AppendNumber(text, row.Size);
        text += '\t';
        AppendNumber(text, row.StartPosition);
        text += '\t';
        AppendNumber(text, row.EndPosition);
        text += '\n';
    }
    out.Write(text);
}

} // namespace

int ListCommand(const Argument& archivePath, bool tsv) {
    archive::ArchiveSession session;
    const archive::Status status = session.Open(archivePath.path);
    if (status != archive::Status::Ok) {
        Fail(ArchiveFailure(archivePath.path, status));
        return kExitFailed;
    }
    Output out;
    if (tsv) {
        WriteTsv(session.Rows(), out);
        return kExitOk;
    }
    WriteTable(session.Rows(), out);
    // The closing count belongs to the table alone, so --tsv output holds nothing but the header
    // and rows.
    out.Write(archive::ContainedText(session.Rows().size()) +
              ShowPath(archivePath.path.filename()) + "\n");
    return kExitOk;
}

} // namespace tesserine::cli
