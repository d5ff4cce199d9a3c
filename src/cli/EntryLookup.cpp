#include "cli/EntryLookup.h"

#include "cli/NameArguments.h"

#include <set>
#include <string>

namespace tesserine::cli {
namespace {

// cat and info name one entry: exact bytes on POSIX systems, so that case twins stay
// apart.
std::u32string MatchKey(std::string_view text) {
#ifdef _WIN32
    return archive::WindowsNameKey(text);
#else
    return std::u32string(text.begin(), text.end());
#endif
}

} // namespace

std::vector<std::size_t> RowsNamed(const std::vector<archive::LGPEntry>& rows,
                                   const Argument& name) {
    std::set<std::u32string> keys;
    for (const auto& pattern : WantedFromArgument(name).patterns) {
        keys.insert(MatchKey(pattern.Text()));
    }
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        if (keys.count(MatchKey(row.Name)) != 0 ||
            (!row.Folder.empty() && keys.count(MatchKey(archive::ShownName(row))) != 0)) {
            found.push_back(i);
        }
    }
    return found;
}

} // namespace tesserine::cli
