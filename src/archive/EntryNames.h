// Pure rules on entry names and folder texts, shared by the checks that read them.
#pragma once

#include <string>
#include <string_view>

namespace tesserine::archive {

// The Name users see: the entry name, or "folder/name" when the entry has a folder.
inline std::string ShownName(std::string_view folder, std::string_view name) {
    std::string shown;
    shown.reserve(folder.size() + 1 + name.size());
    if (!folder.empty()) {
        shown.append(folder);
        shown += '/';
    }
    shown.append(name);
    return shown;
}

// A byte of code page 1252 in lower case: ASCII letters and the accented letters of the
// code page fold as Windows folds them.
constexpr unsigned char FoldCase1252(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) {
        return static_cast<unsigned char>(c + 0x20);
    }
    switch (c) {
    case 0x8A: // S caron
    case 0x8C: // OE
    case 0x8E: // Z caron
        return static_cast<unsigned char>(c + 0x10);
    case 0x9F: // Y diaeresis
        return 0xFF;
    default:
        return c;
    }
}

inline std::string FoldedName(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) {
        c = static_cast<char>(FoldCase1252(static_cast<unsigned char>(c)));
    }
    return folded;
}

// Why `name` cannot be one file name inside a folder on every platform (null when it can):
// empty, "." or "..", a separator, drive or device form, a character Windows refuses, or a
// trailing dot or space that Windows drops.
const char* FileNameProblem(std::string_view name);
// The same for each "/"-separated part of a folder text.
const char* FolderTextProblem(std::string_view folder);

} // namespace tesserine::archive
