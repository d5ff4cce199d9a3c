// Inside the verify pass: the entries as it reads them, its reads and its report.
#pragma once

#include "archive/Verify.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tesserine::archive::verify {

struct Item {
    std::string name;   // the table's name
    std::string folder; // the listing's folder of the entry; empty without one
    std::int32_t D = 0;
    std::int32_t L = 0;
    std::uint16_t group = 0;
    bool blockRead = false; // L and the block header were read
    bool named = false;     // the block header names the entry (letter case aside)
};

// Forward reads through a window of the archive, so that walking the table, the paths
// section or the sorted block headers costs one read per window instead of one per field.
class Window {
public:
    // Block headers close together are read in runs of up to kSize bytes; kGap is how far
    // apart two may lie in one run, beyond which a read of its own costs less than copying
    // the data between them. A read costs far more under Windows (a round trip to the
    // server under Wine); elsewhere a smaller run stays in the processor's cache.
    static constexpr std::size_t kSpan = 64 * 1024;
#ifdef _WIN32
    static constexpr std::size_t kSize = 1024 * 1024;
    static constexpr std::int64_t kGap = 256 * 1024;
#else
    static constexpr std::size_t kSize = 64 * 1024;
    static constexpr std::int64_t kGap = 8 * 1024;
#endif
    explicit Window(const ArchiveReader& archive) : archive_(archive), buffer_(kSize) {}
    // `size` bytes at `offset`, or null when the archive does not hold them all. A refill
    // reads `span` bytes (at least `size`, at most kSize) from `offset`.
    const unsigned char* At(std::int64_t offset, std::size_t size, std::size_t span = kSpan);

private:
    const ArchiveReader& archive_;
    std::vector<unsigned char> buffer_;
    std::int64_t start_ = 0;
    std::size_t got_ = 0;
};

class Report {
public:
    explicit Report(const std::vector<Item>& items) : items_(items) {}
    void Archive(Severity s, std::string text) {
        findings_.push_back({s, -1, {}, std::move(text), 1, {}});
    }
    void Entry(Severity s, std::size_t index, std::string text) {
        findings_.push_back(
            {s, static_cast<std::int64_t>(index), {}, std::move(text), 1, {}}); // named later
    }
    // A finding that stands for `count` problems of one cause; `index` -1 for the archive.
    void Cause(std::int64_t index, std::string cause, std::size_t count, std::string text) {
        findings_.push_back({Severity::Error, index, {}, std::move(text), count, std::move(cause)});
    }
    // Leaves only the findings `keep` says yes to.
    template <typename Keep> void KeepOnly(Keep keep) {
        std::erase_if(findings_, [&](const Finding& f) { return !keep(f); });
    }
    // The shown Name of entry `index`, for texts that name another entry.
    std::string Name(std::size_t index) const {
        return ShownName(items_[index].folder, items_[index].name);
    }
    // "entry 12 (NAME)".
    std::string Other(std::size_t index) const {
        return "entry " + std::to_string(index) + " (" + Name(index) + ")";
    }
    std::vector<Finding> Take();

private:
    const std::vector<Item>& items_;
    std::vector<Finding> findings_;
};

// AddCommas, with 0 as "0".
std::string Number(std::int64_t n);

// The paths section from `start`, read as the listing reads it, which also gives the items
// their folders. `limit` is where the data begins (the smallest D): a section that does not
// end by then is not used.
void CheckPaths(const ArchiveReader& archive, std::int64_t start, std::int64_t limit,
                std::vector<Item>& items, Report& report, std::int64_t& end);
// Same names, case twins and unsafe names and folders.
void CheckNames(const std::vector<Item>& items, Report& report);

} // namespace tesserine::archive::verify
