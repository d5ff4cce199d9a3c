#include "archive/Names.h"

#include "archive/Archive.h"

#include <array>

namespace tesserine::archive {
namespace {

constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

constexpr bool ByteOf(char32_t c, char& out) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        out = static_cast<char>(c);
        return true;
    }
    for (std::size_t i = 0; i < kHigh.size(); ++i) {
        if (kHigh[i] == c) {
            out = static_cast<char>(0x80 + i);
            return true;
        }
    }
    return false;
}

// Windows' upper case of the characters 1252 holds.
constexpr char32_t UpperAsWindows(char32_t c) {
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) {
        return c - 0x20;
    }
    switch (c) {
    case 0xFF:
        return 0x178;
    case 0x161:
        return 0x160;
    case 0x153:
        return 0x152;
    case 0x17E:
        return 0x17D;
    default:
        return c;
    }
}

std::string_view TrimmedPart(std::string_view part) {
    while (!part.empty() && (part.back() == '.' || part.back() == ' ')) {
        part.remove_suffix(1);
    }
    return part;
}

template <typename Visit> void ForEachPart(std::string_view text, Visit visit) {
    for (;;) {
        const auto slash = text.find('/');
        visit(text.substr(0, slash), slash != text.npos);
        if (slash == text.npos) {
            return;
        }
        text.remove_prefix(slash + 1);
    }
}

constexpr std::array<unsigned char, 256> UpperBytes() {
    std::array<unsigned char, 256> table{};
    for (std::size_t b = 0; b < table.size(); ++b) {
        const char32_t c = b >= 0x80 && b < 0xA0 ? char32_t(kHigh[b - 0x80]) : char32_t(b);
        char upper = 0;
        table[b] = ByteOf(UpperAsWindows(c), upper) ? static_cast<unsigned char>(upper)
                                                    : static_cast<unsigned char>(b);
    }
    return table;
}

char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsDeviceName(std::string_view part) {
    std::string_view base = part.substr(0, part.find('.'));
    while (!base.empty() && base.back() == ' ') {
        base.remove_suffix(1);
    }
    std::string upper;
    for (char c : base) {
        upper += AsciiUpper(c);
    }
    if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL" || upper == "CONIN$" ||
        upper == "CONOUT$") {
        return true;
    }
    // COM0-9 and LPT0-9, and the superscript digits Windows also takes there.
    if (upper.size() >= 4 && (upper.compare(0, 3, "COM") == 0 || upper.compare(0, 3, "LPT") == 0)) {
        std::string_view digit = std::string_view(upper).substr(3);
        return (digit.size() == 1 && digit[0] >= '0' && digit[0] <= '9') || digit == "\xB9" ||
               digit == "\xB2" || digit == "\xB3";
    }
    return false;
}

} // namespace

constinit const std::array<unsigned char, 256> kWindowsUpperBytes = UpperBytes();

char32_t Cp1252CodePoint(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 ? char32_t(kHigh[byte - 0x80]) : char32_t(byte);
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string Utf8FromCp1252(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        AppendUtf8(out, Cp1252CodePoint(static_cast<unsigned char>(c)));
    }
    return out;
}

std::wstring WideFromCp1252(std::string_view text) {
    std::wstring out;
    out.reserve(text.size());
    for (char c : text) {
        out += static_cast<wchar_t>(Cp1252CodePoint(static_cast<unsigned char>(c)));
    }
    return out;
}

bool Cp1252FromUtf8(std::string_view utf8, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        if ((lead >= 0x80 && lead < 0xC2) || lead > 0xF4 || i + length > utf8.size()) {
            return false;
        }
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            c = c << 6 | (next & 0x3F);
        }
        char byte = 0;
        if (!ByteOf(c, byte)) {
            return false;
        }
        out += byte;
        i += length;
    }
    return true;
}

bool Cp1252FromWide(std::wstring_view wide, std::string& out) {
    out.clear();
    for (wchar_t w : wide) {
        char byte = 0;
        if (!ByteOf(static_cast<char32_t>(w), byte)) {
            return false;
        }
        out += byte;
    }
    return true;
}

std::filesystem::path PathFromCp1252(std::string_view text) {
#ifdef _WIN32
    return std::filesystem::path(WideFromCp1252(text));
#else
    return std::filesystem::path(Utf8FromCp1252(text));
#endif
}

std::string ShownName(const LGPEntry& row) {
    return ShownName(row.Folder, row.Name);
}

std::string ShownName(std::string_view folder, std::string_view name) {
    if (folder.empty()) {
        return std::string(name);
    }
    std::string shown;
    shown.reserve(folder.size() + 1 + name.size());
    shown += folder;
    shown += '/';
    shown += name;
    return shown;
}

bool IsSafeEntryName(std::string_view name) {
    return name.find_first_of("\\/:") == name.npos && name != "." && name != "..";
}

bool IsWindowsFileName(std::string_view part) {
    for (char c : part) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F ||
            std::string_view("\\/:<>\"|?*").find(c) != std::string_view::npos) {
            return false;
        }
    }
    return !TrimmedPart(part).empty() && part != "." && part != ".." && !IsDeviceName(part);
}

bool IsSafeFolder(std::string_view folder) {
    if (folder.empty()) {
        return false;
    }
    bool safe = true;
    ForEachPart(folder,
                [&safe](std::string_view part, bool) { safe = safe && IsWindowsFileName(part); });
    return safe;
}

std::u32string WindowsUpperCase(std::string_view text) {
    std::u32string upper;
    upper.reserve(text.size());
    for (char c : text) {
        upper += UpperAsWindows(Cp1252CodePoint(static_cast<unsigned char>(c)));
    }
    return upper;
}

std::u32string WindowsNameKey(std::string_view text) {
    std::u32string key;
    AppendWindowsNameKey(key, text);
    return key;
}

void AppendWindowsNameKey(std::u32string& key, std::string_view text) {
    key.reserve(key.size() + text.size());
    ForEachPart(text, [&key](std::string_view part, bool more) {
        for (char c : TrimmedPart(part)) {
            key += UpperAsWindows(Cp1252CodePoint(static_cast<unsigned char>(c)));
        }
        if (more) {
            key += U'/';
        }
    });
}

void AppendWindowsNameBytes(std::string& key, std::string_view text) {
    ForEachPart(text, [&key](std::string_view part, bool more) {
        for (char c : TrimmedPart(part)) {
            key += static_cast<char>(kWindowsUpperBytes[static_cast<unsigned char>(c)]);
        }
        if (more) {
            key += '/';
        }
    });
}

std::string WindowsTrimmed(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    ForEachPart(text, [&out](std::string_view part, bool more) {
        out += TrimmedPart(part);
        if (more) {
            out += '/';
        }
    });
    return out;
}

} // namespace tesserine::archive
