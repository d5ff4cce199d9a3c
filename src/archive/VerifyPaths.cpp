// The verify's checks of the paths section: its extent, its groups and records, and the
// group numbers of the table's entries. Folders come from the listing's own rule.
#include "archive/Paths.h"
#include "archive/VerifyDetail.h"

#include <algorithm>

namespace tesserine::archive::verify {

void CheckPaths(const ArchiveReader& archive, std::int64_t start, std::int64_t limit,
                std::vector<Item>& items, Report& report, std::int64_t& end) {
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
    const PathsSection section = ReadPathsSection(archive, start, limit);
    if (!section.used) {
        report.Archive(grouped == 0 ? Severity::Warning : Severity::Error,
                       "the paths section does not end before the data at " + Number(limit) +
                           " and is not used" + lost);
        return;
    }
    end = section.end;

    std::vector<std::uint16_t> groupOf(items.size());
    std::transform(items.begin(), items.end(), groupOf.begin(),
                   [](const Item& item) { return item.group; });
    const std::vector<std::uint32_t> folderRecord = FolderRecords(section, groupOf);
    for (std::size_t i = 0; i < folderRecord.size(); ++i) {
        if (folderRecord[i] != kNoRecord) {
            items[i].folder = section.records[folderRecord[i]].folder;
        }
    }

    std::vector<std::uint8_t> counted(section.groups + 1);
    for (const auto& record : section.records) {
        counted[record.group] = 1;
    }
    for (std::size_t g = 1; g <= section.groups; ++g) {
        if (!counted[g]) {
            report.Archive(Severity::Note,
                           "group " + std::to_string(g) + " of the paths section has no records");
        }
    }
    std::vector<std::uint32_t> pointing(items.size()), giving(items.size());
    for (const auto& record : section.records) {
        const std::string of = " of group " + std::to_string(record.group);
        switch (UseOf(record, groupOf)) {
        case RecordUse::PastTable:
            report.Archive(Severity::Error, "record " + std::to_string(record.number) + of +
                                                " points at entry " + std::to_string(record.index) +
                                                ", past the table");
            break;
        case RecordUse::OtherGroup: {
            const std::uint16_t carried = items[record.index].group;
            report.Entry(
                Severity::Warning, record.index,
                "a record" + of + " points at it, but it carries " +
                    (carried == 0 ? std::string("no group") : "group " + std::to_string(carried)));
            break;
        }
        case RecordUse::NoFolderText:
            ++pointing[record.index];
            report.Entry(Severity::Warning, record.index,
                         "record " + std::to_string(record.number) + of +
                             " points at it with an empty folder text, which is passed over");
            break;
        case RecordUse::Folder:
            ++pointing[record.index];
            if (++giving[record.index] == 2) {
                report.Entry(Severity::Warning, record.index,
                             "more than one record" + of +
                                 " points at it; the last with a folder text gives its folder");
            }
            break;
        }
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::size_t g = items[i].group;
        if (g > section.groups) {
            report.Entry(Severity::Error, i,
                         "it carries group " + std::to_string(g) + ", but the paths section has " +
                             std::to_string(section.groups));
        } else if (g != 0 && pointing[i] == 0) {
            report.Entry(Severity::Error, i,
                         "it carries group " + std::to_string(g) +
                             ", but no record of that group points at it");
        }
    }
}

} // namespace tesserine::archive::verify
