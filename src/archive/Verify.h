// The integrity report of an archive: every check of its layout in one pass, each problem a
// finding, none of them stopping the pass.
#pragma once

#include "archive/Archive.h"
#include "archive/Layout.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tesserine::archive {

enum class Severity { Error, Warning, Note };

// "error", "warning", "note".
const char* SeverityText(Severity s);

struct Finding {
    Severity severity = Severity::Note;
    std::int64_t index = -1; // 0-based table index; -1 for the archive as a whole
    std::string entry;       // the entry's shown Name (8-bit, code page 1252); empty with -1
    std::string text;        // one line, 8-bit like the names it quotes
    // A finding that stands for others of the same cause: how many problems it counts (1
    // for a plain one) and what the cause is ("overlap", "truncated", "not-lgp"; empty for
    // a plain one).
    std::size_t count = 1;
    std::string cause;
};

struct VerifyResult {
    Status status = Status::Ok; // OpenFailed when the archive cannot be opened at all
    // Errors, then warnings, then notes; within each the findings that name a cause of
    // others first, then by table index. The counts below are of the findings shown.
    std::vector<Finding> findings;
    std::size_t errors = 0;
    std::size_t warnings = 0;
    std::size_t notes = 0;
};

VerifyResult VerifyArchive(const Path& archive);
class ArchiveReader;
// The same on an archive already open; `lengths`, when given, receives each table entry's
// block length (-1 where its block header could not be read). Without `names`, the checks
// of the entries' names, which find warnings only, are left out. `early`, when given, holds
// block headers already read from this same file, which the pass takes instead of reading
// them again.
struct EarlyBlockHeaders {
    std::vector<std::int64_t> offsets; // ascending
    std::vector<std::array<unsigned char, layout::kBlockHeaderSize>> bytes;
};
VerifyResult VerifyArchive(const ArchiveReader& archive, std::vector<std::int64_t>* lengths,
                           bool names = true, const EarlyBlockHeaders* early = nullptr);

// "N errors, N warnings, N notes" (singular for one).
std::string VerifyCountsText(const VerifyResult& result);
// The counts, " in " and FILE.
std::string VerifyClosingText(const VerifyResult& result, std::string_view fileName);
// The same for a window, whose file names are wide texts.
std::wstring VerifyClosingText(const VerifyResult& result, std::wstring_view fileName);

} // namespace tesserine::archive
