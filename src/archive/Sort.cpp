#include "archive/Sort.h"

#include "archive/Archive.h"

#include <algorithm>
#include <array>

namespace tesserine::archive {
namespace {

unsigned char Folded(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

std::size_t SizeOf(const ShownParts& p) {
    return p.folder.empty() ? p.name.size() : p.folder.size() + 1 + p.name.size();
}

unsigned char ByteAt(const ShownParts& p, std::size_t i) {
    if (p.folder.empty()) {
        return static_cast<unsigned char>(p.name[i]);
    }
    if (i < p.folder.size()) {
        return static_cast<unsigned char>(p.folder[i]);
    }
    return i == p.folder.size() ? '/' : static_cast<unsigned char>(p.name[i - p.folder.size() - 1]);
}

bool Less(const ShownParts& a, const ShownParts& b) {
    const std::size_t n = std::min(SizeOf(a), SizeOf(b));
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char p = Folded(ByteAt(a, i)), q = Folded(ByteAt(b, i));
        if (p != q) {
            return p < q;
        }
    }
    return SizeOf(a) < SizeOf(b);
}

// The first eight folded bytes as one big-endian word: comparing words compares those
// prefixes, since names hold no NUL and a shorter name is padded with NULs. Most names
// differ within them, so the full comparison is left for rows whose words tie.
std::uint64_t PrefixWord(const ShownParts& p) {
    const std::size_t size = SizeOf(p);
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        v = v << 8 | (i < size ? Folded(ByteAt(p, i)) : 0);
    }
    return v;
}

struct Key {
    std::uint64_t prefix;
    std::uint32_t index;
};

// Least significant byte first, each pass stable, so equal words stay in row order; bytes
// that every key shares cost no pass.
void RadixSort(std::vector<Key>& keys) {
    std::vector<Key> other(keys.size());
    for (int shift = 0; shift < 64; shift += 8) {
        std::array<std::size_t, 257> start{};
        for (const Key& k : keys) {
            ++start[((k.prefix >> shift) & 0xFF) + 1];
        }
        if (std::any_of(start.begin() + 1, start.end(),
                        [&keys](std::size_t n) { return n == keys.size(); })) {
            continue;
        }
        for (std::size_t b = 1; b < start.size(); ++b) {
            start[b] += start[b - 1];
        }
        for (const Key& k : keys) {
            other[start[(k.prefix >> shift) & 0xFF]++] = k;
        }
        keys.swap(other);
    }
}

} // namespace

std::vector<std::uint32_t> SortedOrder(const std::vector<ShownParts>& rows) {
    std::vector<Key> keys(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        keys[i] = {PrefixWord(rows[i]), static_cast<std::uint32_t>(i)};
    }
    RadixSort(keys);
    for (std::size_t from = 0; from < keys.size();) {
        std::size_t to = from + 1;
        while (to < keys.size() && keys[to].prefix == keys[from].prefix) {
            ++to;
        }
        if (to - from > 1) {
            std::stable_sort(
                keys.begin() + from, keys.begin() + to,
                [&rows](const Key& a, const Key& b) { return Less(rows[a.index], rows[b.index]); });
        }
        from = to;
    }
    std::vector<std::uint32_t> order(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        order[i] = keys[i].index;
    }
    return order;
}

void SortRowsByName(std::vector<LGPEntry>& rows) {
    std::vector<ShownParts> parts(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        parts[i] = {rows[i].Folder, rows[i].Name};
    }
    const std::vector<std::uint32_t> order = SortedOrder(parts);
    std::vector<LGPEntry> sorted;
    sorted.reserve(rows.size());
    for (std::uint32_t i : order) {
        sorted.push_back(std::move(rows[i]));
    }
    rows = std::move(sorted);
}

} // namespace tesserine::archive
