// The plan of a run: the 32-bit total, and an output path per row that no other row of
// the run takes.
#include "archive/Archive.h"

#include "archive/NameTable.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <stdexcept>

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

// "name (k).ext" of the file part of `output` into `out`; a leading dot starts no extension.
void Renamed(std::string_view output, std::size_t k, std::string& out) {
    const std::size_t slash = output.rfind('/');
    const std::size_t start = slash == output.npos ? 0 : slash + 1;
    std::size_t dot = output.rfind('.');
    if (dot == output.npos || dot <= start) {
        dot = output.size();
    }
    out.assign(output.substr(0, dot));
    out += " (";
    out += std::to_string(k);
    out += ')';
    out += output.substr(dot);
}

bool IsShown(const LGPEntry& row, std::string_view text) {
    if (row.Folder.empty()) {
        return text == row.Name;
    }
    return text.size() == row.Folder.size() + 1 + row.Name.size() &&
           text.substr(0, row.Folder.size()) == row.Folder && text[row.Folder.size()] == '/' &&
           text.substr(row.Folder.size() + 1) == row.Name;
}

void AppendShown(std::string& out, const LGPEntry& row) {
    if (!row.Folder.empty()) {
        out += row.Folder;
        out += '/';
    }
    out += row.Name;
}

} // namespace

// Fills a plan's outputs: in row order first, then the renames in any order.
class PlanBuilder {
public:
    PlanBuilder(PlanOutputs& outputs, const PlanRows& rows) : out_(outputs) {
        out_.rows_ = rows;
        out_.kind_.assign(rows.size(), PlanOutputs::kNone);
    }
    void Set(std::size_t j, std::string_view output) {
        if (IsShown(out_.rows_[j], output)) {
            out_.kind_[j] = PlanOutputs::kShown;
            return;
        }
        out_.kind_[j] = PlanOutputs::kStored;
        out_.stored_.push_back(Keep(j, output));
    }
    void Rename(std::size_t j, std::string_view output) {
        out_.kind_[j] = PlanOutputs::kStored;
        renames_.push_back(Keep(j, output));
    }
    // The renames take the place of what their rows had.
    void Finish() {
        if (renames_.empty()) {
            return;
        }
        auto byRow = [](const PlanOutputs::Stored& a, const PlanOutputs::Stored& b) {
            return a.row < b.row;
        };
        std::sort(renames_.begin(), renames_.end(), byRow);
        std::vector<PlanOutputs::Stored> merged;
        merged.reserve(out_.stored_.size() + renames_.size());
        auto r = renames_.begin();
        for (const auto& s : out_.stored_) {
            while (r != renames_.end() && r->row < s.row) {
                merged.push_back(*r++);
            }
            if (r == renames_.end() || r->row != s.row) {
                merged.push_back(s);
            }
        }
        merged.insert(merged.end(), r, renames_.end());
        out_.stored_ = std::move(merged);
    }

private:
    PlanOutputs::Stored Keep(std::size_t j, std::string_view output) {
        if (out_.bytes_.size() + output.size() > 0xFFFFFFFFu) {
            throw std::length_error("names too long for the plan");
        }
        const PlanOutputs::Stored stored{static_cast<std::uint32_t>(j),
                                         static_cast<std::uint32_t>(out_.bytes_.size()),
                                         static_cast<std::uint32_t>(output.size())};
        out_.bytes_ += output;
        return stored;
    }
    PlanOutputs& out_;
    std::vector<PlanOutputs::Stored> renames_;
};

PlanRows::PlanRows(std::vector<LGPEntry> rows)
    : all_(std::make_shared<const std::vector<LGPEntry>>(std::move(rows))) {}

PlanRows::PlanRows(std::shared_ptr<const std::vector<LGPEntry>> all,
                   std::shared_ptr<const std::vector<std::uint32_t>> picked)
    : all_(std::move(all)), picked_(std::move(picked)) {}

void PlanOutputs::Get(std::size_t j, std::string& out) const {
    out.clear();
    if (kind_[j] == kShown) {
        AppendShown(out, rows_[j]);
    } else if (kind_[j] == kStored) {
        const auto found =
            std::lower_bound(stored_.begin(), stored_.end(), j,
                             [](const Stored& s, std::size_t row) { return s.row < row; });
        out.assign(bytes_, found->start, found->length);
    }
}

std::string PlanOutputs::operator[](std::size_t j) const {
    std::string out;
    Get(j, out);
    return out;
}

bool operator==(const PlanOutputs& a, const std::vector<std::string>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    std::string text;
    for (std::size_t j = 0; j < b.size(); ++j) {
        a.Get(j, text);
        if (text != b[j]) {
            return false;
        }
    }
    return true;
}

bool UsesWindowsRules(const OutputFolder& folder) {
#ifdef _WIN32
    (void)folder;
    return true;
#else
    return folder.IgnoresCase();
#endif
}

ExtractPlan PlanExtraction(std::vector<LGPEntry> rows, bool windowsRules) {
    return PlanSharedRows(PlanRows(std::move(rows)), windowsRules, {});
}

ExtractPlan PlanExtraction(std::vector<LGPEntry> rows, bool windowsRules,
                           std::vector<OutputForm> forms) {
    return PlanSharedRows(PlanRows(std::move(rows)), windowsRules, std::move(forms));
}

ExtractPlan PlanSharedRows(PlanRows rows, bool windowsRules, std::vector<OutputForm> forms) {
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
    plan.renamed.resize(rows.size());
    plan.refused.resize(rows.size());
    PlanBuilder outputs(plan.outputs, rows);

    // Every wanted path, and every folder on the way, is taken before any rename.
    NameTable names(rows.size());
    Keys keys(windowsRules);
    std::string output;
    for (std::size_t j = 0; j < rows.size(); ++j) {
        const LGPEntry& row = rows[j];
        if (!IsSafeEntryName(row.Name) || (!row.Folder.empty() && !IsSafeFolder(row.Folder))) {
            continue;
        }
        output.clear();
        AppendShown(output, row);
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
            continue;
        }
        for (std::size_t slash = output.find('/'); slash != output.npos;
             slash = output.find('/', slash + 1)) {
            names.Mark(names.Add(keys.Of(std::string_view(output).substr(0, slash))),
                       NameTable::kFolder);
        }
        names.Mark(names.Add(keys.Of(output)), NameTable::kTaken);
        outputs.Set(j, output);
    }

    // The earliest row in table order keeps its name; the others take the first free
    // "name (k).ext". A file may not take the name of a folder of the run either.
    std::vector<std::uint32_t> order(rows.size());
    std::iota(order.begin(), order.end(), std::uint32_t(0));
    std::stable_sort(order.begin(), order.end(), [&rows](std::uint32_t a, std::uint32_t b) {
        return rows[a].TableIndex < rows[b].TableIndex;
    });
    std::string candidate;
    for (std::uint32_t j : order) {
        if (plan.outputs.IsEmpty(j)) {
            continue;
        }
        plan.outputs.Get(j, output);
        const NameTable::Name wanted = names.Add(keys.Of(output));
        if ((names.FlagsOf(wanted) & (NameTable::kAssigned | NameTable::kFolder)) == 0) {
            names.Mark(wanted, NameTable::kAssigned);
            continue;
        }
        // Each name remembers the next number to try, so that many twins cost no more
        // than one search each.
        std::uint32_t k = names.Next(wanted) == 0 ? 2 : names.Next(wanted);
        for (;; ++k) {
            Renamed(output, k, candidate);
            const std::string_view key = keys.Of(candidate);
            if ((names.Flags(key) & (NameTable::kTaken | NameTable::kFolder)) == 0) {
                names.Mark(names.Add(key), NameTable::kTaken | NameTable::kAssigned);
                outputs.Rename(j, candidate);
                plan.renamed[j] = true;
                break;
            }
        }
        names.SetNext(wanted, k + 1);
    }
    outputs.Finish();
    plan.rows = std::move(rows);
    plan.forms = std::move(forms);
    return plan;
}

} // namespace tesserine::archive
