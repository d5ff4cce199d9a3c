// The main window: file list, rebar with toolbar and address bar, status bar with its
// progress bar, the menu bar; its load and unload, layout and the archive commands. Each
// member names the file that holds it. Beside the window: its settings as values
// (settings/WindowSettings.h), its background runs (ui/BackgroundRun.h, in the window
// base), the status bar and list view helpers (ui/WindowHelpers.h).
#pragma once

#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "archive/ArchiveSession.h"
#include "archive/Edit.h"
#include "archive/FolderTree.h"
#include "ui/ComparisonPreview.h"
#include "ui/ComparisonView.h"
#include "ui/FilterBar.h"
#include "ui/Handles.h"
#include "ui/Window.h"

namespace tesserine::ui {

// One control's distances from the right and bottom edges of the client area, in twips,
// keyed "Left", "Top", "Width", "Height"; a measure the control lacks has no entry.
using MarginRecord = std::map<std::wstring, double>;
using MarginTable = std::map<std::wstring, MarginRecord>;

// The archive path of a command line: everything behind the program's own name, taken
// whole, with enclosing double quotes removed (frmMainLifecycle.cpp).
std::wstring ArchiveArgument(const wchar_t* commandLine);

// A saved place moved onto the nearest monitor's work area when mostly off every monitor;
// its size stays (frmMainLifecycle.cpp).
RECT OnScreen(const RECT& place);

// The address bar's existence test: a directory search for `path` (wildcards act as
// wildcards, hidden and system entries do not count) whose first entry carries the
// path's own file name, letter case aside (frmMainRecent.cpp).
bool PathFound(const std::wstring& path);

// Sorts the rows by name and gives each row's place in that order, by its table index
// (frmMainSort.cpp, as SortRows).
std::vector<std::uint32_t> NameRanks(std::vector<archive::LGPEntry>& rows);
// Orders the rows by a column of the list (0 Name, 1 Size, 2 Start, 3 End Position),
// numbers as numbers; equal values stay in name order, as `nameRanks` gives it.
void SortRows(std::vector<archive::LGPEntry>& rows, int column, bool ascending,
              const std::vector<std::uint32_t>& nameRanks);

// A name the shell would run as a program or script rather than show: the view asks first
// (frmMainView.cpp).
bool IsProgramName(const std::wstring& name);
// Whether a stored length in twips turns into pixels that the window's coordinates hold
// (frmMainLifecycle.cpp).
bool FitsInPixels(double twips, int dpi);

struct FrmMainOptions {
    std::wstring commandLine;  // archive to list at load; empty for none
    bool quitOnDestroy = true; // post WM_QUIT once the window is gone
};

struct ExtractionRun;
struct EditState;
struct PackRun;
class PreviewPane;
class FolderPane;
class FrmFind;
struct FoundEntry;

// What one command shows and does at this moment; every surface asks this one answer.
struct CommandFlags {
    bool enabled = true;      // as the menu bar shows its entry
    bool allowed = true;      // RunCommand runs it now: not while a run holds what it reads
    bool running = false;     // its own run is going: its toolbar button waits for the end
    bool checked = false;     // the check mark of its entry
    bool onSelection = false; // acts on the selected rows: the list's menu needs some
};

class FrmMain : public Window {
public:
    static constexpr wchar_t kClassName[] = L"TesserineMain";

    explicit FrmMain(FrmMainOptions options = {});
    ~FrmMain() override;

    // Creates the window, runs its load and shows it; false when it cannot be created
    // (frmMain.cpp).
    bool Show();
    // The window's keyboard shortcuts; true when `msg` was consumed (frmMain.cpp).
    bool TranslateAccelerators(MSG& msg);

    // Archive commands: the listing (frmMainList.cpp), the extraction, a background run
    // of the window base (frmMainExtract.cpp), the quick view (frmMainView.cpp).
    void ListLGP(const std::wstring& path);
    void ExtractCommand();
    void ViewCommand();
    // A run of the window is going: an extraction, a pack (frmMainPack.cpp) or a save
    // (frmMainSave.cpp).
    bool ExtractRunning() const { return run_ != nullptr || pack_ != nullptr || SaveRunning(); }
    // File > New Archive from Folder: a folder packed into a new archive, which is then
    // listed (frmMainPack.cpp).
    void NewArchiveCommand();
    // Rows dragged out of the list become files where they are dropped (frmMainDrag.cpp);
    // a test stands in for the system's drag loop and the drop target.
    void DragSelectedRows();
    void SetDragHook(std::function<DWORD(IDataObject*)> hook) { dragHook_ = std::move(hook); }
    // Asks a running extraction to stop before its next entry (Esc, the Cancel button,
    // closing the window).
    void StopExtraction();
    // The same, returning once the run has ended: for an end of the program that follows.
    void StopExtractionAndWait();
    bool ExtractStopRequested() const;
    std::size_t ExtractEntriesDone() const;
    // Called on the run's worker after each entry; for tests that act in the middle of a run.
    void SetRunObserver(std::function<void(std::size_t done)> observer) {
        runObserver_ = std::move(observer);
    }

    // The file list's own commands (frmMainSort.cpp): a click on a column header sorts by
    // it, a second one reverses; Ctrl+A; the selected names on the clipboard. The sort
    // column is -1 while the rows stand in table order (after a failed listing).
    void SortByColumn(int column);
    int SortColumn() const { return sortColumn_; }
    bool SortAscending() const { return sortAscending_; }
    void SelectAllRows();
    std::wstring SelectedNames() const;
    void CopySelectedNames();
    // The filter bar (frmMainFilter.cpp): Ctrl+F and F3 show it with the keyboard in its
    // box; hiding it clears its text.
    void ShowFilterBar();
    void HideFilterBar();
    bool FilterBarShown() const { return filter_.Shown(); }
    HWND FilterBox() const { return filter_.Box(); }
    HWND FilterCloseButton() const { return filter_.CloseButton(); }
    void SetFilterText(const std::wstring& text);
    // The number of rows the list shows, and the listing's row behind a list item.
    std::size_t ShownRowCount() const { return filter_.ShownCount(Rows().size()); }
    std::size_t RowAt(std::size_t item) const { return filter_.RowAt(item); }
    // The folder tree left of the list (frmMainTree.cpp): shown for an archive with
    // folders while View > Folder Tree is checked ("Tree"). Choosing a folder shows its
    // entries and those below it; the filter works inside the choice.
    void ToggleFolderTree();
    bool FolderTreeWanted() const { return treeWanted_; }
    bool FolderTreeShown() const;
    HWND FolderTreeWindow() const;
    // A node of FolderTree(); the root shows every row.
    void ChooseFolder(std::size_t node);
    std::size_t ChosenFolder() const;
    const archive::FolderTree& Folders() const;
    // Tools > Find in Archives (frmMainFind.cpp): the results window, opened once.
    void FindInArchivesCommand();
    FrmFind* FindResults() const { return find_; }
    // A match of the results window: its archive listed (unless it is the one listed),
    // the filter cleared, the tree on its folder, the entry selected and shown.
    void ShowFoundEntry(const FoundEntry& found);
    // The file list's context menu at a screen point (frmMainMenus.cpp).
    void ShowListMenu(POINT screen);

    // Layout (frmMainLayout.cpp).
    void CaptureLayout();
    void ArrangeControls();
    const MarginTable& ControlMargins() const { return margins_; }

    // Address bar (frmMainRecent.cpp): puts CurrentLGP at the top, at most
    // settings::kMaxRecent entries.
    void AddRecentArchive();
    std::vector<std::wstring> RecentTexts() const;

    // The state of a command (its menu id) for the menus, the toolbar, the list's menu,
    // the shortcut keys and RunCommand (frmMainStates.cpp).
    CommandFlags CommandState(UINT id) const;
    // Runs the handler of a menu entry or a dispatched toolbar button, when its state
    // allows it (frmMainCommands.cpp).
    void RunCommand(WORD id);
    // Commands of the menus and the toolbar (frmMainCommands.cpp; Verify in
    // frmMainVerify.cpp).
    void OpenCommand();
    void ChangeViewMode(int mode);
    void ToggleBand(int band);
    void ToggleStatusBar();
    // The preview pane right of the list (frmMainPreview.cpp).
    void TogglePreview();
    // The focused row's texture as a PNG file, or on the clipboard (frmMainPreview.cpp).
    void SavePictureCommand();
    void CopyImageCommand();
    void CustomizeToolbar();
    void RefreshList();
    void ToggleAssociate();
    void ShowAboutBox();
    void VerifyCommand(); // frmMainVerify.cpp
    // The comparison view (frmMainCompare.cpp): the listed archive (the new one) compared
    // in the background with one chosen (the old one); the list then shows both archives'
    // entries with a Change column until End Comparison, Esc or another listing.
    void CompareCommand();
    void CompareWith(const std::wstring& oldArchive);
    void EndComparison();
    void ToggleChangesOnly();
    void ExportChangesCommand();
    bool InComparison() const { return comparison_ != nullptr; }
    bool ComparisonRunning() const { return comparing_; }
    const ComparisonView* Comparison() const { return comparison_.get(); }
    const ComparisonPreview* ComparedPreview() const { return comparedPreview_.get(); }
    // The popup of mnuToolbars at a screen point; `reduced` leaves out the separator and
    // "&Customize..." for as long as it is open (frmMainMenus.cpp).
    void ShowToolbarsPopup(POINT screen, bool reduced);
    // Lists the first file of a drop on the file list, or adds the files as pending
    // changes when none is an archive (frmMainMenus.cpp).
    void OpenDroppedFiles(HDROP drop);

    // Editing (frmMainEdit.cpp): the Edit menu, pending changes, what a row is now.
    void AddFilesCommand();
    void ReplaceCommand();
    void ReplacePictureCommand();
    void DeleteCommand();
    void RenameCommand();
    // Files added as pending changes, after one question when some replace entries.
    void AddFiles(const std::vector<std::wstring>& files);
    // The files of a drop added, when none is an .lgp; false leaves the drop to the listing.
    bool AddDroppedFiles(HDROP drop);
    bool ChangesPending() const;
    bool CanEdit() const;
    // Whether the row behind a list item is marked: added or replaced (bold), or deleted
    // (`deleted` set: struck out); a rename shows in the name alone.
    bool ShownRowPending(std::size_t item, bool* deleted = nullptr) const;
    // File > Save and the question before the changes would be lost (frmMainSave.cpp).
    void SaveCommand();
    bool SaveRunning() const;
    // True when the caller may go on: nothing pending, or the user dropped the changes.
    // "Yes" starts the save, and `next` runs once it has succeeded; Cancel keeps all.
    bool ResolvePendingChanges(const std::function<void()>& next);
    // The end of the Windows session: asked as a close is, a "Yes" saved before it answers.
    BOOL QueryEndSession();
    // Address bar (frmMainRecent.cpp): the selected entry, or the typed text on Enter.
    void OpenSelectedRecent();
    void OpenTypedPath();
    // Shows CommandState on the menu bar and on every toolbar button, wherever it stands
    // (frmMainStates.cpp).
    void UpdateCommandStates();

    // State and controls (frmMain.cpp, the ones defined here aside). The archive listed
    // or last asked to be listed, kept by the session.
    std::wstring CurrentLGP() const { return session_.ArchivePath().wstring(); }
    void SetCurrentLGP(const std::wstring& path) { session_.Ask(std::filesystem::path(path)); }
    // The listing's rows, or the comparison's while one is shown (frmMainCompare.cpp).
    const std::vector<archive::LGPEntry>& Rows() const;
    int ViewMode() const { return viewMode_; }
    void SetViewMode(int mode);
    std::wstring StatusText() const;

    HWND CoolBar() const { return coolBar_; }
    HWND Toolbar() const { return toolbar_; }
    HWND RecentBox() const { return cmbRecent_; }
    HWND FileList() const { return lstFiles_; }
    HWND StatusBar() const { return statusBar_; }
    HWND ProgressBar() const { return prgExtract_; }
    HWND CancelButton() const { return cmdCancel_; }
    HMENU MenuBar() const { return menuBar_; }
    HMENU ToolbarsMenu() const { return mnuToolbars_; }

    // Band 0 holds the toolbar, band 1 the address bar.
    bool BandShown(int band) const;
    void ShowBand(int band, bool shown);
    bool StatusBarShown() const;
    void ShowStatusBar(bool shown);
    // The preview pane (frmMainPreview.cpp); its width in pixels as laid out, 0 hidden.
    bool PreviewShown() const;
    void ShowPreview(bool shown);
    int PreviewWidth() const;
    HWND PreviewWindow() const;
    // What the pane shows or is making; null without a pane.
    const PreviewPane* Preview() const { return preview_.get(); }

    // Ends the process without the unload; tests replace it (frmMain.cpp).
    void SetExitHook(std::function<void()> hook) { exitHook_ = std::move(hook); }
    void ExitProgram();

    // Lengths in twips and pixels at the window's real dots per inch (frmMainLayout.cpp).
    int Dpi() const { return dpiY_; }
    // A control's design place in pixels.
    RECT DesignPlace(const wchar_t* name) const;
    int TwipsToPixelsX(double twips) const;
    int TwipsToPixelsY(double twips) const;
    double PixelsToTwipsX(int pixels) const;
    double PixelsToTwipsY(int pixels) const;

protected:
    bool OnCreate(LRESULT& result) override;
    bool OnCommand(WORD id, WORD code, HWND control) override;
    bool OnNotify(NMHDR* header, LRESULT& result) override;
    bool OnSize(UINT state, int width, int height) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void OnDestroyed() override;

private:
    // Creation (frmMain.cpp).
    void CreateMenus();
    void CreateAccelerators();
    void CreateImageLists();
    void CreateCoolBar();
    void CreateToolbar();
    void CreateRecentBox();
    void CreateFileList();
    void CreateStatusBar();
    void CreateProgressBar();
    void CreatePreviewPane(); // frmMainPreview.cpp
    void CreateFolderTree();  // frmMainTree.cpp
    // The tree made anew from the rows, the root chosen (frmMainTree.cpp).
    void FillFolderTree();
    void UpdateFolderTreeShown();
    // Its width in the layout pass, 0 hidden, and its place beside the list and the
    // filter bar.
    int FolderTreeWidth(int clientWidth) const;
    void PlaceFolderTree(int left, int top, int width, int height);
    bool OnTreeNotify(NMHDR* header, LRESULT& result);
    // The results window's keys, while it has them (frmMainFind.cpp).
    bool FindKeys(MSG& msg);
    // The scope of the filter for a folder of the tree.
    void ApplyFolderScope(std::size_t node);
    // The stored pane, and its width asked for in twips, 0 for none (frmMainPreview.cpp).
    void LoadPreview(bool shown, double widthTwips);
    double StoredPreviewWidth() const;
    // The focused row into the shown pane; nothing without one.
    void PreviewFocusedRow();
    // The focused row when it holds a texture, with the palette the pane shows of it.
    bool FocusedPicture(archive::LGPEntry& row, std::uint32_t& palette) const;

    // Lifecycle (frmMainLifecycle.cpp): the typed window settings restored and saved.
    void Load();
    void Unload();
    void ShowVersionLine();
    // The stored recent archives into the address bar (frmMainRecent.cpp).
    void FillRecent(const std::vector<std::wstring>& pieces);

    // The file list (frmMainList.cpp).
    bool OnListNotify(NMHDR* header, LRESULT& result);
    void ShowRows();
    // The first row selected, the summary and the caption of a listing that succeeded.
    void ShowListed(const std::wstring& path);
    void SelectOnlyRow(int index);
    // False, after telling the user and listing the archive again, when its file is no
    // longer the one listed.
    bool ListingIsCurrent();
    // The keyboard back on the list, where Enter and the arrow keys work; posted as
    // kFocusListMessage where a control still handles the event that ends in it
    // (frmMain.cpp).
    void FocusFileList();
    static constexpr UINT kFocusListMessage = WM_APP + 12;
    // "Tesserine - " and the file name of CurrentLGP.
    void ShowArchiveCaption();
    // The header's sort mark (frmMainSort.cpp).
    void ShowSortArrow();
    // Tab and Shift+Tab between the address bar and the list; true when consumed
    // (frmMain.cpp).
    bool MoveFocusOnTab(const MSG& msg);
    // Esc outside a run: in the filter box it clears the text, then hides the bar; in the
    // list it clears a filter that is set. True when consumed (frmMainFilter.cpp).
    bool FilterEscape(const MSG& msg);
    // Ctrl+F and F3 (frmMainFilter.cpp).
    bool FilterShortcut(const MSG& msg);
    void ApplyFilter();
    // The list's rows replaced by `change` (a sort, a new filter text), the selection and
    // the focus carried over by table index; `keepAll` keeps a whole selection whole;
    // `sameTexts` says each row shows as before, so rows in the same places need no repaint
    // (frmMainSort.cpp).
    void ChangeShownRows(const std::function<void()>& change, bool keepAll,
                         bool sameTexts = false);

    // Pending changes (frmMainEdit.cpp): the list's marks, keys and in-place rename, the
    // rows brought in line with the changes, a refusal shown with its reason.
    bool OnEditNotify(NMHDR* header, LRESULT& result);
    EditState& Edits();
    void ResetPendingEdits(bool listed);
    void ShowPendingRows();
    void ShowEditRefusal(const archive::EditResult& result);
    std::wstring PendingCellText(const archive::LGPEntry& row, int column) const;
    // The extraction plan of the rows at `chosen` as they are now: a deleted row left out,
    // an added or replaced one from its file; `note` tells what was left out.
    archive::ExtractPlan PlanRows(const std::vector<std::size_t>& chosen,
                                  const OutputFolder& folder, std::wstring& note) const;
    // Drops from `chosen` (positions in Rows()) the rows that an unsaved change adds,
    // replaces or deletes; their names, for the drag's report.
    std::vector<std::string> LeaveOutPendingRows(std::vector<std::size_t>& chosen) const;
    // Tells of them once `now` (the drag is over, or never began).
    void ShowLeftOutUnsaved(const std::vector<std::string>& names, bool now);
    // Whether a row's bytes wait outside the archive (added, replaced).
    bool PendingBytes(const archive::LGPEntry& row) const;
    // The file those bytes are in (a picture's texture written out first), with `row`'s size
    // and positions made that file's; empty for the archive's own.
    std::filesystem::path PendingSource(archive::LGPEntry& row) const;
    // The save's progress and end (frmMainSave.cpp).
    void ShowSaveProgress();
    void FinishSave();

    // Extraction's progress and end, and the message boxes of the archive commands
    // (frmMainExtract.cpp).
    void ShowRunProgress();
    void FinishExtraction();
    void ShowGenericError();
    void ShowCorruptEntry();
    // The box of the status table for a failed command.
    void ShowFailure(archive::Status status);
    // A run of the rows at `rows` (positions in the session's rows) into `folder`, which
    // ends with a backslash; `remembered` is the folder stored for the next extraction and
    // `removed` the removed rows of a comparison left out of the selection.
    void StartExtraction(const std::wstring& folder, const std::vector<std::size_t>& rows,
                         std::size_t removed, const std::wstring& remembered);

    // The comparison's side of the list, the keys, the states and the preview
    // (frmMainCompare.cpp).
    bool OnComparisonNotify(NMHDR* header, LRESULT& result);
    bool ComparisonEscape(const MSG& msg);
    void ComparisonState(UINT id, CommandFlags& state) const;
    void CreateComparedPreview();
    // The Change column's width in pixels; 0 without a comparison.
    int ChangeColumnWidth() const;
    void FitComparedPreview();
    // Shows a row of the comparison in the pane; false outside a comparison.
    bool PreviewComparedRow(const archive::LGPEntry& row);
    void HideComparedPreview();
    // The comparison gone, with its column and preview; the rows are shown again by the caller.
    void DropComparison();
    // The session's positions of shown rows; removed ones are left out and counted.
    std::vector<std::size_t> ListingPositions(const std::vector<std::size_t>& shown,
                                              std::size_t& removed) const;

    // A pack's progress and end (frmMainPack.cpp).
    void ShowPackProgress();
    void FinishPack();

    // A toolbar click, dispatched by the button's tip (frmMainCommands.cpp).
    bool DispatchToolbarButton(WORD id);
    // Gestures and the customize dialog's questions (frmMainMenus.cpp).
    bool OnCommandNotify(NMHDR* header, LRESULT& result);
    bool OnCustomizeNotify(NMHDR* header, LRESULT& result);
    void InstallGestureHooks();
    static LRESULT CALLBACK GestureProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                        UINT_PTR id, DWORD_PTR self);
    // The address bar's events (frmMainRecent.cpp).
    bool OnRecentCommand(WORD code);
    bool OnRecentNotify(NMHDR* header, LRESULT& result);

    // Dots per inch (frmMainLayout.cpp).
    void UpdateDpi();
    // Everything measured in pixels again at a new dots per inch: images, bands, columns,
    // panels, the progress bar; the layout pass follows with the window's new size.
    void ApplyDpi(int dpi);
    // The image lists on their controls, the list's view mode (frmMain.cpp).
    void AttachImageLists();
    void ApplyListStyle();

    FrmMainOptions options_;
    std::function<void()> exitHook_;

    HMENU menuBar_ = nullptr;
    HMENU mnuToolbars_ = nullptr;
    UniqueAccelerators accelerators_;
    HWND coolBar_ = nullptr;
    HWND toolbar_ = nullptr;
    HWND cmbRecent_ = nullptr;
    HWND lstFiles_ = nullptr;
    HWND statusBar_ = nullptr;
    HWND prgExtract_ = nullptr;
    HWND cmdCancel_ = nullptr; // shown while an extraction runs
    std::unique_ptr<PreviewPane> preview_;
    std::unique_ptr<FolderPane> tree_; // frmMainTree.cpp
    bool treeWanted_ = true;
    bool treeKeepsPlace_ = false; // while a listing clears the rows (frmMainList.cpp)
    FrmFind* find_ = nullptr; // the results window, its own owner; null while closed
    UniqueImageList imlToolbar_;
    UniqueImageList imlToolbarHot_;
    UniqueImageList imlLarge_; // imllstFiles_32x32 at 96 dots per inch
    UniqueImageList imlSmall_; // imllstFiles_16x16 at 96 dots per inch

    int dpiX_ = 96;
    int dpiY_ = 96;
    MarginTable margins_;

    archive::ArchiveSession session_; // CurrentLGP and the listed archive's rows
    FilterBar filter_;
    std::wstring summary_; // the status text of the listing, shown again without a filter
    int sortColumn_ = 0;
    bool sortAscending_ = true;
    std::vector<std::uint32_t> nameRanks_; // of the rows listed; empty until a sort needs it

    // The state that UpdateCommandStates shows.
    bool archiveCommandsEnabled_ = false; // Extract and View, menu and toolbar
    int viewMode_ = 3;
    bool associateChecked_ = false;

    bool startMaximized_ = false;
    bool loaded_ = false;
    bool unloaded_ = false;
    std::shared_ptr<ExtractionRun> run_; // from the plan until the run's end is shown
    std::function<void(std::size_t)> runObserver_;
    std::unique_ptr<ComparisonView> comparison_;
    std::unique_ptr<ComparisonPreview> comparedPreview_;
    bool comparing_ = false;        // a comparison runs in the background
    unsigned comparisonSerial_ = 0; // tells the comparison asked for last from older ones
    bool closePending_ = false;
    std::shared_ptr<PackRun> pack_;               // frmMainPack.cpp
    std::function<DWORD(IDataObject*)> dragHook_; // frmMainDrag.cpp
    std::shared_ptr<EditState> edits_;            // frmMainEdit.cpp
};

} // namespace tesserine::ui
