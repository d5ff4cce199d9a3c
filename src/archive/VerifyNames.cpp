// The verify's checks of names: entries nothing tells apart, case twins, and names and
// folders that cannot be written as files.
#include "archive/VerifyDetail.h"

#include <algorithm>
#include <array>

namespace tesserine::archive {
namespace {

bool IsDeviceName(std::string_view name) {
    static constexpr std::array<std::string_view, 4> kDevices = {"con", "prn", "aux", "nul"};
    const std::string base = FoldedName(name.substr(0, name.find('.')));
    if (std::find(kDevices.begin(), kDevices.end(), base) != kDevices.end()) {
        return true;
    }
    return base.size() == 4 && (base.starts_with("com") || base.starts_with("lpt")) &&
           base[3] >= '1' && base[3] <= '9';
}

} // namespace

const char* FileNameProblem(std::string_view name) {
    if (name.empty()) {
        return "it is empty";
    }
    if (name == "." || name == "..") {
        return "it names a folder itself";
    }
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\') {
            return "it holds a path separator";
        }
        if (c == ':') {
            return "it holds a drive or stream colon";
        }
        if (u < 0x20 || std::string_view("<>\"|?*").find(c) != std::string_view::npos) {
            return "it holds a character Windows refuses in file names";
        }
    }
    if (name.back() == '.' || name.back() == ' ') {
        return "Windows drops its trailing dot or space";
    }
    if (IsDeviceName(name)) {
        return "Windows takes it for a device";
    }
    return nullptr;
}

const char* FolderTextProblem(std::string_view folder) {
    for (std::size_t from = 0;;) {
        const std::size_t slash = folder.find('/', from);
        const std::string_view part = folder.substr(from, slash - from);
        if (const char* problem = FileNameProblem(part)) {
            return part.empty() ? "one of its parts is empty" : problem;
        }
        if (slash == std::string_view::npos) {
            return nullptr;
        }
        from = slash + 1;
    }
}

namespace verify {

void CheckNames(const std::vector<Item>& items, Report& report) {
    struct Key {
        std::string folded, shown;
        std::uint32_t index;
    };
    std::vector<Key> keys;
    keys.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        std::string shown = ShownName(items[i].folder, items[i].name);
        keys.push_back({FoldedName(shown), std::move(shown), static_cast<std::uint32_t>(i)});
        if (const char* problem = FileNameProblem(items[i].name)) {
            report.Entry(Severity::Warning, i,
                         std::string("its name is not a safe file name: ") + problem);
        }
        if (!items[i].folder.empty()) {
            if (const char* problem = FolderTextProblem(items[i].folder)) {
                report.Entry(Severity::Warning, i,
                             "its folder \"" + items[i].folder +
                                 "\" is not a safe folder: " + problem);
            }
        }
    }
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        return a.folded != b.folded ? a.folded < b.folded
               : a.shown != b.shown ? a.shown < b.shown
                                    : a.index < b.index;
    });
    // Within a run of one folded Name, the first entry in table order of each exact Name
    // is what its same-name entries are told apart from, and the run's first entry what its
    // case twins are.
    for (std::size_t from = 0; from < keys.size();) {
        std::size_t to = from + 1;
        std::uint32_t runFirst = keys[from].index;
        while (to < keys.size() && keys[to].folded == keys[from].folded) {
            runFirst = std::min(runFirst, keys[to].index);
            ++to;
        }
        std::uint32_t exact = runFirst;
        for (std::size_t k = from; k < to; ++k) {
            if (k > from && keys[k].shown == keys[k - 1].shown) {
                report.Entry(Severity::Warning, keys[k].index,
                             "it has the same Name as " + report.Other(exact) +
                                 " and no folder tells them apart");
                continue;
            }
            exact = keys[k].index;
            if (exact != runFirst) {
                report.Entry(Severity::Warning, exact,
                             "its Name differs only in letter case from " + report.Other(runFirst) +
                                 ": they collide on Windows");
            }
        }
        from = to;
    }
}

} // namespace verify
} // namespace tesserine::archive
