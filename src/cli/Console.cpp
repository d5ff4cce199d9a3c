/*
 * Turns names, paths and system errors into printable UTF-8 and writes to the standard streams.
 * Text for stdout gathers in an Output and goes out when the buffer is large, on Flush or on
 * destruction, while text for stderr goes out at once. On Windows the text writers choose in each
 * call between wide console writes and plain bytes; elsewhere they use write(). WriteOutputBytes
 * bypasses the buffer and is the one writer here that reports failure, so an Output has to be
 * flushed before it if their order matters.
 */
#include "cli/Console.h"

#include "archive/Names.h"
#include "platform/File.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace tesserine::cli {
namespace {

constexpr std::size_t kFlushAt = 1 << 16;

void AppendEscaped(std::string& out, std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    for (char c : text) {
        // A plain char may be signed, and a byte from 0x80 up would then be negative and pass the
        // test below 0x20. As unsigned, such bytes are copied as parts of UTF-8 sequences, while
        // 0x1B gives the digits 1 and B, so \x1B.
        auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            out += "\\x";
            out += kHex[u >> 4];
            out += kHex[u & 15];
        } else {
            out += c;
        }
    }
}

#ifdef _WIN32
std::string Utf8FromWide(std::wstring_view text) {
    if (text.empty()) {
        return {};
    }
    // The first call has no buffer and only returns the length needed. The size is passed
    // explicitly, so no terminator is counted; a result of 0 gives an empty string.
    int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                  0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) {
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                              nullptr, nullptr);
    }
    return out;
}

// Consoles get wide writes (the console's own code page would garble UTF-8); pipes and
// files get the UTF-8 bytes.
void WriteHandle(DWORD which, std::string_view text) {
    HANDLE h = ::GetStdHandle(which);
    if (h == nullptr || h == INVALID_HANDLE_VALUE || text.empty()) {
        return;
    }
    DWORD mode = 0;
    // GetConsoleMode succeeds only on a console handle, which makes it the test for one; the mode
    // itself is not used.
    if (::GetConsoleMode(h, &mode)) {
        int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0);
        std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
        if (n > 0) {
            ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                  wide.data(), n);
            DWORD written = 0;
            ::WriteConsoleW(h, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        }
        return;
    }
    while (!text.empty()) {
        DWORD written = 0;
        if (!::WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
            written == 0) {
            return;
        }
        // WriteFile may take only part of the text, so the next round starts behind the bytes it
        // took.
        text.remove_prefix(written);
    }
}
#else
void WriteFd(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t n = ::write(fd, text.data(), text.size());
        if (n <= 0) {
            return;
        }
        // write() may also take less than it was given; the loop goes on with the rest.
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}
#endif

void WriteStdout(std::string_view text) {
#ifdef _WIN32
    WriteHandle(STD_OUTPUT_HANDLE, text);
#else
    WriteFd(STDOUT_FILENO, text);
#endif
}

} // namespace

void AppendName(std::string& out, std::string_view name) {
    // Code page 1252 on every platform; its five unassigned bytes are C1 controls.
    static const char kHex[] = "0123456789ABCDEF";
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F) {
            out += c;
            continue;
        }
        const char32_t code = archive::Cp1252CodePoint(u);
        // The code point decides, not the byte alone: 0x80 is the euro sign U+20AC and is printed,
        // while 0x81 maps to a C1 control and comes out as \x81.
        if (u < 0x20 || u == 0x7F || (code >= 0x80 && code < 0xA0)) {
            out += "\\x";
            out += kHex[u >> 4];
            out += kHex[u & 15];
        } else {
            archive::AppendUtf8(out, code);
        }
    }
}

std::string ShowName(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    AppendName(out, name);
    return out;
}

std::string Quoted(std::string_view shown) {
    std::string out = "'";
    out += shown;
    out += '\'';
    return out;
}

std::string ShowText(std::string_view utf8) {
    std::string out;
    AppendEscaped(out, utf8);
    return out;
}

std::string SystemReason(const std::error_code& error) {
    // On Windows the system category holds GetLastError's numbers, the generic one errno's.
    if (error.category() == std::system_category()) {
        return ShowText(SystemErrorText(error.value()));
    }
    std::string text = std::strerror(error.value());
    // Trailing blanks and periods go in any order, so "Disk full. " becomes "Disk full" and can
    // stand inside a longer message.
    while (!text.empty() && (text.back() == ' ' || text.back() == '.')) {
        text.pop_back();
    }
    return ShowText(text);
}

std::string Utf8Path(const std::filesystem::path& path) {
#ifdef _WIN32
    return Utf8FromWide(path.native());
#else
    return path.native();
#endif
}

std::string ShowPath(const std::filesystem::path& path) {
    std::string out;
    AppendEscaped(out, Utf8Path(path));
    return out;
}

void Output::Write(std::string_view text) {
    buffer_ += text;
    // Tested after the append, so the buffer can pass 65536 bytes but the text of one Write is
    // never split between flushes. A split could cut a UTF-8 sequence, and the console conversion
    // handles each flush by itself.
    if (buffer_.size() >= kFlushAt) {
        Flush();
    }
}

void Output::Flush() {
    WriteStdout(buffer_);
    buffer_.clear();
}

void WriteError(std::string_view text) {
#ifdef _WIN32
    WriteHandle(STD_ERROR_HANDLE, text);
#else
    WriteFd(STDERR_FILENO, text);
#endif
}

void ErrorLine(std::string_view text) {
    std::string line(text);
    line += '\n';
    WriteError(line);
}

bool OutputIsTerminal() {
#ifdef _WIN32
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
#else
    return ::isatty(STDOUT_FILENO) == 1;
#endif
}

// A size of 0 succeeds without touching stdout; reason is set only when false is returned.
bool WriteOutputBytes(const void* data, std::size_t size, std::string& reason) {
    const auto* p = static_cast<const char*>(data);
#ifdef _WIN32
    HANDLE h = ::GetStdHandle(STD_OUTPUT_HANDLE);
    while (size > 0) {
        DWORD written = 0;
        // WriteFile counts in a 32-bit DWORD, so a chunk is capped at 1 GiB to keep the cast from
        // cutting off a larger size; 3 GiB takes at least three writes.
        const DWORD chunk = static_cast<DWORD>(size < (1u << 30) ? size : (1u << 30));
        if (!::WriteFile(h, p, chunk, &written, nullptr) || written == 0) {
            reason = SystemErrorText(static_cast<int>(::GetLastError()));
            return false;
        }
        p += written;
        size -= written;
    }
#else
    while (size > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, p, size);
        // A signal came before any byte was written, so the same bytes are tried again.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // A return of 0 sets no errno, so EIO serves as the reason instead of a stale value.
            reason = SystemErrorText(n < 0 ? errno : EIO);
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
#endif
    return true;
}

bool ErrorIsTerminal() {
#ifdef _WIN32
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
#else
    return ::isatty(STDERR_FILENO) == 1;
#endif
}

} // namespace tesserine::cli
