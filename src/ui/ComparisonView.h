// What the file list shows during a comparison: the rows of both archives with their
// changes, all of them or the changed ones only. Each shown row is a copy of its archive's
// entry whose TableIndex is the row's own number in the comparison, so that the list's
// selection, sorting and filter work on it as on a listing.
#pragma once

#include <string>
#include <vector>

#include "archive/Comparison.h"

namespace tesserine::ui {

class ComparisonView {
public:
    ComparisonView(archive::Comparison comparison, archive::Path oldArchive,
                   archive::Path newArchive);

    const archive::Path& OldArchive() const { return old_; }
    const archive::Path& NewArchive() const { return new_; }
    const archive::Comparison& Result() const { return comparison_; }
    // The comparison's rows as entry diffs, in its order.
    std::vector<archive::EntryDiff> Diffs() const;

    // The rows shown, in the order of the last sort.
    const std::vector<archive::LGPEntry>& Rows() const { return rows_; }
    template <typename Order> void Reorder(Order&& order) { order(rows_); }
    // The comparison's row behind a shown row.
    const archive::ComparedRow& Compared(const archive::LGPEntry& shown) const {
        return comparison_.rows[shown.TableIndex];
    }

    bool ChangesOnly() const { return changesOnly_; }
    // The rows again, in name order: every row, or those that are not the same.
    void SetChangesOnly(bool changesOnly);

    // The status bar's text of the comparison.
    std::wstring CountsText() const;
    // The Change column's text of a shown row.
    std::wstring ChangeText(const archive::LGPEntry& shown) const;

private:
    void Build();

    archive::Comparison comparison_;
    archive::Path old_;
    archive::Path new_;
    bool changesOnly_ = false;
    std::vector<archive::LGPEntry> rows_;
};

} // namespace tesserine::ui
