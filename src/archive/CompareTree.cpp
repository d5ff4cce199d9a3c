// Only paths are held, so that comparing a tree costs the memory of one pair at a time.
#include "archive/CompareTree.h"

#include "archive/Names.h"

#include <algorithm>
#include <map>
#include <system_error>

namespace tesserine::archive {
namespace {

using Key = std::u32string;

// Windows' key of a path inside the folder; bytes that are no 1252 text stay as they are.
Key KeyOf(const Path& relative) {
    const std::u8string u8 = relative.generic_u8string();
    const std::string text(u8.begin(), u8.end());
    std::string cp1252;
    if (Cp1252FromUtf8(text, cp1252)) {
        return WindowsNameKey(cp1252);
    }
    Key key;
    for (const unsigned char c : text) {
        key += static_cast<char32_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    return key;
}

bool IsArchiveName(const Path& file) {
    const std::u8string ext = file.extension().u8string();
    return ext.size() == 4 && ext[0] == '.' && (ext[1] | 0x20) == 'l' && (ext[2] | 0x20) == 'g' &&
           (ext[3] | 0x20) == 'p';
}

// The archives below `folder`, by key; folder links are not followed.
Status Walk(const Path& folder, std::vector<std::pair<Key, Path>>& found, Path& failedPath) {
    std::error_code ec;
    std::filesystem::recursive_directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (IsArchiveName(it->path()) && it->is_regular_file(typeError)) {
            const Path relative = it->path().lexically_relative(folder);
            found.emplace_back(KeyOf(relative), relative);
        }
    }
    if (ec) {
        failedPath = it == end ? folder : it->path();
        return Status::OpenFailed;
    }
    // Case twins of a Linux tree pair one to one, in path order.
    std::sort(found.begin(), found.end());
    return Status::Ok;
}

} // namespace

TreePairing PairArchiveTrees(const Path& oldFolder, const Path& newFolder) {
    TreePairing result;
    std::vector<std::pair<Key, Path>> before, after;
    if ((result.status = Walk(oldFolder, before, result.failedPath)) != Status::Ok) {
        return result;
    }
    if ((result.status = Walk(newFolder, after, result.failedPath)) != Status::Ok) {
        result.newFailed = true;
        return result;
    }
    auto a = before.begin();
    auto b = after.begin();
    while (a != before.end() || b != after.end()) {
        ArchivePair pair;
        if (b == after.end() || (a != before.end() && a->first < b->first)) {
            pair.relative = a->second;
            pair.oldPath = oldFolder / a->second;
            ++a;
        } else if (a == before.end() || b->first < a->first) {
            pair.relative = b->second;
            pair.newPath = newFolder / b->second;
            ++b;
        } else {
            pair.relative = b->second;
            pair.oldPath = oldFolder / a->second;
            pair.newPath = newFolder / b->second;
            ++a;
            ++b;
        }
        result.pairs.push_back(std::move(pair));
    }
    return result;
}

bool DirectModeFolder(const Path& folder, const Path& archive, Path& out) {
    const Path stem = archive.filename().stem();
    const std::u8string text = stem.u8string();
    if (text.find_last_not_of(u8". ") == text.npos) {
        return false;
    }
    out = folder / stem;
    return true;
}

std::optional<std::pair<Path, Path>> DirectModeClash(const TreePairing& pairing) {
    std::map<Key, const Path*> seen;
    for (const auto& pair : pairing.pairs) {
        Path folder;
        if (pair.newPath.empty() || !DirectModeFolder(Path(), pair.newPath, folder)) {
            continue;
        }
        std::u8string name = folder.u8string();
        name.erase(name.find_last_not_of(u8". ") + 1); // as Windows names the folder
        const auto [it, added] = seen.emplace(KeyOf(Path(name)), &pair.relative);
        if (!added) {
            return std::pair(*it->second, pair.relative);
        }
    }
    return std::nullopt;
}

} // namespace tesserine::archive
