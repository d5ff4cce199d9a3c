#include "archive/PackNames.h"

#include "archive/Layout.h"
#include "archive/Names.h"

namespace tesserine::archive::packnames {

bool Cp1252FromPathPart(const std::filesystem::path& part, std::string& out) {
#ifdef _WIN32
    return Cp1252FromWide(part.native(), out);
#else
    // File names on POSIX systems are taken as UTF-8, the usual locale of today's systems.
    return Cp1252FromUtf8(part.native(), out);
#endif
}

std::string Utf8Of(const std::filesystem::path& path) {
    try {
        const auto u8 = path.generic_u8string();
        return std::string(u8.begin(), u8.end());
    } catch (...) {
        return "?"; // a Windows name with a lone surrogate
    }
}

PackStatus CheckEntryName(std::string_view name) {
    if (name.size() > layout::kNameSize) {
        return PackStatus::NameTooLong;
    }
    // A single character has the NUL as its second one, which has a slot.
    if (layout::LookupSlot(name) < 0) {
        return PackStatus::NameNoSlot;
    }
    // A trailing space would be cut off when the name is read back.
    if (name.back() == ' ' || name.find('/') != name.npos || !IsSafeFolder(name)) {
        return PackStatus::NameBadCharacter;
    }
    return PackStatus::Ok;
}

PackStatus CheckFolder(std::string_view folder) {
    if (folder.size() > layout::kFolderSize) {
        return PackStatus::FolderTooLong;
    }
    return IsSafeFolder(folder) ? PackStatus::Ok : PackStatus::NameBadCharacter;
}

} // namespace tesserine::archive::packnames
