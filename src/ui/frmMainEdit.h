// The main window's editing state: the pending changes of the listed archive, the fonts of
// their marks, an in-place rename under way and the save in the background.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "archive/PendingEdits.h"
#include "platform/Handles.h"

namespace tesserine::ui {

// One save: the changes it writes and what the worker leaves for the window to show.
struct SaveRun {
    archive::PendingEdits changes;
    std::atomic<std::size_t> done{0}, count{0};
    std::mutex lock; // guards name
    std::string name;
    std::size_t shownDone = SIZE_MAX;
    archive::EditResult result; // the worker's, read once it has ended
};

struct EditState {
    archive::PendingEdits pending;
    bool editable = false; // the listing succeeded: changes may be made
    bool renaming = false; // a label edit that Rename started
    // The Names as listed of the rows renamed meanwhile, by table index.
    std::map<std::uint32_t, std::pair<std::string, std::string>> listedNames;
    HFONT marksFrom = nullptr; // the list's font the marks' fonts are made from
    UniqueFont bold, struck;
    std::shared_ptr<SaveRun> save;
    std::function<void()> afterSave; // what waits for the save to succeed
    // The textures of pending pictures written for Extract and View, removed with them.
    std::set<std::filesystem::path> textures;
    void DropTextures() {
        std::error_code ignored;
        for (const auto& file : textures) {
            std::filesystem::remove(file, ignored);
        }
        textures.clear();
    }
    ~EditState() { DropTextures(); }
};

// UTF-8 (the core's messages) to the window's text.
std::wstring WideFromUtf8(const std::string& text);

} // namespace tesserine::ui
