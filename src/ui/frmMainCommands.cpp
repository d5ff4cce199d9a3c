// Dispatch of the main window's commands: menu entries, toolbar buttons by their tool tip
// text, and the notifications of the controls' gestures.
#include "ui/frmMain.h"

#include <commctrl.h>

#include "ui/frmMainTables.h"

namespace tesserine::ui {

void FrmMain::RunCommand(WORD id) {
    struct Command {
        WORD id;
        void (FrmMain::*run)();
        bool blockedWhileExtracting; // would read or replace what a run works from
    };
    static const Command kCommands[] = {
        {IDM_EXTRACT, &FrmMain::ExtractCommand, true},
        {IDM_VIEW, &FrmMain::ViewCommand, true},
        {IDM_EXIT, &FrmMain::ExitProgram, false},
    };
    for (const Command& command : kCommands) {
        if (command.id == id) {
            if (command.blockedWhileExtracting && extracting_) {
                return;
            }
            (this->*command.run)();
            return;
        }
    }
}

bool FrmMain::DispatchToolbarButton(WORD id) {
    if (UINT command = CommandOfTip(ToolTipOf(id))) {
        RunCommand(static_cast<WORD>(command));
    }
    return true;
}

bool FrmMain::OnCommandNotify(NMHDR* header, LRESULT& result) {
    (void)header, (void)result;
    return false;
}

} // namespace tesserine::ui
