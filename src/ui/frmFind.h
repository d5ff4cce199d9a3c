// The Find in Archives window: a folder and a Name or pattern, the archives below the
// folder searched in the background with progress and a Cancel, the matches listed
// (archive, Name, size); a double-click hands a match to the main window.
#pragma once

#include <windows.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "archive/LGPEntry.h"
#include "ui/Window.h"

namespace tesserine::ui {

inline constexpr wchar_t kFindClassName[] = L"TesserineFind";

// One line of the results: an entry found, or an archive or folder that could not be read.
struct FoundEntry {
    std::filesystem::path archive;
    archive::LGPEntry row;
    std::wstring problem; // empty for an entry found
};

class FrmFind : public Window {
public:
    using OpenFound = std::function<void(const FoundEntry& found)>;

    // `open` takes a double-clicked match; `closed` hears that the window has gone, after
    // which the object deletes itself.
    FrmFind(OpenFound open, std::function<void()> closed);
    ~FrmFind() override;

    // Creates the window over `owner` with `folder` in its folder box, and shows it.
    bool Open(HWND owner, const std::wstring& folder);
    // The window's keys (Tab, Enter, Esc); true when `msg` was the window's and is handled.
    bool TranslateKeys(MSG& msg);

    // The Find button: the folder and the pattern of the boxes searched on a worker;
    // false, with the reason in the status bar, when no search starts.
    bool StartSearch();
    // The Cancel button: the search ends after the archives being read.
    void StopSearch();
    bool Searching() const { return Background().Running(); }

    const std::vector<FoundEntry>& Results() const { return results_; }
    // A double-click on result `index`: a match goes to the main window.
    void OpenResult(std::size_t index);

    HWND FolderBox() const { return folder_; }
    HWND PatternBox() const { return pattern_; }
    HWND FindButton() const { return find_; }
    HWND CancelButton() const { return cancel_; }
    HWND ResultList() const { return list_; }
    std::wstring StatusText() const;

protected:
    bool OnCreate(LRESULT& result) override;
    bool OnCommand(WORD id, WORD code, HWND control) override;
    bool OnNotify(NMHDR* header, LRESULT& result) override;
    bool OnSize(UINT state, int width, int height) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void OnDestroyed() override;

private:
    HWND Child(const wchar_t* className, const wchar_t* text, DWORD style, int id,
               DWORD exStyle = 0);
    int Scaled(int pixels) const { return MulDiv(pixels, dpi_, 96); }
    void BrowseFolder();
    // Takes what the worker found so far into the list; the progress and the status follow.
    void TakeFound();
    void ShowProgress();
    void ShowEnd();
    void SetStatus(const std::wstring& text);
    std::wstring Cell(const FoundEntry& found, int column) const;

    OpenFound open_;
    std::function<void()> closed_;
    HWND folder_ = nullptr;
    HWND browse_ = nullptr;
    HWND pattern_ = nullptr;
    HWND find_ = nullptr;
    HWND list_ = nullptr;
    HWND progress_ = nullptr;
    HWND cancel_ = nullptr;
    HWND status_ = nullptr;
    HWND labels_[2] = {};
    int dpi_ = 96;

    std::filesystem::path searched_; // the folder of the search shown
    std::vector<FoundEntry> results_;
    std::size_t matches_ = 0;
    std::size_t unreadable_ = 0;

    // Shared with the worker.
    std::mutex mutex_;
    std::vector<FoundEntry> pending_;
    std::size_t archivesDone_ = 0;
    std::size_t archivesTotal_ = 0;
    bool failed_ = false;
};

} // namespace tesserine::ui
