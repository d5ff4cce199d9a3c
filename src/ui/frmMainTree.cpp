// The main window's side of the folder tree: its creation and filling from the rows, the
// View menu's toggle, and a chosen folder as the scope of the list's filter.
#include "ui/frmMain.h"

#include <commctrl.h>

#include "ui/CommandIds.h"
#include "ui/FolderPane.h"

namespace tesserine::ui {

void FrmMain::CreateFolderTree() {
    tree_ = std::make_unique<FolderPane>();
    if (!tree_->Create(Handle(), IDC_FOLDERTREE)) {
        tree_.reset();
    }
}

bool FrmMain::FolderTreeShown() const {
    return tree_ && tree_->Shown();
}

HWND FrmMain::FolderTreeWindow() const {
    return tree_ ? tree_->Handle() : nullptr;
}

const archive::FolderTree& FrmMain::Folders() const {
    static const archive::FolderTree kNoFolders;
    return tree_ ? tree_->Folders() : kNoFolders;
}

std::size_t FrmMain::ChosenFolder() const {
    return tree_ ? tree_->Chosen() : archive::FolderTree::kRoot;
}

void FrmMain::FillFolderTree() {
    if (!tree_) {
        return;
    }
    filter_.SetScope({});
    const std::wstring path = CurrentLGP();
    tree_->Fill(Rows(), path.empty() ? std::wstring() : archive::GrabFilename(path));
    if (!treeKeepsPlace_) {
        UpdateFolderTreeShown();
    }
}

void FrmMain::UpdateFolderTreeShown() {
    const bool shown = treeWanted_ && tree_ && tree_->Folders().HasFolders();
    if (tree_ && shown != tree_->Shown()) {
        tree_->SetShown(shown);
        ArrangeControls();
    }
}

void FrmMain::ToggleFolderTree() {
    treeWanted_ = !treeWanted_;
    // A hidden tree narrows nothing.
    if (!treeWanted_ && ChosenFolder() != archive::FolderTree::kRoot) {
        ChooseFolder(archive::FolderTree::kRoot);
    }
    UpdateFolderTreeShown();
    UpdateCommandStates();
}

void FrmMain::ChooseFolder(std::size_t node) {
    if (!tree_) {
        return;
    }
    tree_->Choose(node);
    ApplyFolderScope(tree_->Chosen());
}

void FrmMain::ApplyFolderScope(std::size_t node) {
    if (node == archive::FolderTree::kRoot) {
        filter_.SetScope({});
    } else {
        filter_.SetScope([this, node](const archive::LGPEntry& row) {
            return tree_->Folders().Holds(node, row);
        });
    }
    ApplyFilter();
}

bool FrmMain::OnTreeNotify(NMHDR* header, LRESULT& result) {
    if (!tree_ || header->hwndFrom != tree_->Handle()) {
        return false;
    }
    if (header->code == TVN_SELCHANGEDW) {
        const std::size_t before = tree_->Chosen();
        const auto* change = reinterpret_cast<const NMTREEVIEWW*>(header);
        if (tree_->TakeSelection(change->itemNew.hItem) != before) {
            ApplyFolderScope(tree_->Chosen());
        }
    }
    result = 0;
    return false;
}

int FrmMain::FolderTreeWidth(int clientWidth) const {
    return tree_ ? tree_->WidthIn(clientWidth, dpiX_) : 0;
}

void FrmMain::PlaceFolderTree(int left, int top, int width, int height) {
    if (tree_) {
        SetWindowPos(tree_->Handle(), nullptr, left, top, width, height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

} // namespace tesserine::ui
