/*
 * Makes a randomly named folder for a test and deletes it on destruction; it also lists the names
 * a folder holds directly.
 */
#include "TempFolder.h"

#include <random>
#include <string>
#include <system_error>

namespace tesserine::testkit {

TempFolder::TempFolder(std::u8string_view leaf) {
    std::random_device entropy;
    std::mt19937_64 rng((std::uint64_t(entropy()) << 32) ^ entropy());
    auto base = std::filesystem::temp_directory_path();
    for (;;) {
        auto name = "tesserine-test-" + std::to_string(rng() % 1000000000000ULL);
        std::filesystem::path candidate = base / name;
        if (!leaf.empty()) {
            candidate /= std::filesystem::path(leaf);
        }
        std::error_code error;
        // The random parent is tested, not the leaf, and a taken name leads to another draw. If
        // the folder cannot be created, create_directories throws.
        if (!std::filesystem::exists(base / name, error)) {
            std::filesystem::create_directories(candidate);
            path_ = candidate;
            root_ = base / name;
            return;
        }
    }
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // root_ lies above any leaf, so both go; errors are dropped because a destructor must not
    // throw.
    std::filesystem::remove_all(root_, ignored);
}

std::set<std::string> FilesIn(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        const auto name = e.path().filename().u8string();
        names.emplace(name.begin(), name.end());
    }
    return names;
}

} // namespace tesserine::testkit
