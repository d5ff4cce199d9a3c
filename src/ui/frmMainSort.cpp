// Sorting the file list by a column: the rows reordered, the header's arrow, the
// selection kept on the same entries.
#include "ui/frmMain.h"
#include "ui/WindowHelpers.h"

#include <commctrl.h>

#include <algorithm>
#include <functional>

namespace tesserine::ui {

std::vector<std::uint32_t> NameRanks(std::vector<archive::LGPEntry>& rows) {
    archive::SortRowsByName(rows);
    std::vector<std::uint32_t> ranks;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::uint32_t index = rows[i].TableIndex;
        if (index >= ranks.size()) {
            ranks.resize(std::size_t(index) + 1, 0);
        }
        ranks[index] = static_cast<std::uint32_t>(i);
    }
    return ranks;
}

void SortRows(std::vector<archive::LGPEntry>& rows, int column, bool ascending,
              const std::vector<std::uint32_t>& nameRanks) {
    // Small keys sorted, the rows moved once; the name's rank breaks ties, so equal
    // numbers stand in name order.
    struct Key {
        std::int64_t value;
        std::uint32_t rank;
        std::uint32_t position;
    };
    std::vector<Key> keys(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const archive::LGPEntry& row = rows[i];
        const std::uint32_t rank =
            row.TableIndex < nameRanks.size() ? nameRanks[row.TableIndex] : 0;
        std::int64_t value = column == 1   ? row.Size
                             : column == 2 ? row.StartPosition
                             : column == 3 ? row.EndPosition
                                           : rank;
        keys[i] = {ascending ? value : -value, rank, static_cast<std::uint32_t>(i)};
    }
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        return a.value != b.value ? a.value < b.value : a.rank < b.rank;
    });
    std::vector<archive::LGPEntry> sorted;
    sorted.reserve(rows.size());
    for (const Key& key : keys) {
        sorted.push_back(std::move(rows[key.position]));
    }
    rows = std::move(sorted);
}

void FrmMain::SortByColumn(int column) {
    if (ExtractRunning() || column < 0 || column > 3 || !lstFiles_) {
        return;
    }
    sortAscending_ = column == sortColumn_ ? !sortAscending_ : true;
    sortColumn_ = column;

    ChangeShownRows(
        [this] {
            session_.Reorder([this](std::vector<archive::LGPEntry>& rows) {
                // The name order is worked out once per listing; each sort after it
                // compares numbers only.
                if (nameRanks_.empty() && !rows.empty()) {
                    nameRanks_ = NameRanks(rows);
                }
                SortRows(rows, sortColumn_, sortAscending_, nameRanks_);
            });
            filter_.Apply(Rows());
        },
        true);
    ShowSortArrow();
}

namespace {

// The table indices of the rows in the list's visible places, in report view; empty in the
// other views, whose visible places are not one run of items.
std::vector<std::uint32_t> VisibleRows(HWND list, std::size_t count,
                                       const std::function<std::uint32_t(std::size_t)>& indexAt) {
    std::vector<std::uint32_t> rows;
    if ((GetWindowLongPtrW(list, GWL_STYLE) & LVS_TYPEMASK) != LVS_REPORT) {
        return rows;
    }
    const auto top = static_cast<std::size_t>(std::max(0, ListView_GetTopIndex(list)));
    const auto page = static_cast<std::size_t>(std::max(0, ListView_GetCountPerPage(list))) + 1;
    for (std::size_t i = top; i < count && i < top + page; ++i) {
        rows.push_back(indexAt(i));
    }
    return rows;
}

} // namespace

void FrmMain::ChangeShownRows(const std::function<void()>& change, bool keepAll, bool sameTexts) {
    // The selection lives in the list by position: carry it over by table index. Only
    // the rows concerned are touched; clearing every row costs a walk over all of them.
    const std::size_t before = ShownRowCount();
    const auto indexAt = [this](std::size_t i) { return Rows()[RowAt(i)].TableIndex; };
    std::vector<std::uint32_t> visible;
    if (sameTexts) {
        visible = VisibleRows(lstFiles_, before, indexAt);
    }
    std::vector<int> positions;
    std::vector<char> selected;
    for (std::size_t i : SelectedRows(lstFiles_)) {
        if (i < before) {
            positions.push_back(static_cast<int>(i));
            std::uint32_t index = Rows()[RowAt(i)].TableIndex;
            if (index >= selected.size()) {
                selected.resize(std::size_t(index) + 1, 0);
            }
            selected[index] = 1;
        }
    }
    const bool allSelected = keepAll && positions.size() == before;
    std::uint32_t focused = UINT32_MAX;
    const int focus = ListView_GetNextItem(lstFiles_, -1, LVNI_FOCUSED);
    if (focus >= 0 && static_cast<std::size_t>(focus) < before) {
        focused = Rows()[RowAt(static_cast<std::size_t>(focus))].TableIndex;
        ListView_SetItemState(lstFiles_, focus, 0, LVIS_FOCUSED);
    }
    if (!allSelected) {
        for (int i : positions) {
            ListView_SetItemState(lstFiles_, i, 0, LVIS_SELECTED);
        }
    }

    change();

    const std::size_t after = ShownRowCount();
    // Each repaint of the whole list costs milliseconds under Wine: when the visible places
    // show the same rows, the control repaints only the rows that came or went past them.
    const bool samePlaces =
        sameTexts && !visible.empty() && VisibleRows(lstFiles_, after, indexAt) == visible;
    if (after != before) {
        ListView_SetItemCountEx(lstFiles_, static_cast<int>(after),
                                LVSICF_NOSCROLL | (samePlaces ? LVSICF_NOINVALIDATEALL : 0));
    }
    for (std::size_t i = 0; i < after; ++i) {
        const std::uint32_t index = Rows()[RowAt(i)].TableIndex;
        const UINT state =
            (!allSelected && index < selected.size() && selected[index] ? LVIS_SELECTED : 0) |
            (index == focused ? LVIS_FOCUSED : 0);
        if (state) {
            ListView_SetItemState(lstFiles_, static_cast<int>(i), state, state);
            if (state & LVIS_FOCUSED) {
                ListView_SetSelectionMark(lstFiles_, static_cast<int>(i));
            }
        }
    }
    if (!samePlaces) {
        InvalidateRect(lstFiles_, nullptr, FALSE);
    }
    // The focus may now stand on another row at the same place.
    PreviewFocusedRow();
}

void FrmMain::ShowSortArrow() {
    HWND header = ListView_GetHeader(lstFiles_);
    for (int i = 0, n = Header_GetItemCount(header); i < n; ++i) {
        HDITEMW item{};
        item.mask = HDI_FORMAT;
        Header_GetItem(header, i, &item);
        item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
        if (i == sortColumn_) {
            item.fmt |= sortAscending_ ? HDF_SORTUP : HDF_SORTDOWN;
        }
        Header_SetItem(header, i, &item);
    }
}

void FrmMain::SelectAllRows() {
    if (lstFiles_ && !ExtractRunning()) {
        ListView_SetItemState(lstFiles_, -1, LVIS_SELECTED, LVIS_SELECTED);
    }
}

std::wstring FrmMain::SelectedNames() const {
    std::wstring text;
    for (std::size_t i : SelectedRows(lstFiles_)) {
        if (i < ShownRowCount()) {
            if (!text.empty()) {
                text += L"\r\n";
            }
            text += archive::WideFromCp1252(archive::ShownName(Rows()[RowAt(i)]));
        }
    }
    return text;
}

void FrmMain::CopySelectedNames() {
    std::wstring text = SelectedNames();
    if (!text.empty()) {
        PutOnClipboard(Handle(), text);
    }
}

} // namespace tesserine::ui
