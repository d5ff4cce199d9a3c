// The main window's commands: the dispatch of menu entries and of toolbar buttons by their
// tool tip text, and the handlers that live with the window.
#include "ui/frmMain.h"

#include <commctrl.h>

#include "platform/Prompts.h"
#include "settings/Association.h"
#include "settings/WindowSettings.h"
#include "ui/frmAbout.h"
#include "ui/frmMainTables.h"

namespace tesserine::ui {

namespace {

// Description and pattern pairs, each closed by a NUL, the list by a second one.
constexpr wchar_t kOpenFilter[] = L"FF7 Data Files (*.lgp)\0*.lgp\0All Files (*.*)\0*.*\0";
constexpr wchar_t kOpenTitle[] = L"Open File";

void Check(HMENU menu, UINT id, bool on) {
    CheckMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

} // namespace

void FrmMain::RunCommand(WORD id) {
    struct Command {
        WORD id;
        void (FrmMain::*run)();
    };
    static const Command kCommands[] = {
        {IDM_OPEN, &FrmMain::OpenCommand},
        {IDM_EXTRACT, &FrmMain::ExtractCommand},
        {IDM_VIEW, &FrmMain::ViewCommand},
        {IDM_EXIT, &FrmMain::ExitProgram},
        {IDM_CUSTOMIZE, &FrmMain::CustomizeToolbar},
        {IDM_STATUSBAR, &FrmMain::ToggleStatusBar},
        {IDM_PREVIEW, &FrmMain::TogglePreview},
        {IDM_REFRESH, &FrmMain::RefreshList},
        {IDM_ASSOCIATE, &FrmMain::ToggleAssociate},
        {IDM_ABOUT, &FrmMain::ShowAboutBox},
        {IDM_SELECT_ALL, &FrmMain::SelectAllRows},
        {IDM_COPY_NAMES, &FrmMain::CopySelectedNames},
        {IDM_VERIFY, &FrmMain::VerifyCommand},
        {IDM_NEW_ARCHIVE, &FrmMain::NewArchiveCommand},
        {IDM_TREE, &FrmMain::ToggleFolderTree},
        {IDM_FIND, &FrmMain::FindInArchivesCommand},
        {IDM_SAVE, &FrmMain::SaveCommand},
        {IDM_ADD_FILES, &FrmMain::AddFilesCommand},
        {IDM_REPLACE, &FrmMain::ReplaceCommand},
        {IDM_REPLACE_PNG, &FrmMain::ReplacePictureCommand},
        {IDM_DELETE, &FrmMain::DeleteCommand},
        {IDM_RENAME, &FrmMain::RenameCommand},
        {IDM_SAVE_PNG, &FrmMain::SavePictureCommand},
        {IDM_COPY_IMAGE, &FrmMain::CopyImageCommand},
        {IDM_COMPARE, &FrmMain::CompareCommand},
        {IDM_END_COMPARE, &FrmMain::EndComparison},
        {IDM_CHANGES_ONLY, &FrmMain::ToggleChangesOnly},
        {IDM_EXPORT_CHANGES, &FrmMain::ExportChangesCommand},
    };
    if (!CommandState(id).allowed) {
        return;
    }
    for (const Command& command : kCommands) {
        if (command.id == id) {
            (this->*command.run)();
            return;
        }
    }
    for (int mode = 0; mode < 4; ++mode) {
        if (kViewEntries[mode] == id) {
            ChangeViewMode(mode);
            return;
        }
    }
    if (id == IDM_STANDARD || id == IDM_ADDRESS) {
        ToggleBand(id == IDM_STANDARD ? 0 : 1);
    }
}

bool FrmMain::DispatchToolbarButton(WORD id) {
    // The tip travels with its button, so a customized order still reaches the right one.
    if (UINT command = CommandOfTip(ToolTipOf(id))) {
        RunCommand(static_cast<WORD>(command));
    }
    return true;
}

void FrmMain::OpenCommand() {
    OpenDialogRequest request;
    request.Filter.assign(kOpenFilter, std::size(kOpenFilter));
    request.Title = kOpenTitle;
    request.InitialFolder = settings::OpenFolder();
    OpenDialogResult result = CurrentPrompts().ShowOpenDialog(Handle(), request);
    if (result.Cancelled || result.FileNames.empty() || result.FileNames.front().empty()) {
        return;
    }
    const std::wstring chosen = result.FolderPath + result.FileNames.front();
    settings::RememberOpenFolder(result.FolderPath);
    ListLGP(chosen);
}

void FrmMain::ChangeViewMode(int mode) {
    viewMode_ = mode;
    ApplyListStyle();
    for (int other = 0; other < 4; ++other) {
        Check(menuBar_, kViewEntries[other], CommandState(kViewEntries[other]).checked);
    }
}

void FrmMain::ToggleBand(int band) {
    bool shown = !BandShown(band);
    ShowBand(band, shown);
    const UINT entry = band == 0 ? IDM_STANDARD : IDM_ADDRESS;
    Check(menuBar_, entry, CommandState(entry).checked);
    InvalidateRect(coolBar_, nullptr, TRUE);
    ArrangeControls();
}

void FrmMain::ToggleStatusBar() {
    bool shown = !StatusBarShown();
    ShowStatusBar(shown);
    Check(menuBar_, IDM_STATUSBAR, CommandState(IDM_STATUSBAR).checked);
    ArrangeControls();
}

void FrmMain::CustomizeToolbar() {
    SendMessageW(toolbar_, TB_CUSTOMIZE, 0, 0);
}

void FrmMain::RefreshList() {
    // A repaint only: the rows stay those of the last listing.
    InvalidateRect(lstFiles_, nullptr, TRUE);
    UpdateWindow(lstFiles_);
}

void FrmMain::ToggleAssociate() {
    associateChecked_ = settings::ToggleAssociation(associateChecked_);
    Check(menuBar_, IDM_ASSOCIATE, CommandState(IDM_ASSOCIATE).checked);
}

void FrmMain::ShowAboutBox() {
    ShowAbout(Handle());
}

} // namespace tesserine::ui
