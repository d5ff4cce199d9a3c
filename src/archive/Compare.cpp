// Pairs entries by exact Name, then by Name equal but for letter case; compares the data of
// pairs of one size chunk by chunk, in the order of the old archive's offsets.
#include "archive/Compare.h"

#include "archive/Layout.h"
#include "platform/ReadAhead.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace tesserine::archive {
namespace {

struct Side {
    std::vector<LGPEntry> rows;
    std::vector<std::string> shown;
    std::vector<bool> paired;
};

Status Load(const Path& path, Side& side) {
    ListResult listed = ListArchive(path);
    if (listed.status != Status::Ok) {
        return listed.status;
    }
    side.rows = std::move(listed.entries);
    side.shown.reserve(side.rows.size());
    for (const auto& row : side.rows) {
        side.shown.push_back(ShownName(row.Folder, row.Name));
    }
    side.paired.assign(side.rows.size(), false);
    return Status::Ok;
}

// Pairs the unpaired entries of both sides whose keys are equal: the k-th of a key on one
// side with the k-th on the other, both in table order.
template <typename KeyOf>
void Pair(Side& a, Side& b, KeyOf keyOf, std::vector<std::pair<std::size_t, std::size_t>>& pairs) {
    auto keys = [&](Side& side) {
        std::vector<std::pair<decltype(keyOf(std::string())), std::size_t>> out;
        for (std::size_t i = 0; i < side.rows.size(); ++i) {
            if (!side.paired[i]) {
                out.emplace_back(keyOf(side.shown[i]), i);
            }
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    const auto ka = keys(a), kb = keys(b);
    for (std::size_t i = 0, j = 0; i < ka.size() && j < kb.size();) {
        if (ka[i].first < kb[j].first) {
            ++i;
        } else if (kb[j].first < ka[i].first) {
            ++j;
        } else {
            a.paired[ka[i].second] = b.paired[kb[j].second] = true;
            pairs.emplace_back(ka[i].second, kb[j].second);
            ++i;
            ++j;
        }
    }
}

// Reads of one archive through a buffer: a pass that goes forward takes many entries in one
// read, where a read of its own for each would cost a call apiece; a jump reads only what is
// asked.
class Buffered {
public:
    static constexpr std::size_t kSize = 1 << 20;
    explicit Buffered(const ArchiveReader& archive)
        : archive_(archive), buffer_(new unsigned char[kSize]) {}
    // `size` (at most kSize) bytes at `offset`, or null when the archive does not hold them.
    const unsigned char* At(std::int64_t offset, std::size_t size) {
        if (offset < start_ || offset + std::int64_t(size) > start_ + std::int64_t(got_)) {
            const bool forward = offset >= start_ && offset <= start_ + std::int64_t(got_) + kNear;
            start_ = offset;
            got_ = archive_.ReadAt(offset, buffer_.get(), forward ? kSize : std::max(size, kJump));
        }
        return offset >= 0 && offset + std::int64_t(size) <= start_ + std::int64_t(got_)
                   ? buffer_.get() + (offset - start_)
                   : nullptr;
    }

private:
    static constexpr std::int64_t kNear = 64 << 10;
    static constexpr std::size_t kJump = 64 << 10;
    const ArchiveReader& archive_;
    std::unique_ptr<unsigned char[]> buffer_;
    std::int64_t start_ = 0;
    std::size_t got_ = 0;
};

class DataCompare {
public:
    // Both archives are read ahead from the start, so that the listings' scattered reads and
    // the pass's pieces find their data on its way, both files read at once.
    DataCompare(const Path& a, const Path& b)
        : a_(a), b_(b), aheadA_(a_.File(), std::min(a_.Length(), kAhead)),
          aheadB_(b_.File(), std::min(b_.Length(), kAhead)), bufA_(a_), bufB_(b_) {}
    bool IsOpen() const { return a_.IsOpen() && b_.IsOpen(); }
    // Equal, Different, or Unreadable when a side comes up short.
    enum Result { Equal, Different, Unreadable };
    Result Same(const LGPEntry& x, const LGPEntry& y) {
        if (x.StartPosition < 0 || y.StartPosition < 0) {
            return Unreadable;
        }
        std::int64_t at = std::int64_t(x.StartPosition) + layout::kBlockHeaderSize;
        std::int64_t bt = std::int64_t(y.StartPosition) + layout::kBlockHeaderSize;
        for (std::int64_t left = x.Size; left > 0;) {
            const auto n = static_cast<std::size_t>(std::min<std::int64_t>(left, kChunk));
            const unsigned char* p = bufA_.At(at, n);
            const unsigned char* q = p == nullptr ? nullptr : bufB_.At(bt, n);
            if (q == nullptr) {
                return Unreadable;
            }
            if (std::memcmp(p, q, n) != 0) {
                return Different;
            }
            at += std::int64_t(n);
            bt += std::int64_t(n);
            left -= std::int64_t(n);
        }
        return Equal;
    }

private:
    static constexpr std::size_t kChunk = Buffered::kSize;
    static constexpr std::int64_t kAhead = std::int64_t(256) << 20;
    ArchiveReader a_, b_;
    ReadAhead aheadA_, aheadB_;
    Buffered bufA_, bufB_;
};

} // namespace

CompareResult CompareArchives(const Path& oldArchive, const Path& newArchive) {
    CompareResult result;
    Side before, after;
    DataCompare data(oldArchive, newArchive);
    if ((result.status = Load(oldArchive, before)) != Status::Ok) {
        return result;
    }
    if ((result.status = Load(newArchive, after)) != Status::Ok) {
        result.newFailed = true;
        return result;
    }
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    Pair(
        before, after, [](const std::string& s) { return s; }, pairs);
    const std::size_t exact = pairs.size();
    Pair(
        before, after, [](const std::string& s) { return WindowsUpperCase(s); }, pairs);

    if (!data.IsOpen()) {
        result.status = Status::OpenFailed;
        return result;
    }
    // The old archive read forward; the new one follows along where it is laid out alike.
    std::vector<std::size_t> order(pairs.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        order[k] = k;
    }
    std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
        return before.rows[pairs[x].first].StartPosition <
               before.rows[pairs[y].first].StartPosition;
    });
    result.entries.resize(pairs.size());
    for (std::size_t k : order) {
        const auto& [i, j] = pairs[k];
        const LGPEntry &x = before.rows[i], &y = after.rows[j];
        EntryDiff& d = result.entries[k];
        d.oldName = before.shown[i];
        d.newName = after.shown[j];
        d.oldIndex = x.TableIndex;
        d.newIndex = y.TableIndex;
        d.oldSize = x.Size;
        d.newSize = y.Size;
        d.caseChanged = k >= exact;
        if (x.Size == y.Size) {
            const auto same = data.Same(x, y);
            d.contentChanged = same == DataCompare::Different;
            d.unreadable = same == DataCompare::Unreadable;
        }
        d.change = d.caseChanged || d.contentChanged || d.unreadable || x.Size != y.Size
                       ? Change::Changed
                       : Change::Unchanged;
    }
    for (std::size_t i = 0; i < before.rows.size(); ++i) {
        if (!before.paired[i]) {
            result.entries.push_back({Change::Removed,
                                      before.shown[i],
                                      {},
                                      before.rows[i].TableIndex,
                                      -1,
                                      before.rows[i].Size,
                                      0,
                                      false,
                                      false,
                                      false});
        }
    }
    for (std::size_t j = 0; j < after.rows.size(); ++j) {
        if (!after.paired[j]) {
            result.entries.push_back({Change::Added,
                                      {},
                                      after.shown[j],
                                      -1,
                                      after.rows[j].TableIndex,
                                      0,
                                      after.rows[j].Size,
                                      false,
                                      false,
                                      false});
        }
    }
    // By Name as the listing sorts: folded first, then exact.
    std::vector<std::pair<std::pair<std::u32string, std::string>, std::size_t>> keys(
        result.entries.size());
    for (std::size_t k = 0; k < keys.size(); ++k) {
        const auto& d = result.entries[k];
        const std::string& name = d.newIndex < 0 ? d.oldName : d.newName;
        keys[k] = {{WindowsUpperCase(name), name}, k};
    }
    std::sort(keys.begin(), keys.end());
    std::vector<EntryDiff> sorted;
    sorted.reserve(keys.size());
    for (const auto& key : keys) {
        sorted.push_back(std::move(result.entries[key.second]));
    }
    result.entries = std::move(sorted);
    for (const auto& d : result.entries) {
        ++(d.change == Change::Added     ? result.added
           : d.change == Change::Removed ? result.removed
           : d.change == Change::Changed ? result.changed
                                         : result.unchanged);
    }
    return result;
}

} // namespace tesserine::archive
