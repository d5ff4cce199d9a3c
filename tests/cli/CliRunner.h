// Runs the built tesserine-cli as a child process and captures what it prints.
#pragma once

#include <string>
#include <vector>

namespace tesserine::testkit {

struct CliResult {
    int exitCode = -1;
    std::string out; // stdout
    std::string err; // stderr
};

// `args` are UTF-8 texts behind the program name.
CliResult RunCli(const std::vector<std::string>& args);

} // namespace tesserine::testkit
