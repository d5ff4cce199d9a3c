// Entry names as users see them: code page 1252 on every platform, the "folder/name" a row
// shows, the folder rule, and how Windows compares names (for collisions in one run).
#pragma once

#include "archive/LGPEntry.h"

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

namespace tesserine::archive {

// The Unicode character of a 1252 byte; the five bytes 1252 leaves undefined keep their
// own value, as Windows maps them.
char32_t Cp1252CodePoint(unsigned char byte);
void AppendUtf8(std::string& out, char32_t c);
std::string Utf8FromCp1252(std::string_view text);
std::wstring WideFromCp1252(std::string_view text);
// The 1252 bytes of a text; false when a character has none (or the UTF-8 is broken).
bool Cp1252FromUtf8(std::string_view utf8, std::string& out);
bool Cp1252FromWide(std::wstring_view wide, std::string& out);
// A 1252 text as a path: UTF-16 on Windows, UTF-8 elsewhere.
std::filesystem::path PathFromCp1252(std::string_view text);

// The row's Name as shown and matched: the entry name, or "folder/name".
std::string ShownName(const LGPEntry& row);
std::string ShownName(std::string_view folder, std::string_view name);

// A name that names a file directly inside a folder: no "\", "/" or ":", not "." or "..".
bool IsSafeEntryName(std::string_view name);
// One part of a path that Windows takes as a file name of its own: no control byte, none of
// \ / : < > " | ? *, not empty once trailing dots and spaces go, not "." or "..", no device
// name such as NUL, CON or COM1.TXT.
bool IsWindowsFileName(std::string_view part);
// A folder text whose every "/"-separated part names a folder inside the output folder:
// no empty, "." or ".." part (also once Windows drops trailing dots and spaces), no "\",
// ":", characters Windows refuses in names, or device names such as CON or COM1.
bool IsSafeFolder(std::string_view folder);

// The text with its letters folded to upper case as Windows folds them (outside ASCII too).
std::u32string WindowsUpperCase(std::string_view text);
// The same byte by byte: the 1252 byte of the upper case of each 1252 byte (every 1252
// letter's upper case is in 1252), so that folded names compare byte for byte.
extern const std::array<unsigned char, 256> kWindowsUpperBytes;
// The key under which Windows finds a 1252 text: trailing dots and spaces of each "/" part
// dropped, letters folded to upper case as Windows folds them (outside ASCII too).
std::u32string WindowsNameKey(std::string_view text);
// The same appended to `key`, which keeps its memory from one name to the next.
void AppendWindowsNameKey(std::u32string& key, std::string_view text);
// The same one 1252 byte a character (kWindowsUpperBytes), so that keys compare byte for
// byte without a wide text each.
void AppendWindowsNameBytes(std::string& key, std::string_view text);
// The same with the dropped dots and spaces, but the letters kept.
std::string WindowsTrimmed(std::string_view text);

} // namespace tesserine::archive
