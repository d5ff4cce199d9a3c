// The one answer to "may this command run, and how does it show": the menu bar, the
// toolbar, the list's context menu, the shortcut keys and RunCommand all ask it.
#include "ui/frmMain.h"

#include <commctrl.h>

#include <algorithm>
#include <initializer_list>

#include "ui/frmMainEdit.h"
#include "ui/frmMainTables.h"

namespace tesserine::ui {

namespace {

bool OneOf(UINT id, std::initializer_list<UINT> ids) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Commands that read or replace the rows and the archive a run works from.
constexpr std::initializer_list<UINT> kHeldByRun = {IDM_OPEN,       IDM_EXTRACT, IDM_VIEW,
                                                    IDM_SELECT_ALL, IDM_VERIFY,  IDM_NEW_ARCHIVE};
// Commands that a listing attempt enables.
constexpr std::initializer_list<UINT> kArchiveCommands = {IDM_EXTRACT, IDM_VIEW, IDM_VERIFY};
// Commands that act on the selected rows.
constexpr std::initializer_list<UINT> kSelectionCommands = {IDM_EXTRACT, IDM_VIEW, IDM_COPY_NAMES};
// The Edit menu's changes, held by a run like the rows they change (frmMainEdit.cpp).
constexpr std::initializer_list<UINT> kEditCommands = {IDM_ADD_FILES, IDM_REPLACE, IDM_REPLACE_PNG,
                                                       IDM_DELETE,    IDM_RENAME,  IDM_SAVE};

} // namespace

CommandFlags FrmMain::CommandState(UINT id) const {
    const bool running = ExtractRunning();
    CommandFlags state;
    state.allowed = !(running && (OneOf(id, kHeldByRun) || OneOf(id, kEditCommands)));
    state.running = running && id == IDM_EXTRACT;
    state.onSelection = OneOf(id, kSelectionCommands);
    if (OneOf(id, kArchiveCommands)) {
        // The File menu keeps the listing's state through a run; Verify does not.
        state.enabled = archiveCommandsEnabled_ && !(id == IDM_VERIFY && running);
    } else if (id == IDM_TOPICS) {
        state.enabled = false;
    } else if (id == IDM_SELECT_ALL) {
        state.enabled = !Rows().empty();
    } else if (id == IDM_SAVE) {
        state.enabled = ChangesPending();
    } else if (OneOf(id, kEditCommands)) {
        state.enabled = edits_ && edits_->editable;
        state.onSelection = id != IDM_ADD_FILES;
    } else if (id == IDM_SAVE_PNG || id == IDM_COPY_IMAGE) {
        archive::LGPEntry row;
        std::uint32_t palette = 0;
        state.enabled = FocusedPicture(row, palette);
    }
    for (int mode = 0; mode < 4; ++mode) {
        if (kViewEntries[mode] == id) {
            state.checked = mode == viewMode_;
        }
    }
    if (id == IDM_STANDARD || id == IDM_ADDRESS) {
        state.checked = BandShown(id == IDM_STANDARD ? 0 : 1);
    } else if (id == IDM_STATUSBAR) {
        state.checked = StatusBarShown();
    } else if (id == IDM_PREVIEW) {
        state.checked = PreviewShown();
    } else if (id == IDM_TREE) {
        state.checked = FolderTreeWanted();
    } else if (id == IDM_ASSOCIATE) {
        state.checked = associateChecked_;
    }
    ComparisonState(id, state);
    return state;
}

void FrmMain::UpdateCommandStates() {
    if (!menuBar_) {
        return;
    }
    for (const MenuEntry& entry : kMenuBar) {
        if (entry.id == 0 || entry.id == IDM_TOOLBARS || entry.caption[0] == L'-') {
            continue;
        }
        const CommandFlags state = CommandState(entry.id);
        EnableMenuItem(menuBar_, entry.id, MF_BYCOMMAND | (state.enabled ? MF_ENABLED : MF_GRAYED));
        CheckMenuItem(menuBar_, entry.id,
                      MF_BYCOMMAND | (state.checked ? MF_CHECKED : MF_UNCHECKED));
    }

    // Each button by the command its tip names, wherever the user has moved it.
    const int count = static_cast<int>(SendMessageW(toolbar_, TB_BUTTONCOUNT, 0, 0));
    for (int position = 0; position < count; ++position) {
        TBBUTTON b{};
        if (!SendMessageW(toolbar_, TB_GETBUTTON, position, reinterpret_cast<LPARAM>(&b)) ||
            (b.fsStyle & BTNS_SEP)) {
            continue;
        }
        const UINT command = CommandOfTip(ToolTipOf(static_cast<WORD>(b.idCommand)));
        if (command == 0) {
            continue;
        }
        const CommandFlags state = CommandState(command);
        SendMessageW(toolbar_, TB_ENABLEBUTTON, b.idCommand,
                     MAKELPARAM(state.enabled && !state.running, 0));
    }
}

} // namespace tesserine::ui
