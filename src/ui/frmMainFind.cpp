// Tools > Find in Archives: the results window over the main window, and a match it hands
// back shown in the list.
#include "ui/frmMain.h"
#include "ui/WindowHelpers.h"

#include <commctrl.h>

#include <system_error>

#include "settings/WindowSettings.h"
#include "ui/CommandIds.h"
#include "ui/FolderPane.h"
#include "ui/frmFind.h"

namespace tesserine::ui {

void FrmMain::FindInArchivesCommand() {
    if (find_) {
        ShowWindow(find_->Handle(), SW_SHOWNORMAL);
        SetForegroundWindow(find_->Handle());
        SetFocus(find_->PatternBox());
        return;
    }
    // The folder searched last, else the listed archive's.
    std::wstring folder = settings::FindFolder();
    if (folder.empty() && !CurrentLGP().empty()) {
        folder = session_.ArchivePath().parent_path().wstring();
    }
    auto* window = new FrmFind([this](const FoundEntry& found) { ShowFoundEntry(found); },
                               [this] { find_ = nullptr; });
    if (!window->Open(Handle(), folder)) {
        delete window;
        return;
    }
    find_ = window;
}

bool FrmMain::FindKeys(MSG& msg) {
    return find_ && find_->TranslateKeys(msg);
}

void FrmMain::ShowFoundEntry(const FoundEntry& found) {
    if (!CommandState(IDM_OPEN).allowed || !lstFiles_) {
        MessageBeep(MB_OK);
        return;
    }
    // The archive listed anew unless it is the one listed (however its path is spelt),
    // unchanged since.
    auto isListed = [this, &found] {
        std::error_code ec;
        return !Rows().empty() &&
               (session_.ArchivePath() == found.archive ||
                std::filesystem::equivalent(session_.ArchivePath(), found.archive, ec));
    };
    if (!isListed() || session_.ChangedSinceListed()) {
        ListLGP(found.archive.wstring());
        if (!isListed()) {
            return;
        }
    }
    SetFilterText(L"");
    if (FolderTreeShown()) {
        const std::size_t node = Folders().Find(found.row.Folder);
        ChooseFolder(node == archive::FolderTree::kNone ? archive::FolderTree::kRoot : node);
    }
    // The entry by its place in the table, when it still has the same name there.
    const archive::LGPEntry& wanted = found.row;
    for (std::size_t item = 0; item < ShownRowCount(); ++item) {
        const archive::LGPEntry& row = Rows()[RowAt(item)];
        if (row.TableIndex == wanted.TableIndex && row.Name == wanted.Name &&
            row.Folder == wanted.Folder) {
            SelectOnlyRow(static_cast<int>(item));
            if (IsIconic(Handle())) {
                ShowWindow(Handle(), SW_RESTORE);
            }
            SetForegroundWindow(Handle());
            FocusFileList();
            return;
        }
    }
    SetPanelText(statusBar_, 0,
                 archive::WideFromCp1252(archive::ShownName(wanted)) + L" is no longer in " +
                     archive::GrabFilename(CurrentLGP()));
}

} // namespace tesserine::ui
