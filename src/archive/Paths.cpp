// The paths section: its extent, its records, and the record that gives each entry its folder.
#include "archive/Paths.h"

#include "archive/Layout.h"

namespace tesserine::archive {

using namespace layout;

PathsSection ReadPathsSection(const ArchiveReader& archive, std::int64_t start,
                              std::int64_t limit) {
    PathsSection section;
    std::int64_t at = start;
    unsigned char count[2];
    if (at + 2 > limit || archive.ReadAt(at, count, 2) != 2) {
        return section;
    }
    at += 2;
    section.groups = UInt16At(count);
    std::vector<unsigned char> bytes;
    for (std::size_t g = 1; g <= section.groups; ++g) {
        if (at + 2 > limit || archive.ReadAt(at, count, 2) != 2) {
            return {};
        }
        at += 2;
        const std::int64_t size = std::int64_t(UInt16At(count)) * kPathRecordSize;
        if (at + size > limit) {
            return {};
        }
        bytes.resize(static_cast<std::size_t>(size));
        if (archive.ReadAt(at, bytes.data(), bytes.size()) != bytes.size()) {
            return {};
        }
        at += size;
        std::uint16_t number = 0;
        for (std::int64_t r = 0; r < size; r += kPathRecordSize) {
            const unsigned char* record = bytes.data() + r;
            section.records.push_back({static_cast<std::uint16_t>(g), ++number,
                                       UInt16At(record + kFolderSize),
                                       FieldText(record, kFolderSize)});
        }
    }
    section.used = true;
    section.end = at;
    return section;
}

RecordUse UseOf(const PathRecord& record, const std::vector<std::uint16_t>& groupOf) {
    if (record.index >= groupOf.size()) {
        return RecordUse::PastTable;
    }
    if (groupOf[record.index] != record.group) {
        return RecordUse::OtherGroup;
    }
    return record.folder.empty() ? RecordUse::NoFolderText : RecordUse::Folder;
}

std::vector<std::uint32_t> FolderRecords(const PathsSection& section,
                                         const std::vector<std::uint16_t>& groupOf) {
    std::vector<std::uint32_t> recordOf;
    for (std::size_t r = 0; r < section.records.size(); ++r) {
        if (UseOf(section.records[r], groupOf) == RecordUse::Folder) {
            if (recordOf.empty()) {
                recordOf.assign(groupOf.size(), kNoRecord);
            }
            recordOf[section.records[r].index] = static_cast<std::uint32_t>(r);
        }
    }
    return recordOf;
}

} // namespace tesserine::archive
