// Output of the command-line tool: UTF-8 texts to stdout and stderr, wide console writes on
// Windows, and the conversions that make archive names and paths safe to print.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace tesserine::cli {

// An archive name (code page 1252) as printable UTF-8; control bytes become \xHH so that a
// name cannot move the cursor or drive the terminal.
std::string ShowName(std::string_view name);
void AppendName(std::string& out, std::string_view name);
// A shown name or path in quotes, so that an empty or blank one is visible in a message.
std::string Quoted(std::string_view shown);
// A UTF-8 text (a command-line argument) as printable UTF-8, with the same escaping.
std::string ShowText(std::string_view utf8);
// The system's reason for an error, as UTF-8 ("Permission denied", "Disk full"): strerror
// for errno values, FormatMessageW for Windows error codes.
std::string SystemReason(const std::error_code& error);
// A path as UTF-8, unescaped (as the command line gave it).
std::string Utf8Path(const std::filesystem::path& path);
// A path as printable UTF-8, with the same escaping.
std::string ShowPath(const std::filesystem::path& path);

// Buffered standard output; flushed when large and by Flush().
class Output {
public:
    ~Output() { Flush(); }
    void Write(std::string_view text);
    void Flush();

private:
    std::string buffer_;
};

// One message line on stderr ("\n" is added).
void ErrorLine(std::string_view text);
// Raw text on stderr, unbuffered (progress).
void WriteError(std::string_view text);
// True when stderr is a terminal or console.
bool ErrorIsTerminal();
// True when stdout is one.
bool OutputIsTerminal();
// Bytes to stdout as they are, unbuffered; false with the system's reason when the write
// failed.
bool WriteOutputBytes(const void* data, std::size_t size, std::string& reason);

} // namespace tesserine::cli
