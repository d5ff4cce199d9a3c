// Symbolic links as a user's set-up has them, made from tests on every platform.
#pragma once

#include <filesystem>
#include <system_error>

namespace tesserine::testkit {

// Makes `link` a symbolic link to `target` (a file or a folder). Under Wine, where the
// Windows call is not implemented, the host's own `ln` makes it. An error where links
// cannot be made here.
std::error_code MakeSymlink(const std::filesystem::path& target, const std::filesystem::path& link);

} // namespace tesserine::testkit
