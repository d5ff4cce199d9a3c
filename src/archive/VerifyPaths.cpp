// The verify's checks of the paths section: its extent, its groups and records, and the
// group numbers of the table's entries.
#include "archive/Layout.h"
#include "archive/VerifyDetail.h"

#include <algorithm>
#include <utility>

namespace tesserine::archive::verify {
namespace {

namespace L = layout;

// The section's end, or -1 when it does not end by `limit`.
std::int64_t SectionEnd(Window& window, std::int64_t start, std::int64_t limit,
                        std::size_t& groups) {
    const unsigned char* p = window.At(start, 2);
    if (p == nullptr || start + 2 > limit) {
        return -1;
    }
    groups = UInt16At(p);
    std::int64_t at = start + 2;
    for (std::size_t g = 0; g < groups; ++g) {
        p = window.At(at, 2);
        if (p == nullptr || at + 2 > limit) {
            return -1;
        }
        at += 2 + L::kPathRecordSize * UInt16At(p);
        if (at > limit) {
            return -1;
        }
    }
    return at;
}

} // namespace

void CheckPaths(Window& window, std::int64_t start, std::int64_t limit, std::vector<Item>& items,
                Report& report, std::int64_t& end) {
    end = start;
    const auto grouped = static_cast<std::size_t>(std::count_if(
        items.begin(), items.end(), [](const Item& item) { return item.group != 0; }));
    const std::string lost = grouped == 0 ? std::string()
                                          : ": " + Number(static_cast<std::int64_t>(grouped)) +
                                                " entries carry a group number and get no folder";
    if (limit <= start) {
        report.Archive(grouped == 0 ? Severity::Note : Severity::Error,
                       "there is no paths section before the data begins" + lost);
        return;
    }
    std::size_t groups = 0;
    const std::int64_t sectionEnd = SectionEnd(window, start, limit, groups);
    if (sectionEnd < 0) {
        report.Archive(grouped == 0 ? Severity::Warning : Severity::Error,
                       "the paths section does not end before the data at " + Number(limit) +
                           " and is not used" + lost);
        return;
    }
    end = sectionEnd;

    std::vector<std::uint32_t> records(items.size());
    std::int64_t at = start + 2;
    for (std::size_t g = 1; g <= groups; ++g) {
        const unsigned char* counted = window.At(at, 2);
        if (counted == nullptr) {
            break; // the file changed since its extent was taken
        }
        const std::size_t count = UInt16At(counted);
        at += 2;
        if (count == 0) {
            report.Archive(Severity::Note,
                           "group " + std::to_string(g) + " of the paths section has no records");
        }
        for (std::size_t r = 0; r < count; ++r, at += L::kPathRecordSize) {
            const unsigned char* record = window.At(at, L::kPathRecordSize);
            if (record == nullptr) {
                break;
            }
            const std::size_t index = UInt16At(record + L::kFolderSize);
            if (index >= items.size()) {
                report.Archive(Severity::Error, "record " + std::to_string(r + 1) + " of group " +
                                                    std::to_string(g) + " points at entry " +
                                                    std::to_string(index) + ", past the table");
                continue;
            }
            auto& item = items[index];
            if (item.group != g) {
                report.Entry(Severity::Warning, index,
                             "a record of group " + std::to_string(g) +
                                 " points at it, but it carries " +
                                 (item.group == 0 ? std::string("no group")
                                                  : "group " + std::to_string(item.group)));
            } else {
                // The listing takes the last record of an entry that holds a folder text,
                // and so does its Name here.
                if (std::string folder = FieldText(record, L::kFolderSize); !folder.empty()) {
                    item.folder = std::move(folder);
                }
                if (++records[index] == 2) {
                    report.Entry(Severity::Warning, index,
                                 "more than one record of group " + std::to_string(g) +
                                     " points at it; the last gives its folder");
                }
            }
        }
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::size_t g = items[i].group;
        if (g > groups) {
            report.Entry(Severity::Error, i,
                         "it carries group " + std::to_string(g) + ", but the paths section has " +
                             std::to_string(groups));
        } else if (g != 0 && records[i] == 0) {
            report.Entry(Severity::Error, i,
                         "it carries group " + std::to_string(g) +
                             ", but no record of that group points at it");
        }
    }
}

} // namespace tesserine::archive::verify
