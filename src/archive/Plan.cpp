// The plan of a run: the 32-bit total, and an output path per row that no other row of
// the run takes.
#include "archive/Archive.h"

#include "archive/NameTable.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace tesserine::archive {
namespace {

// Turns names into the keys of one run's table, in buffers kept from name to name.
class Keys {
public:
    explicit Keys(bool windowsRules) : windowsRules_(windowsRules) {}
    std::string_view Of(std::string_view output) {
        if (!windowsRules_) {
            return output;
        }
        folded_.clear();
        AppendWindowsNameKey(folded_, output);
        bytes_.clear();
        for (char32_t c : folded_) {
            AppendUtf8(bytes_, c);
        }
        return bytes_;
    }

private:
    static void AppendUtf8(std::string& out, char32_t c) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    bool windowsRules_;
    std::u32string folded_;
    std::string bytes_;
};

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
    NameTable names(rows.size());
    Keys keys(windowsRules);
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
            names.Add(keys.Of(std::string_view(output).substr(0, slash))).flags |=
                NameTable::kFolder;
        }
        names.Add(keys.Of(output)).flags |= NameTable::kTaken;
        plan.outputs[j] = std::move(output);
    }

    // The earliest row in table order keeps its name; the others take the first free
    // "name (k).ext". A file may not take the name of a folder of the run either.
    std::vector<std::size_t> order(rows.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(), [&rows](std::size_t a, std::size_t b) {
        return rows[a].TableIndex < rows[b].TableIndex;
    });
    for (std::size_t j : order) {
        std::string& output = plan.outputs[j];
        if (output.empty()) {
            continue;
        }
        NameTable::Slot& slot = names.Add(keys.Of(output));
        if ((slot.flags & (NameTable::kAssigned | NameTable::kFolder)) == 0) {
            slot.flags |= NameTable::kAssigned;
            continue;
        }
        // Each name remembers the next number to try, so that many twins cost no more
        // than one search each.
        std::size_t k = slot.next == 0 ? 2 : slot.next;
        const std::string wanted = output;
        for (;; ++k) {
            std::string candidate = Renamed(wanted, k);
            const std::string_view key = keys.Of(candidate);
            if ((names.Flags(key) & (NameTable::kTaken | NameTable::kFolder)) == 0) {
                names.Add(key).flags |= NameTable::kTaken | NameTable::kAssigned;
                output = std::move(candidate);
                plan.renamed[j] = true;
                break;
            }
        }
        // Found again: adding the new name may have moved the table.
        names.Add(keys.Of(wanted)).next = static_cast<std::uint32_t>(k + 1);
    }
    plan.rows = std::move(rows);
    plan.forms = std::move(forms);
    return plan;
}

} // namespace tesserine::archive
