// The verify pass: header, table, lookup table, paths section, data blocks, terminator.
#include "archive/Layout.h"
#include "archive/Sort.h"
#include "archive/TableOfContents.h"
#include "archive/VerifyDetail.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace tesserine::archive {
namespace verify {

const unsigned char* Window::At(std::int64_t offset, std::size_t size, std::size_t span) {
    if (offset < 0 || size > kSize) {
        return nullptr;
    }
    if (offset < start_ || offset + std::int64_t(size) > start_ + std::int64_t(got_)) {
        start_ = offset;
        got_ = archive_.ReadAt(offset, buffer_.data(), std::clamp(span, size, kSize));
    }
    return offset + std::int64_t(size) <= start_ + std::int64_t(got_)
               ? buffer_.data() + (offset - start_)
               : nullptr;
}

std::vector<Finding> Report::Take() {
    for (auto& f : findings_) {
        if (f.index >= 0) {
            f.entry = Name(static_cast<std::size_t>(f.index));
        }
    }
    std::stable_sort(findings_.begin(), findings_.end(), [](const Finding& a, const Finding& b) {
        if (a.severity != b.severity) {
            return a.severity < b.severity;
        }
        if (a.cause.empty() != b.cause.empty()) {
            return !a.cause.empty();
        }
        return a.index < b.index;
    });
    return std::move(findings_);
}

std::string Number(std::int64_t n) {
    return n == 0 ? "0" : AddCommas(static_cast<double>(n));
}

} // namespace verify

namespace {

using namespace verify;
namespace L = layout;

constexpr const char* kCreatorNote =
    "the header's first twelve bytes are not the usual two zero bytes and SQUARESOFT";

std::string Range(std::int64_t from, std::int64_t to) {
    return Number(from) + " to " + Number(to - 1);
}

// "entry 4" or "entries 4 to 6".
std::string Claimed(std::size_t from, std::size_t to) {
    return from == to ? "entry " + Number(std::int64_t(from))
                      : "entries " + Number(std::int64_t(from)) + " to " + Number(std::int64_t(to));
}

class Verifier {
public:
    explicit Verifier(const ArchiveReader& archive, bool names = true,
                      const EarlyBlockHeaders* early = nullptr)
        : archive_(archive), length_(archive.Length()), window_(archive), report_(items_),
          names_(names), early_(early) {}

    VerifyResult Run() {
        VerifyResult result;
        if (ReadTable()) {
            const std::int64_t dataStart = CheckLookupAndPaths();
            CheckPositions();
            ReadBlocks();
            CheckBlocks(dataStart);
            if (names_) {
                CheckNames(items_, report_);
            }
        }
        CheckIsArchive();
        result.findings = report_.Take();
        for (const auto& f : result.findings) {
            ++(f.severity == Severity::Error     ? result.errors
               : f.severity == Severity::Warning ? result.warnings
                                                 : result.notes);
        }
        return result;
    }

    // Each table entry's block length, -1 where its block header was not read.
    void Lengths(std::vector<std::int64_t>& out) const {
        out.assign(items_.size(), -1);
        for (std::size_t i = 0; i < items_.size(); ++i) {
            if (items_[i].blockRead) {
                out[i] = items_[i].L;
            }
        }
    }

private:
    // Header and table; false when there is nothing more to check.
    bool ReadTable() {
        const TableOfContents toc = ReadTableOfContents(archive_);
        if (!toc.headerRead) {
            report_.Archive(Severity::Error, "the file (" + Number(length_) +
                                                 " bytes) is too short for the 16-byte header");
            return false;
        }
        if (std::memcmp(toc.header.data(), L::kCreator.data(), L::kCreator.size()) != 0) {
            report_.Archive(Severity::Note, kCreatorNote);
        }
        const std::int32_t count = toc.count;
        if (count < 0) {
            report_.Archive(Severity::Error, "the entry count " + Number(count) + " is negative");
            return false;
        }
        if (count == 0) {
            report_.Archive(Severity::Note, "the archive holds no entries");
        }
        if (count > 65535) {
            report_.Archive(Severity::Error, Number(count) +
                                                 " entries: the lookup table and the paths section "
                                                 "index at most 65,535");
        }
        tableEnd_ = toc.End();
        const std::int64_t readable = static_cast<std::int64_t>(toc.readable);
        if (readable < count) {
            tableCut_ = "the table of " + Number(count) + " entries needs " + Number(tableEnd_) +
                        " bytes but the file holds " + Number(length_);
            report_.Archive(Severity::Error,
                            tableCut_ + ": " + Number(readable) + " entries are checked");
        }
        items_.resize(toc.readable);
        for (std::size_t k = 0; k < toc.readable; ++k) {
            auto& item = items_[k];
            item.group = toc.Group(k);
            item.name = std::string(toc.Name(k));
            item.D = toc.Start(k);
        }
        return !items_.empty();
    }

    // The lookup table and the paths section behind the table; returns where data may begin.
    std::int64_t CheckLookupAndPaths() {
        const std::int64_t lookupEnd = tableEnd_ + L::kLookupTableSize;
        // As the listing takes it: the first data block of an offset that can be one.
        std::int64_t minD = INT64_MAX;
        for (const auto& item : items_) {
            if (item.D >= 0) {
                minD = std::min<std::int64_t>(minD, item.D);
            }
        }
        const unsigned char* lookup = window_.At(tableEnd_, L::kLookupTableSize);
        if (lookup == nullptr) {
            report_.Archive(Severity::Error, "the lookup table (" + Range(tableEnd_, lookupEnd) +
                                                 ") runs past the end of the file");
            return lookupEnd;
        }
        // Kept apart from the window: the paths come first, so that the lookup's findings
        // name entries with their folders.
        std::array<unsigned char, L::kLookupTableSize> slots;
        std::memcpy(slots.data(), lookup, slots.size());
        std::int64_t pathsEnd = lookupEnd;
        CheckPaths(archive_, lookupEnd, std::min(minD, length_), items_, report_, pathsEnd);
        CheckLookup(slots.data());
        return pathsEnd;
    }

    void CheckLookup(const unsigned char* lookup) {
        const std::size_t indexed = std::min<std::size_t>(items_.size(), 65535);
        const bool slotted =
            std::any_of(items_.begin(), items_.begin() + std::ptrdiff_t(indexed),
                        [](const Item& item) { return L::LookupSlot(item.name) >= 0; });
        if (slotted && std::all_of(lookup, lookup + L::kLookupTableSize,
                                   [](unsigned char b) { return b == 0; })) {
            report_.Archive(Severity::Error,
                            "the lookup table is empty: the game may not find any entry");
            return;
        }
        auto first = [&](int slot) { return UInt16At(lookup + L::kLookupSlotSize * slot); };
        auto count = [&](int slot) { return UInt16At(lookup + L::kLookupSlotSize * slot + 2); };
        for (std::size_t i = 0; i < indexed; ++i) {
            const int slot = L::LookupSlot(items_[i].name);
            if (slot < 0) {
                report_.Entry(Severity::Warning, i,
                              "its name has no lookup slot: the game may not find " +
                                  report_.Name(i));
                continue;
            }
            const std::size_t f = first(slot), n = count(slot);
            if (f == 0 || i + 1 < f || i + 1 >= f + n) {
                report_.Entry(Severity::Error, i,
                              "it lies outside its lookup slot " + std::to_string(slot) +
                                  ": the game may not find " + report_.Name(i));
            }
        }
        for (int slot = 0; slot < L::kLookupSlots; ++slot) {
            const std::size_t f = first(slot), n = count(slot);
            if (n == 0) {
                continue;
            }
            if (f == 0) {
                report_.Archive(Severity::Warning, "lookup slot " + std::to_string(slot) +
                                                       " counts " + Number(n) +
                                                       " entries but names no first one");
                continue;
            }
            for (std::size_t k = f; k < f + n; ++k) {
                if (k > items_.size()) {
                    report_.Archive(Severity::Error, "lookup slot " + std::to_string(slot) +
                                                         " claims " + Claimed(k - 1, f + n - 2) +
                                                         ", past the table");
                    break;
                }
                const int own = L::LookupSlot(items_[k - 1].name);
                if (own != slot) {
                    report_.Entry(Severity::Warning, k - 1,
                                  "lookup slot " + std::to_string(slot) +
                                      " claims it, but its name belongs " +
                                      (own < 0 ? std::string("to no slot")
                                               : "in slot " + std::to_string(own)));
                }
            }
        }
    }

    void CheckPositions() {
        const std::int64_t lookupEnd = tableEnd_ + L::kLookupTableSize;
        for (std::size_t i = 0; i < items_.size(); ++i) {
            const std::int64_t D = items_[i].D;
            const char* where = D < 0           ? "is negative"
                                : D < tableEnd_ ? "lies inside the header or the table"
                                : D < lookupEnd ? "lies inside the lookup table"
                                                : nullptr;
            if (where != nullptr) {
                report_.Entry(Severity::Error, i, "its data offset " + Number(D) + " " + where);
            }
        }
    }

    // The block headers in the order of their offsets, so that the reads go forward.
    void ReadBlocks() {
        order_ = OrderByOffset(items_.size(), [this](std::size_t i) { return items_[i].D; });
        std::size_t reach = 0; // the farthest header one refill can take
        for (std::size_t k = 0; k < order_.size(); ++k) {
            const std::uint32_t i = order_[k];
            auto& item = items_[i];
            if (item.D < 0) {
                continue;
            }
            reach = std::max(reach, k);
            while (reach + 1 < order_.size() &&
                   std::int64_t(items_[order_[reach + 1]].D) + L::kBlockHeaderSize - item.D <=
                       std::int64_t(Window::kSize) &&
                   std::int64_t(items_[order_[reach + 1]].D) - items_[order_[reach]].D <=
                       Window::kGap) {
                ++reach;
            }
            const auto span = static_cast<std::size_t>(std::int64_t(items_[order_[reach]].D) +
                                                       L::kBlockHeaderSize - item.D);
            const unsigned char* header = EarlyHeader(item.D);
            if (header == nullptr) {
                header = window_.At(item.D, L::kBlockHeaderSize, span);
            }
            if (header == nullptr) {
                pastEnd_.push_back(i);
                pastEndTexts_.push_back("its data block at " + Number(item.D) +
                                        " starts past the end of the file (" + Number(length_) +
                                        " bytes)");
                continue;
            }
            item.blockRead = true;
            item.L = Int32At(header + L::kNameSize);
            CheckBlockName(i, EntryNameView(header));
        }
    }

    // The headers are asked for in the order of their offsets, as they were read (ReadBlocks):
    // a cursor walks them forward instead of a search for each.
    const unsigned char* EarlyHeader(std::int64_t offset) {
        if (early_ == nullptr) {
            return nullptr;
        }
        const auto& at = early_->offsets;
        while (earlyNext_ < at.size() && at[earlyNext_] < offset) {
            ++earlyNext_;
        }
        return earlyNext_ < at.size() && at[earlyNext_] == offset ? early_->bytes[earlyNext_].data()
                                                                  : nullptr;
    }

    void CheckBlockName(std::size_t i, std::string_view blockName) {
        const std::string& name = items_[i].name;
        if (blockName == name) {
            items_[i].named = true;
            return;
        }
        const bool caseOnly = WindowsUpperCase(blockName) == WindowsUpperCase(name);
        items_[i].named = caseOnly;
        report_.Entry(caseOnly ? Severity::Note : Severity::Warning, i,
                      "its block header names it \"" + std::string(blockName) + "\"" +
                          (caseOnly ? " (letter case differs)" : ""));
    }

    // Lengths, overlaps, data no entry points at, and the terminator.
    void CheckBlocks(std::int64_t dataStart) {
        std::int64_t coverEnd = dataStart, maxEnd = dataStart;
        std::size_t owner = SIZE_MAX; // the block that reaches coverEnd
        struct Gap {
            std::int64_t from, to;
        };
        std::vector<Gap> gaps;
        std::vector<Overlap> overlaps;
        for (std::uint32_t i : order_) {
            auto& item = items_[i];
            if (!item.blockRead) {
                continue;
            }
            if (item.L < 0) {
                report_.Entry(Severity::Error, i, "its length " + Number(item.L) + " is negative");
                continue;
            }
            const std::int64_t end = std::int64_t(item.D) + L::kBlockHeaderSize + item.L;
            if (end > length_) {
                pastEnd_.push_back(i);
                pastEndTexts_.push_back("its data block (" + Range(item.D, end) +
                                        ") runs past the end of the file (" + Number(length_) +
                                        " bytes)");
            }
            if (item.D < coverEnd && owner != SIZE_MAX) {
                if (item.D == items_[owner].D) {
                    report_.Entry(Severity::Warning, i,
                                  "it shares its data block at " + Number(item.D) + " with " +
                                      report_.Other(owner));
                } else {
                    overlaps.push_back({static_cast<std::uint32_t>(owner), i, end});
                }
            } else if (item.D > coverEnd) {
                gaps.push_back({coverEnd, item.D});
            }
            if (end > coverEnd) {
                coverEnd = end;
                owner = i;
            }
            maxEnd = std::max(maxEnd, end);
        }
        ReportOverlaps(overlaps);
        const bool truncated = ReportPastEnd();
        std::int64_t tail = length_;
        const std::int64_t mark = length_ - std::int64_t(L::kTerminator.size());
        const unsigned char* closing = window_.At(mark, L::kTerminator.size());
        if (closing != nullptr && maxEnd <= mark &&
            std::memcmp(closing, L::kTerminator.data(), L::kTerminator.size()) == 0) {
            tail = mark;
        } else if (!truncated) { // a cut archive lost its closing text with its blocks
            report_.Archive(Severity::Note, "the file does not end with \"FINAL FANTASY7\"");
        }
        if (coverEnd < tail && !truncated) { // else the start of a block the cut lost
            gaps.push_back({coverEnd, tail});
        }
        for (const auto& gap : gaps) {
            report_.Archive(Severity::Note, "bytes " + Range(gap.from, gap.to) + " (" +
                                                Number(gap.to - gap.from) +
                                                " bytes) belong to no entry");
        }
    }

    struct Overlap {
        std::uint32_t owner, entry;
        std::int64_t end;
    };

    // A block that runs past the start of the blocks behind it: one finding when several
    // overlap the same one, on that block, which is what is wrong.
    void ReportOverlaps(const std::vector<Overlap>& overlaps) {
        for (std::size_t from = 0; from < overlaps.size();) {
            std::size_t to = from + 1;
            while (to < overlaps.size() && overlaps[to].owner == overlaps[from].owner) {
                ++to;
            }
            const Overlap& first = overlaps[from];
            const auto& item = items_[first.entry];
            if (to - from == 1) {
                report_.Entry(Severity::Error, first.entry,
                              "its data block (" + Range(item.D, first.end) +
                                  ") overlaps the block of " + report_.Other(first.owner));
            } else {
                const auto& owner = items_[first.owner];
                report_.Cause(
                    first.owner, "overlap", to - from,
                    "its data block (" +
                        Range(owner.D, std::int64_t(owner.D) + L::kBlockHeaderSize + owner.L) +
                        ") runs past its neighbour's, " + report_.Other(first.entry) + "; " +
                        Number(std::int64_t(to - from - 1)) +
                        (to - from == 2 ? " entry after it overlaps too"
                                        : " entries after it overlap too"));
            }
            from = to;
        }
    }

    // Blocks the end of the file cuts off: one finding for a cut archive, where more than
    // one lies beyond it. True when it was that.
    bool ReportPastEnd() {
        if (pastEnd_.size() < 2) {
            for (std::size_t k = 0; k < pastEnd_.size(); ++k) {
                report_.Entry(Severity::Error, pastEnd_[k], pastEndTexts_[k]);
            }
            return false;
        }
        const std::uint32_t first = *std::min_element(pastEnd_.begin(), pastEnd_.end());
        const bool tail = pastEnd_.size() == items_.size() - first;
        report_.Cause(-1, "truncated", pastEnd_.size(),
                      "the archive ends at byte " + Number(length_) +
                          (tail ? "; entries from index " + Number(first) + " on lie beyond it"
                                : "; " + Number(std::int64_t(pastEnd_.size())) +
                                      " entries lie beyond it, the first " + report_.Other(first)));
        return true;
    }

    // A file whose table does not fit it, or of whose entries none has a block in the file
    // that names it, is no archive: what the checks found of it says nothing more, but
    // for the header that says who made it.
    void CheckIsArchive() {
        const bool someInside = std::any_of(items_.begin(), items_.end(),
                                            [](const Item& item) { return item.blockRead; });
        const bool someNamed =
            std::any_of(items_.begin(), items_.end(), [](const Item& item) { return item.named; });
        std::string why = tableCut_;
        if (why.empty() && someInside && !someNamed) {
            why = "no entry has a data block that names it";
        }
        if (why.empty()) {
            return;
        }
        report_.KeepOnly([](const Finding& f) { return f.text == kCreatorNote; });
        report_.Cause(-1, "not-lgp", 1, "not an LGP archive: " + why);
    }

    const ArchiveReader& archive_;
    const std::int64_t length_;
    Window window_;
    std::vector<Item> items_;
    Report report_;
    std::vector<std::uint32_t> order_; // table indices by data offset
    std::int64_t tableEnd_ = 0;
    std::string tableCut_;               // why the table does not fit the file, when it does not
    std::vector<std::uint32_t> pastEnd_; // entries whose blocks the end of the file cuts off
    std::vector<std::string> pastEndTexts_;
    bool names_; // the checks of the names, which find warnings only
    const EarlyBlockHeaders* early_;
    std::size_t earlyNext_ = 0; // the first early header at or past the last offset asked for
};

} // namespace

const char* SeverityText(Severity s) {
    switch (s) {
    case Severity::Error:
        return "error";
    case Severity::Warning:
        return "warning";
    case Severity::Note:
        return "note";
    }
    return "note";
}

VerifyResult VerifyArchive(const Path& path) {
    ArchiveReader archive(path);
    if (!archive.IsOpen()) {
        VerifyResult result;
        result.status = Status::OpenFailed;
        return result;
    }
    return Verifier(archive).Run();
}

VerifyResult VerifyArchive(const ArchiveReader& archive, std::vector<std::int64_t>* lengths,
                           bool names, const EarlyBlockHeaders* early) {
    Verifier verifier(archive, names, early);
    VerifyResult result = verifier.Run();
    if (lengths != nullptr) {
        verifier.Lengths(*lengths);
    }
    return result;
}

std::string VerifyCountsText(const VerifyResult& result) {
    auto counted = [](std::size_t n, const char* what) {
        return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
    };
    return counted(result.errors, "error") + ", " + counted(result.warnings, "warning") + ", " +
           counted(result.notes, "note");
}

std::string VerifyClosingText(const VerifyResult& result, std::string_view fileName) {
    return VerifyCountsText(result) + " in " + std::string(fileName);
}

std::wstring VerifyClosingText(const VerifyResult& result, std::wstring_view fileName) {
    return WideFromCp1252(VerifyClosingText(result, std::string_view())) + std::wstring(fileName);
}

} // namespace tesserine::archive
