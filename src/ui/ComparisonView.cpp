#include "ui/ComparisonView.h"

#include "archive/Names.h"

namespace tesserine::ui {

ComparisonView::ComparisonView(archive::Comparison comparison, archive::Path oldArchive,
                               archive::Path newArchive)
    : comparison_(std::move(comparison)), old_(std::move(oldArchive)), new_(std::move(newArchive)) {
    Build();
}

std::vector<archive::EntryDiff> ComparisonView::Diffs() const {
    std::vector<archive::EntryDiff> diffs;
    diffs.reserve(comparison_.rows.size());
    for (const auto& row : comparison_.rows) {
        diffs.push_back(row.diff);
    }
    return diffs;
}

void ComparisonView::SetChangesOnly(bool changesOnly) {
    changesOnly_ = changesOnly;
    Build();
}

void ComparisonView::Build() {
    rows_.clear();
    rows_.reserve(comparison_.rows.size());
    for (std::size_t k = 0; k < comparison_.rows.size(); ++k) {
        const archive::ComparedRow& row = comparison_.rows[k];
        if (changesOnly_ && row.diff.change == archive::Change::Unchanged) {
            continue;
        }
        rows_.push_back(row.Shown());
        rows_.back().TableIndex = static_cast<std::uint32_t>(k);
    }
    // As a listing stands before any sort.
    archive::SortRowsByName(rows_);
}

std::wstring ComparisonView::CountsText() const {
    return archive::WideFromCp1252(archive::ComparisonCountsText(
        comparison_.added, comparison_.removed, comparison_.changed, comparison_.unchanged));
}

std::wstring ComparisonView::ChangeText(const archive::LGPEntry& shown) const {
    return archive::WideFromCp1252(archive::ChangeText(Compared(shown).diff));
}

} // namespace tesserine::ui
