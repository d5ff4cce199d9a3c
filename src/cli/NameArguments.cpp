/*
 * Turns names from arguments or from a list file into patterns, and finds the table rows they
 * select. One wanted name may carry two patterns, its code page 1252 form and its bytes as given,
 * and SelectWanted joins their results again so that the caller learns which names matched
 * nothing. ReadNameList only splits text; its lines are in the form that WantedFromLine takes.
 */
#include "cli/NameArguments.h"

#include "archive/Archive.h"
#include "cli/Console.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace tesserine::cli {
namespace {

void AddPattern(WantedName& wanted, const std::string& text) {
    for (const auto& pattern : wanted.patterns) {
        if (pattern.Text() == text) {
            return;
        }
    }
    wanted.patterns.emplace_back(text);
}

std::string OpenFailure(const Argument& file, int error) {
    std::string line = Quoted(ShowPath(file.path)) + ": cannot read";
    if (error != 0) {
        line += ": " + SystemReason(std::error_code(error, std::generic_category()));
    }
    return line;
}

} // namespace

WantedName WantedFromArgument(const Argument& argument) {
    WantedName wanted;
    wanted.shown = ShowPath(argument.path);
    std::string text;
#ifdef _WIN32
    if (archive::Cp1252FromWide(argument.path.native(), text)) {
        AddPattern(wanted, text);
    }
#else
    const std::string& given = argument.path.native();
    if (archive::Cp1252FromUtf8(given, text)) {
        AddPattern(wanted, text);
    }
    // The bytes as given are a second pattern when they differ: "é" (C3 A9) is tried as E9 and as
    // C3 A9, while an ASCII name needs only one.
    if (text != given) {
        AddPattern(wanted, given);
    }
#endif
    return wanted;
}

WantedName WantedFromLine(const std::string& line) {
    WantedName wanted;
    wanted.shown = ShowText(line);
    std::string text;
    if (archive::Cp1252FromUtf8(line, text)) {
        AddPattern(wanted, text);
    }
    if (text != line) {
        AddPattern(wanted, line);
    }
    return wanted;
}

std::string ReadNameList(const Argument& file, std::vector<std::string>& lines) {
    std::FILE* in = nullptr;
    // Only the exact text "-" means standard input; a file of that name can be given as "./-".
    const bool standardInput = file.path.native() == std::filesystem::path("-").native();
    errno = 0;
    if (standardInput) {
        in = stdin;
#ifdef _WIN32
        _setmode(_fileno(stdin), _O_BINARY); // CRLF is handled below, ^Z is no end
#endif
    } else {
#ifdef _WIN32
        in = ::_wfopen(file.path.c_str(), L"rb");
#else
        in = std::fopen(file.path.c_str(), "rb");
#endif
        if (in == nullptr) {
            return OpenFailure(file, errno);
        }
    }
    std::string text;
    char buffer[64 * 1024];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;) {
        text.append(buffer, got);
    }
    const bool failed = std::ferror(in) != 0;
    // Saved before fclose can change it. Names are added to lines only after the check below, so a
    // failed read leaves lines untouched.
    const int error = errno;
    if (!standardInput) {
        std::fclose(in);
    }
    if (failed) {
        return OpenFailure(file, error);
    }
    std::string_view rest(text);
    if (rest.substr(0, 3) == "\xEF\xBB\xBF") {
        rest.remove_prefix(3);
    }
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        // A last line without a line feed takes the whole rest; npos + 1 would be 0, removing
        // nothing, and the loop would not end.
        rest.remove_prefix(end == rest.npos ? rest.size() : end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (!line.empty()) {
            lines.emplace_back(line);
        }
    }
    return {};
}

WantedRows SelectWanted(const std::vector<archive::LGPEntry>& rows,
                        const std::vector<WantedName>& names) {
    // All patterns go to one SelectByName call, with owner leading from each pattern back to its
    // name. Two patterns of name 0 and one of name 1 give owner {0, 0, 1}; counts {0, 3, 0} then
    // mark name 0 as matched and name 1 as not.
    std::vector<archive::NamePattern> patterns;
    std::vector<std::size_t> owner;
    for (std::size_t n = 0; n < names.size(); ++n) {
        for (const auto& pattern : names[n].patterns) {
            patterns.push_back(pattern);
            owner.push_back(n);
        }
    }
    const archive::NameSelection selection = archive::SelectByName(rows, patterns);
    WantedRows wanted;
    wanted.rows = selection.rows;
    // Starts as false for every name, so one without patterns counts as unmatched.
    wanted.matched.assign(names.size(), false);
    for (std::size_t p = 0; p < patterns.size(); ++p) {
        if (selection.counts[p] != 0) {
            wanted.matched[owner[p]] = true;
        }
    }
    return wanted;
}

} // namespace tesserine::cli
