// The texts of "diff", shared by the comparison of two archives and of two trees.
#pragma once

#include "archive/Compare.h"

#include <nlohmann/json.hpp>

#include <string>

namespace tesserine::cli {

// "+ NAME (n bytes)", "- NAME (...)" or "~ NAME (what changed)".
std::string DiffLine(const archive::EntryDiff& d);
nlohmann::ordered_json DiffJson(const archive::EntryDiff& d);
// "A added, R removed, C changed, U unchanged".
std::string DiffCounts(const archive::CompareResult& result);
// Every entry but the unchanged ones, as JSON.
nlohmann::ordered_json DiffChanges(const archive::CompareResult& result);

} // namespace tesserine::cli
