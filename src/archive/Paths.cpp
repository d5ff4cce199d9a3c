// The paths section: its extent, its records, and the record that gives each entry its folder.
#include "archive/Paths.h"

#include "archive/Layout.h"

#include <algorithm>

namespace tesserine::archive {

using namespace layout;

namespace {

// The section's bytes through one buffer: a group takes two reads, and thousands of
// groups cost as many round trips to the system (to Wine's server under Wine) one by one.
class SectionBytes {
public:
    SectionBytes(const ArchiveReader& archive, std::int64_t limit)
        : archive_(archive), limit_(limit) {}

    // The `size` bytes at `at` into `out`; false when the file ends before them.
    bool Read(std::int64_t at, unsigned char* out, std::size_t size) {
        if (size > kBuffer) {
            return archive_.ReadAt(at, out, size) == size;
        }
        const std::int64_t end = at + static_cast<std::int64_t>(size);
        if (at < from_ || end > from_ + got_) {
            // Small at first: most sections hold a few groups or none, and the bytes behind
            // one are data that a bigger read would copy (and a fresh buffer fault in) in vain.
            reach_ = std::min(kBuffer, std::max(2 * reach_, size));
            buffer_.resize(reach_);
            from_ = at;
            const auto want = static_cast<std::size_t>(
                std::min<std::int64_t>(static_cast<std::int64_t>(reach_), limit_ - at));
            got_ = static_cast<std::int64_t>(archive_.ReadAt(at, buffer_.data(), want));
            if (end > from_ + got_) {
                return false;
            }
        }
        std::copy_n(buffer_.data() + (at - from_), size, out);
        return true;
    }

private:
    static constexpr std::size_t kBuffer = 256 * 1024, kFirst = 4 * 1024;
    const ArchiveReader& archive_;
    std::int64_t limit_;
    std::vector<unsigned char> buffer_;
    std::int64_t from_ = 0, got_ = 0; // the buffer holds [from_, from_ + got_)
    std::size_t reach_ = kFirst / 2;  // the last refill's size, doubled at each refill
};

} // namespace

PathsSection ReadPathsSection(const ArchiveReader& archive, std::int64_t start,
                              std::int64_t limit) {
    PathsSection section;
    SectionBytes source(archive, limit);
    std::int64_t at = start;
    unsigned char count[2];
    if (at + 2 > limit || !source.Read(at, count, 2)) {
        return section;
    }
    at += 2;
    section.groups = UInt16At(count);
    std::vector<unsigned char> bytes;
    for (std::size_t g = 1; g <= section.groups; ++g) {
        if (at + 2 > limit || !source.Read(at, count, 2)) {
            return {};
        }
        at += 2;
        const std::int64_t size = std::int64_t(UInt16At(count)) * kPathRecordSize;
        if (at + size > limit) {
            return {};
        }
        bytes.resize(static_cast<std::size_t>(size));
        if (!source.Read(at, bytes.data(), bytes.size())) {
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
