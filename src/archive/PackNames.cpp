// Packing keeps its own 1252 table and Windows case rule until the archive core has one for
// every part of the program; both follow the published code page and Windows' upper-casing.
#include "archive/PackNames.h"

#include "archive/Layout.h"

#include <array>
#include <cstdint>

namespace tesserine::archive::packnames {
namespace {

// Unicode of the bytes 0x80-0x9F; 0 where 1252 leaves the byte undefined.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

bool ByteOf(char32_t c, char& out) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        out = static_cast<char>(c);
        return true;
    }
    for (std::size_t i = 0; i < kHigh.size(); ++i) {
        if (kHigh[i] != 0 && kHigh[i] == c) {
            out = static_cast<char>(0x80 + i);
            return true;
        }
    }
    return false;
}

// The next code point of strict UTF-8 (no overlong forms, no surrogates), or false.
bool NextCodePoint(std::string_view& text, char32_t& c) {
    const auto b0 = static_cast<unsigned char>(text[0]);
    std::size_t n = b0 < 0x80             ? 1
                    : (b0 & 0xE0) == 0xC0 ? 2
                    : (b0 & 0xF0) == 0xE0 ? 3
                    : (b0 & 0xF8) == 0xF0 ? 4
                                          : 0;
    if (n == 0 || text.size() < n) {
        return false;
    }
    c = n == 1 ? b0 : b0 & (0x7F >> n);
    for (std::size_t i = 1; i < n; ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if ((b & 0xC0) != 0x80) {
            return false;
        }
        c = c << 6 | (b & 0x3F);
    }
    static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kLeast[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        return false;
    }
    text.remove_prefix(n);
    return true;
}

// Windows' upper case of a 1252 character, where 1252 holds it.
char Upper(char ch) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) {
        return static_cast<char>(c - 0x20);
    }
    switch (c) {
    case 0x9A: // š
    case 0x9C: // œ
    case 0x9E: // ž
        return static_cast<char>(c - 0x10);
    case 0xFF: // ÿ
        return static_cast<char>(0x9F);
    default:
        return ch;
    }
}

bool HasBadByte(std::string_view text) {
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F || ch == '\\' || ch == ':') {
            return true;
        }
    }
    return false;
}

} // namespace

bool Cp1252FromUtf8(std::string_view utf8, std::string& out) {
    out.clear();
    while (!utf8.empty()) {
        char32_t c = 0;
        char b = 0;
        if (!NextCodePoint(utf8, c) || !ByteOf(c, b)) {
            return false;
        }
        out += b;
    }
    return true;
}

std::string Utf8Of(const std::filesystem::path& path) {
    try {
        const auto u8 = path.generic_u8string();
        return std::string(u8.begin(), u8.end());
    } catch (...) {
        return "?"; // a Windows name with a lone surrogate
    }
}

bool Cp1252FromPathPart(const std::filesystem::path& part, std::string& out) {
#ifdef _WIN32
    std::string utf8;
    try {
        const auto u8 = part.u8string();
        utf8.assign(u8.begin(), u8.end());
    } catch (...) {
        return false;
    }
    return Cp1252FromUtf8(utf8, out);
#else
    // File names on POSIX systems are taken as UTF-8, the usual locale of today's systems.
    return Cp1252FromUtf8(part.native(), out);
#endif
}

PackStatus CheckEntryName(std::string_view name) {
    if (name.size() > layout::kNameSize) {
        return PackStatus::NameTooLong;
    }
    // A single character has the NUL as its second one, which has a slot.
    if (layout::LookupSlot(name) < 0) {
        return PackStatus::NameNoSlot;
    }
    if (HasBadByte(name) || name.back() == ' ') {
        return PackStatus::NameBadCharacter; // a trailing space would be cut off when read
    }
    return PackStatus::Ok;
}

PackStatus CheckFolder(std::string_view folder) {
    if (folder.size() > layout::kFolderSize) {
        return PackStatus::FolderTooLong;
    }
    if (HasBadByte(folder) || folder.find(" /") != folder.npos ||
        (!folder.empty() && folder.back() == ' ')) {
        return PackStatus::NameBadCharacter;
    }
    return PackStatus::Ok;
}

std::string WindowsNameKey(std::string_view name) {
    std::string key;
    key.reserve(name.size());
    std::size_t from = 0;
    while (from <= name.size()) {
        std::size_t to = name.find('/', from);
        if (to == name.npos) {
            to = name.size();
        }
        std::size_t end = to;
        while (end > from && (name[end - 1] == '.' || name[end - 1] == ' ')) {
            --end;
        }
        for (std::size_t i = from; i < end; ++i) {
            key += Upper(name[i]);
        }
        if (to < name.size()) {
            key += '/';
        }
        from = to + 1;
    }
    return key;
}

} // namespace tesserine::archive::packnames
