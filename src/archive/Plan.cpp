// The plan of a run: the 32-bit total, and an output path per row that no other row of
// the run takes.
#include "archive/Archive.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

namespace tesserine::archive {
namespace {

using Key = std::u32string;

Key KeyOf(std::string_view output, bool windowsRules) {
    if (windowsRules) {
        return WindowsNameKey(output);
    }
    return Key(output.begin(), output.end());
}

// "name (k).ext" of the file part of `output`; a leading dot starts no extension.
std::string Renamed(const std::string& output, std::size_t k) {
    const std::size_t slash = output.rfind('/');
    const std::size_t start = slash == output.npos ? 0 : slash + 1;
    std::size_t dot = output.rfind('.');
    if (dot == output.npos || dot <= start) {
        dot = output.size();
    }
    return output.substr(0, dot) + " (" + std::to_string(k) + ")" + output.substr(dot);
}

} // namespace

bool UsesWindowsRules(const OutputFolder& folder) {
#ifdef _WIN32
    (void)folder;
    return true;
#else
    return folder.IgnoresCase();
#endif
}

ExtractPlan PlanExtraction(std::vector<LGPEntry> rows, bool windowsRules) {
    return PlanExtraction(std::move(rows), windowsRules, {});
}

ExtractPlan PlanExtraction(std::vector<LGPEntry> rows, bool windowsRules,
                           std::vector<OutputForm> forms) {
    ExtractPlan plan;
    forms.resize(forms.empty() ? 0 : rows.size());
    for (std::size_t j = 0; j < rows.size(); ++j) {
        if (!forms.empty() && forms[j].palette > 0) {
            continue; // the same entry again, for another palette
        }
        const std::int64_t sum = plan.total + rows[j].Size;
        if (sum < std::numeric_limits<std::int32_t>::min() ||
            sum > std::numeric_limits<std::int32_t>::max()) {
            plan.status = Status::TotalTooLarge;
            plan.failedIndex = j;
            break;
        }
        plan.total = sum;
    }
    plan.outputs.resize(rows.size());
    plan.renamed.resize(rows.size());
    plan.refused.resize(rows.size());

    // Every wanted path, and every folder on the way, is taken before any rename.
    std::unordered_set<Key> taken;
    std::unordered_set<Key> folders;
    for (std::size_t j = 0; j < rows.size(); ++j) {
        const LGPEntry& row = rows[j];
        if (!IsSafeEntryName(row.Name) || (!row.Folder.empty() && !IsSafeFolder(row.Folder))) {
            continue;
        }
        std::string output = ShownName(row);
        if (!forms.empty()) {
            output += forms[j].suffix;
        }
        if (windowsRules) {
            output = WindowsTrimmed(output);
        }
        // An empty name, or one that Windows trims to nothing ("...", " "), names no file.
        if (output.empty() || output.back() == '/') {
            continue;
        }
        // Characters and device names that Windows refuses give no file of the name.
        if (windowsRules && !IsWindowsFileName(row.Name)) {
            plan.refused[j] = true;
            output.clear();
            continue;
        }
        for (std::size_t slash = output.find('/'); slash != output.npos;
             slash = output.find('/', slash + 1)) {
            folders.insert(KeyOf(std::string_view(output).substr(0, slash), windowsRules));
        }
        taken.insert(KeyOf(output, windowsRules));
        plan.outputs[j] = std::move(output);
    }

    // The earliest row in table order keeps its name; the others take the first free
    // "name (k).ext". A file may not take the name of a folder of the run either.
    std::vector<std::size_t> order(rows.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(), [&rows](std::size_t a, std::size_t b) {
        return rows[a].TableIndex < rows[b].TableIndex;
    });
    // Each name remembers the next number to try, so that many twins cost no more than
    // one search each.
    std::unordered_set<Key> assigned;
    std::unordered_map<Key, std::size_t> next;
    for (std::size_t j : order) {
        std::string& output = plan.outputs[j];
        if (output.empty()) {
            continue;
        }
        Key key = KeyOf(output, windowsRules);
        if (assigned.count(key) == 0 && folders.count(key) == 0) {
            assigned.insert(std::move(key));
            continue;
        }
        std::size_t& k = next.try_emplace(std::move(key), 2).first->second;
        for (;; ++k) {
            std::string candidate = Renamed(output, k);
            Key candidateKey = KeyOf(candidate, windowsRules);
            if (taken.count(candidateKey) == 0 && folders.count(candidateKey) == 0) {
                taken.insert(candidateKey);
                assigned.insert(std::move(candidateKey));
                output = std::move(candidate);
                plan.renamed[j] = true;
                ++k;
                break;
            }
        }
    }
    plan.rows = std::move(rows);
    plan.forms = std::move(forms);
    return plan;
}

} // namespace tesserine::archive
