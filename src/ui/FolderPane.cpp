#include "ui/FolderPane.h"

#include <algorithm>
#include <cmath>

#include "archive/Names.h"

namespace tesserine::ui {

namespace {

// The pane's width in twips, and the share of the window it takes at most.
constexpr double kPaneWidth = 2400;
constexpr int kMostShare = 4;

} // namespace

bool FolderPane::Create(HWND parent, int id) {
    tree_ = CreateWindowExW(WS_EX_CLIENTEDGE, WC_TREEVIEWW, L"",
                            WS_CHILD | WS_CLIPSIBLINGS | WS_TABSTOP | TVS_HASBUTTONS |
                                TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                            0, 0, 0, 0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                            GetModuleHandleW(nullptr), nullptr);
    return tree_ != nullptr;
}

void FolderPane::Fill(const std::vector<archive::LGPEntry>& rows, const std::wstring& rootName) {
    folders_ = archive::FolderTree(rows);
    chosen_ = archive::FolderTree::kRoot;
    items_.clear();
    if (!tree_) {
        return;
    }
    SendMessageW(tree_, WM_SETREDRAW, FALSE, 0);
    TreeView_DeleteAllItems(tree_);
    const auto& nodes = folders_.Nodes();
    items_.reserve(nodes.size());
    for (std::size_t n = 0; n < nodes.size(); ++n) {
        std::wstring text =
            n == archive::FolderTree::kRoot ? rootName : archive::WideFromCp1252(nodes[n].name);
        TVINSERTSTRUCTW insert{};
        insert.hParent = n == archive::FolderTree::kRoot ? TVI_ROOT : items_[nodes[n].parent];
        insert.hInsertAfter = TVI_LAST;
        insert.item.mask = TVIF_TEXT | TVIF_PARAM;
        insert.item.pszText = text.data();
        insert.item.lParam = static_cast<LPARAM>(n);
        items_.push_back(TreeView_InsertItem(tree_, &insert));
    }
    if (!items_.empty() && items_.front()) {
        TreeView_Expand(tree_, items_.front(), TVE_EXPAND);
        TreeView_SelectItem(tree_, items_.front());
    }
    SendMessageW(tree_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(tree_, nullptr, TRUE);
}

void FolderPane::Choose(std::size_t node) {
    if (node >= items_.size() || !items_[node]) {
        node = archive::FolderTree::kRoot;
    }
    chosen_ = node;
    if (node < items_.size() && items_[node]) {
        TreeView_SelectItem(tree_, items_[node]);
        TreeView_EnsureVisible(tree_, items_[node]);
    }
}

std::size_t FolderPane::TakeSelection(HTREEITEM item) {
    if (!item) {
        return chosen_;
    }
    TVITEMW info{};
    info.mask = TVIF_PARAM;
    info.hItem = item;
    if (TreeView_GetItem(tree_, &info) && info.lParam >= 0 &&
        static_cast<std::size_t>(info.lParam) < folders_.Nodes().size()) {
        chosen_ = static_cast<std::size_t>(info.lParam);
    }
    return chosen_;
}

void FolderPane::SetShown(bool shown) {
    shown_ = shown;
    if (tree_) {
        ShowWindow(tree_, shown ? SW_SHOWNA : SW_HIDE);
    }
}

int FolderPane::WidthIn(int clientWidth, int dpi) const {
    if (!shown_) {
        return 0;
    }
    const int width = static_cast<int>(std::lround(kPaneWidth * dpi / 1440.0));
    return std::max(0, std::min(width, clientWidth / kMostShare));
}

} // namespace tesserine::ui
