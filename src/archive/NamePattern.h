// Names as users type them: an entry's Name, a "*" and "?" wildcard pattern, or a piece of
// a Name, matched against a row's Name with or without its folder, letters compared as
// Windows compares names. Matching allocates nothing, so that a filter can run it on every
// row at every keystroke.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tesserine::archive {

struct LGPEntry;

class NamePattern {
public:
    NamePattern() = default;
    // `text` in code page 1252. "*" stands for any run of characters, "/" included; "?"
    // for one character.
    explicit NamePattern(std::string_view text);

    const std::string& Text() const { return text_; }
    bool HasWildcards() const { return wildcards_; }
    // The text with its letters folded (kWindowsUpperBytes).
    const std::string& Folded() const { return folded_; }

    // The text is the row's Name, or its "folder/name", letters aside; wildcards are
    // taken as characters.
    bool Names(std::string_view folder, std::string_view name) const;
    bool Names(const LGPEntry& row) const;
    // The pattern matches the row's Name, or its "folder/name" (a text without wildcards
    // matches as Names does).
    bool Matches(std::string_view folder, std::string_view name) const;
    bool Matches(const LGPEntry& row) const;
    // A filter's test: the text is a part of the row's "folder/name", or, when it holds
    // wildcards, Matches. The empty text shows every row.
    bool Shows(std::string_view folder, std::string_view name) const;
    bool Shows(const LGPEntry& row) const;

private:
    std::string text_;
    std::string folded_;
    bool wildcards_ = false;
};

// What each pattern picks of `rows`: the rows it Names, when there are any (an entry's
// Name may hold "*" or "?"), else the rows it Matches.
struct NameSelection {
    std::vector<std::size_t> rows;   // positions in `rows`, ascending, each once
    std::vector<std::size_t> counts; // per pattern, the number of rows it picked
};
NameSelection SelectByName(const std::vector<LGPEntry>& rows,
                           const std::vector<NamePattern>& patterns);

} // namespace tesserine::archive
