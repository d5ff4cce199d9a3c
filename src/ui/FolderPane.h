// The folder tree left of the file list: the folders of the listed archive's paths
// section under a root named after the archive. Choosing a folder narrows the list to the
// entries in it and below it; the window's filter works inside that choice.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

#include <commctrl.h>

#include "archive/FolderTree.h"

namespace tesserine::ui {

class FolderPane {
public:
    // The tree view, hidden, as a child of `parent`.
    bool Create(HWND parent, int id);
    HWND Handle() const { return tree_; }

    // The folders of `rows` under a root of `rootName`; the root chosen.
    void Fill(const std::vector<archive::LGPEntry>& rows, const std::wstring& rootName);
    const archive::FolderTree& Folders() const { return folders_; }

    // The folder chosen (a node of Folders()); the root before any choice.
    std::size_t Chosen() const { return chosen_; }
    // Selects and shows a node; a node the tree lacks chooses the root.
    void Choose(std::size_t node);
    // The node the tree's selection changed to; the change is taken as the choice.
    std::size_t TakeSelection(HTREEITEM item);

    bool Shown() const { return shown_; }
    void SetShown(bool shown);
    // The width the pane takes in a client area of `clientWidth`, in pixels; 0 hidden.
    int WidthIn(int clientWidth, int dpi) const;

private:
    HWND tree_ = nullptr;
    archive::FolderTree folders_;
    std::vector<HTREEITEM> items_; // by node
    std::size_t chosen_ = archive::FolderTree::kRoot;
    bool shown_ = false;
};

} // namespace tesserine::ui
