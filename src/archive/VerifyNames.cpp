// The verify's checks of names: entries nothing tells apart, names that are one file on
// Windows, and names and folders that cannot be written as files.
#include "archive/VerifyDetail.h"

#include <algorithm>

namespace tesserine::archive::verify {

void CheckNames(const std::vector<Item>& items, Report& report) {
    struct Key {
        std::u32string windows; // the name under which Windows finds the file
        std::string shown;
        std::uint32_t index;
    };
    std::vector<Key> keys;
    keys.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        std::string shown = ShownName(items[i].folder, items[i].name);
        keys.push_back({WindowsNameKey(shown), std::move(shown), static_cast<std::uint32_t>(i)});
        // One part of a folder text is one file name: the same rule for both.
        if (!IsSafeEntryName(items[i].name) || !IsSafeFolder(items[i].name)) {
            report.Entry(Severity::Warning, i, "its name is not a safe file name");
        }
        if (!items[i].folder.empty() && !IsSafeFolder(items[i].folder)) {
            report.Entry(Severity::Warning, i,
                         "its folder \"" + items[i].folder + "\" is not a safe folder");
        }
    }
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        return a.windows != b.windows ? a.windows < b.windows
               : a.shown != b.shown   ? a.shown < b.shown
                                      : a.index < b.index;
    });
    // Within a run of one Windows name, the first entry in table order of each exact Name
    // is what its same-name entries are told apart from, and the run's first entry what the
    // others collide with.
    for (std::size_t from = 0; from < keys.size();) {
        std::size_t to = from + 1;
        std::uint32_t runFirst = keys[from].index;
        while (to < keys.size() && keys[to].windows == keys[from].windows) {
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
            if (exact == runFirst) {
                continue;
            }
            const bool caseOnly = keys[k].shown.size() == report.Name(runFirst).size();
            report.Entry(Severity::Warning, exact,
                         (caseOnly ? "its Name differs only in letter case from "
                                   : "its Name is one file name on Windows with ") +
                             report.Other(runFirst) +
                             (caseOnly ? ": they collide on Windows"
                                       : ", which drops trailing dots and spaces"));
        }
        from = to;
    }
}

} // namespace tesserine::archive::verify
