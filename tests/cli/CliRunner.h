// Runs the built tesserine-cli as a child process and captures what it prints.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tesserine::testkit {

struct CliResult {
    int exitCode = -1;
    std::string out; // stdout
    std::string err; // stderr
};

// `args` are UTF-8 texts behind the program name; `input` is its standard input.
CliResult RunCli(const std::vector<std::string>& args, const std::string& input = {});

// Starts the tool, waits until `ready` says so (or the tool has ended), then interrupts it:
// with `signal` on POSIX systems, with the console's Ctrl+Break on Windows.
CliResult RunCliInterrupted(const std::vector<std::string>& args,
                            const std::function<bool()>& ready, int signal);

#ifndef _WIN32
// True while the tool that RunCliInterrupted runs holds open a file of `folder` that has no
// name there (yet): on Linux, the unnamed file it writes before linking it.
bool HoldsUnnamedFileIn(const std::filesystem::path& folder);
#endif

#ifndef _WIN32
// Runs the tool on a pseudo-terminal `columns` wide: `out` is all that the terminal shows
// (stdout and stderr, "\n" as "\r\n"); `err` stays empty.
CliResult RunCliInTerminal(const std::vector<std::string>& args, unsigned short columns);
#endif

} // namespace tesserine::testkit
