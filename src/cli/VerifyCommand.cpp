// "verify": the findings grouped by severity and the closing line, or the same as JSON.
#include "archive/Verify.h"
#include "cli/Console.h"
#include "cli/Json.h"

namespace tesserine::cli {
namespace {

using archive::Severity;

// Starts a heading whenever the severity changes, so the findings have to arrive grouped by
// severity or headings would repeat. The severity's number is the index into kHeadings, so the two
// must keep the same order.
void WriteText(const archive::VerifyResult& result, const std::string& closing) {
    static constexpr const char* kHeadings[] = {"Errors", "Warnings", "Notes"};
    Output out;
    // Matches no heading's index, so the first finding prints its heading.
    int heading = -1;
    for (const auto& f : result.findings) {
        if (static_cast<int>(f.severity) != heading) {
            heading = static_cast<int>(f.severity);
            out.Write(std::string(kHeadings[heading]) + ":\n");
        }
        // A negative index marks a finding about the archive as a whole, which has no entry to
        // name.
        const std::string where =
            f.index < 0 ? std::string("archive")
                        : "entry " + std::to_string(f.index) + " " + ShowName(f.entry);
        out.Write("  " + where + ": " + ShowName(f.text) + "\n");
    }
    out.Write(closing + "\n");
}

void WriteJsonReport(const Argument& archivePath, const archive::VerifyResult& result,
                     const std::string& closing) {
    nlohmann::ordered_json findings = nlohmann::ordered_json::array();
    for (const auto& f : result.findings) {
        // Stay JSON null for a finding about the whole archive, so each finding has the same keys;
        // the cause is treated likewise.
        nlohmann::ordered_json entry = nullptr, index = nullptr;
        if (f.index >= 0) {
            index = f.index;
            entry = ShowName(f.entry);
        }
        nlohmann::ordered_json cause = nullptr;
        if (!f.cause.empty()) {
            cause = f.cause;
        }
        findings.push_back({{"severity", archive::SeverityText(f.severity)},
                            {"index", index},
                            {"entry", entry},
                            {"text", ShowName(f.text)},
                            {"count", f.count},
                            {"cause", cause}});
    }
    WriteJson({{"archive", ShowPath(archivePath.path)},
               {"errors", result.errors},
               {"warnings", result.warnings},
               {"notes", result.notes},
               {"findings", std::move(findings)},
               {"summary", closing}});
}

} // namespace

// Either form gets the same closing text. An archive that cannot be verified ends with the failure
// message and no report, even with --json.
int VerifyCommand(const Argument& archivePath, bool json) {
    const auto result = archive::VerifyArchive(archivePath.path);
    if (result.status != archive::Status::Ok) {
        FailArchive(archivePath, result.status);
        return kExitFailed;
    }
    const std::string closing =
        archive::VerifyClosingText(result, ShowPath(archivePath.path.filename()));
    if (json) {
        WriteJsonReport(archivePath, result, closing);
    } else {
        WriteText(result, closing);
    }
    // Warnings and notes alone still count as success.
    return result.errors == 0 ? kExitOk : kExitFailed;
}

} // namespace tesserine::cli
