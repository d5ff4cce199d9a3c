// A fresh folder under the system's temporary folder, removed with everything in it when
// the object goes.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

namespace tesserine::testkit {

class TempFolder {
public:
    // `leaf`, when given, is the last part of the folder's name (for instance a name with
    // characters outside ASCII).
    explicit TempFolder(std::u8string_view leaf = u8"");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const {
        return path_ / name;
    }

private:
    std::filesystem::path path_;
    std::filesystem::path root_;
};

// A path as the UTF-8 text a command line gives.
inline std::string U8(const std::filesystem::path& path) {
    const auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

// The names, in UTF-8, of what `folder` holds directly.
std::set<std::string> FilesIn(const std::filesystem::path& folder);

} // namespace tesserine::testkit
