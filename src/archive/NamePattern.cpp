#include "archive/NamePattern.h"

#include "archive/Archive.h"

#include <unordered_map>

namespace tesserine::archive {
namespace {

unsigned char Fold(char c) {
    return kWindowsUpperBytes[static_cast<unsigned char>(c)];
}

// The texts a row is matched as: its Name, and "folder/name" read in place.
struct Plain {
    std::string_view text;
    std::size_t size() const { return text.size(); }
    char operator[](std::size_t i) const { return text[i]; }
};
struct Joined {
    std::string_view folder;
    std::string_view name;
    std::size_t size() const { return folder.size() + 1 + name.size(); }
    char operator[](std::size_t i) const {
        return i < folder.size()    ? folder[i]
               : i == folder.size() ? '/'
                                    : name[i - folder.size() - 1];
    }
};

template <typename Text> bool Equal(std::string_view folded, const Text& text) {
    if (folded.size() != text.size()) {
        return false;
    }
    for (std::size_t i = 0; i < folded.size(); ++i) {
        if (static_cast<unsigned char>(folded[i]) != Fold(text[i])) {
            return false;
        }
    }
    return true;
}

// Iterative, going back only to the last "*": linear for the usual patterns, never
// recursive, whatever a hostile name or pattern holds.
template <typename Text> bool Glob(std::string_view pattern, const Text& text) {
    constexpr std::size_t kNone = std::string_view::npos;
    std::size_t p = 0, i = 0, star = kNone, resume = 0;
    const std::size_t n = text.size();
    while (i < n) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = ++p;
            resume = i;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || static_cast<unsigned char>(pattern[p]) == Fold(text[i]))) {
            ++p;
            ++i;
        } else if (star != kNone) {
            p = star;
            i = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

template <typename Text> bool Contains(std::string_view folded, const Text& text) {
    const std::size_t n = text.size(), m = folded.size();
    for (std::size_t at = 0; at + m <= n; ++at) {
        std::size_t k = 0;
        while (k < m && static_cast<unsigned char>(folded[k]) == Fold(text[at + k])) {
            ++k;
        }
        if (k == m) {
            return true;
        }
    }
    return false;
}

} // namespace

NamePattern::NamePattern(std::string_view text)
    : text_(text), wildcards_(text.find_first_of("*?") != text.npos) {
    folded_.reserve(text.size());
    for (char c : text) {
        folded_ += static_cast<char>(Fold(c));
    }
}

bool NamePattern::Names(std::string_view folder, std::string_view name) const {
    return Equal(folded_, Plain{name}) || (!folder.empty() && Equal(folded_, Joined{folder, name}));
}

bool NamePattern::Matches(std::string_view folder, std::string_view name) const {
    if (!wildcards_) {
        return Names(folder, name);
    }
    return Glob(folded_, Plain{name}) || (!folder.empty() && Glob(folded_, Joined{folder, name}));
}

bool NamePattern::Shows(std::string_view folder, std::string_view name) const {
    if (wildcards_) {
        return Matches(folder, name);
    }
    return folder.empty() ? Contains(folded_, Plain{name})
                          : Contains(folded_, Joined{folder, name});
}

bool NamePattern::Names(const LGPEntry& row) const {
    return Names(row.Folder, row.Name);
}
bool NamePattern::Matches(const LGPEntry& row) const {
    return Matches(row.Folder, row.Name);
}
bool NamePattern::Shows(const LGPEntry& row) const {
    return Shows(row.Folder, row.Name);
}

NameSelection SelectByName(const std::vector<LGPEntry>& rows,
                           const std::vector<NamePattern>& patterns) {
    NameSelection selection;
    selection.counts.assign(patterns.size(), 0);
    // Plain names (a list of thousands, say) are looked up by their folded text; each
    // pattern with wildcards is tried on every row, its exact Name first.
    std::unordered_map<std::string, std::vector<std::size_t>> plain;
    std::vector<std::size_t> wild;
    for (std::size_t p = 0; p < patterns.size(); ++p) {
        if (patterns[p].HasWildcards()) {
            wild.push_back(p);
        } else {
            plain[patterns[p].Folded()].push_back(p);
        }
    }
    std::vector<std::vector<std::size_t>> named(patterns.size()), matched(patterns.size());
    std::string key;
    auto lookUp = [&](std::size_t row) {
        if (auto found = plain.find(key); found != plain.end()) {
            for (std::size_t p : found->second) {
                named[p].push_back(row);
            }
        }
    };
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const LGPEntry& row = rows[r];
        if (!plain.empty()) {
            key.clear();
            for (char c : row.Name) {
                key += static_cast<char>(Fold(c));
            }
            lookUp(r);
            if (!row.Folder.empty()) {
                key.clear();
                for (char c : row.Folder) {
                    key += static_cast<char>(Fold(c));
                }
                key += '/';
                for (char c : row.Name) {
                    key += static_cast<char>(Fold(c));
                }
                lookUp(r);
            }
        }
        for (std::size_t p : wild) {
            if (patterns[p].Names(row)) {
                named[p].push_back(r);
            } else if (named[p].empty() && patterns[p].Matches(row)) {
                matched[p].push_back(r);
            }
        }
    }
    // Name and "folder/name" differ in length, so no pattern picks a row twice.
    std::vector<char> picked(rows.size(), 0);
    for (std::size_t p = 0; p < patterns.size(); ++p) {
        const auto& own = named[p].empty() ? matched[p] : named[p];
        for (std::size_t r : own) {
            picked[r] = 1;
        }
        selection.counts[p] = own.size();
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (picked[r]) {
            selection.rows.push_back(r);
        }
    }
    return selection;
}

} // namespace tesserine::archive
