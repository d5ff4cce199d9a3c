#include "cli/EntryLookup.h"

#include <set>
#include <string>

namespace tesserine::cli {
namespace {

// The entry names an argument can stand for: its 1252 text, and on POSIX systems also its
// bytes as given when they are no UTF-8 of 1252 characters.
std::vector<std::string> Wanted(const Argument& argument) {
    std::vector<std::string> texts;
    std::string text;
#ifdef _WIN32
    if (archive::Cp1252FromWide(argument.path.native(), text)) {
        texts.push_back(text);
    }
#else
    const std::string& given = argument.path.native();
    if (archive::Cp1252FromUtf8(given, text)) {
        texts.push_back(text);
    }
    if (text != given) {
        texts.push_back(given);
    }
#endif
    return texts;
}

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
    for (const auto& text : Wanted(name)) {
        keys.insert(MatchKey(text));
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
