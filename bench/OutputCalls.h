// Windows: the output file's system calls timed one by one, and a bare file beside them.
#pragma once

#include <filesystem>

// Seconds for `count` files of 64 bytes made at their final names with nothing but a
// create, a write and a close (under Wine through the folder's host form); -1 on failure.
double TimeBareFiles(const std::filesystem::path& folder, long count);
// Prints the microseconds of each call of `count` output files made as the run makes them,
// then of a bare file; false on failure.
bool TimeCalls(const std::filesystem::path& folder, long count);
