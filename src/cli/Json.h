// JSON output of the commands, and the one failure line of an archive that cannot be read.
#pragma once

#include "archive/Archive.h"
#include "cli/Cli.h"

#include <nlohmann/json.hpp>

#include <string>

namespace tesserine::cli {

// The document on stdout, indented, with a line feed; bytes that are not UTF-8 become
// U+FFFD rather than failing the output.
void WriteJson(const nlohmann::ordered_json& document);

// "tesserine-cli: PATH: " and the status's line, on stderr.
void FailArchive(const Argument& archive, archive::Status status);

} // namespace tesserine::cli
