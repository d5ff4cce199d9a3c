// The main window's menu bar, toolbar, rebar bands, list columns and status panels as data.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <cstring>
#include <iterator>
#include <limits>

#include "ui/CommandIds.h"

namespace tesserine::ui {

// The design client area, in twips: the window is created at it and the layout margins
// are measured from it.
inline constexpr double kDesignClientWidth = 6705;
inline constexpr double kDesignClientHeight = 7260;

// The window's design layout in twips, the one record of where each control stands: the
// controls are created at it and the layout margins are measured from it. NaN marks a
// measure the control lacks; the toolbar and the address box stand in the rebar.
struct DesignControl {
    const wchar_t* name;
    double left, top, width, height;
};
inline constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
inline constexpr DesignControl kDesign[] = {
    {L"CoolBar", 0, 0, 6705, 510},
    {L"Toolbar", 165, 30, 2100, 450},
    {L"cmbRecent", 3165, 90, 3450, 330},
    {L"lstFiles", -15, 530, 6735, 6460},
    {L"StatusBar", 0, 6960, 6705, 300},
    {L"prgExtract", 4105, 7010, 2345, 220},
    {L"imlToolbar", kNone, kNone, kNone, kNone},
    {L"imlToolbarHot", kNone, kNone, kNone, kNone},
    {L"imllstFiles_32x32", kNone, kNone, kNone, kNone},
    {L"imllstFiles_16x16", kNone, kNone, kNone, kNone},
};

inline const DesignControl& DesignOf(const wchar_t* name) {
    for (const DesignControl& control : kDesign) {
        if (std::wcscmp(control.name, name) == 0) {
            return control;
        }
    }
    return kDesign[0];
}

struct MenuEntry {
    int depth; // 0 a menu of the bar, 1 its entries, 2 entries of a submenu
    const wchar_t* name;
    UINT id;                // the menus of the bar have none
    const wchar_t* caption; // "-" is a separator
    const wchar_t* shortcutText = nullptr;
    WORD shortcutKey = 0;
    BYTE shortcutModifiers = 0; // FCONTROL ...
};

inline constexpr MenuEntry kMenuBar[] = {
    {0, L"mnuFile", 0, L"&File"},
    {1, L"mnuOpenCommand", IDM_OPEN, L"&Open", L"Ctrl+O", 'O', FCONTROL},
    {1, L"mnuNewArchiveCommand", IDM_NEW_ARCHIVE, L"&New Archive from Folder..."},
    {1, L"mnuSave", IDM_SAVE, L"&Save", L"Ctrl+S", 'S', FCONTROL},
    {1, L"mnuFileSep1", IDM_FILE_SEP1, L"-"},
    {1, L"mnuExtractCommand", IDM_EXTRACT, L"&Extract", L"Ctrl+E", 'E', FCONTROL},
    {1, L"mnuViewCommand", IDM_VIEW, L"&View"},
    {1, L"mnuExportChanges", IDM_EXPORT_CHANGES, L"Export &Changes..."},
    {1, L"mnuFileSep3", IDM_FILE_SEP3, L"-"},
    {1, L"mnuExit", IDM_EXIT, L"E&xit"},
    // The list's own keys, not accelerators: the filter box and the address bar keep them.
    {0, L"mnuEdit", 0, L"&Edit"},
    {1, L"mnuAddFiles", IDM_ADD_FILES, L"&Add Files...", L"Ins"},
    {1, L"mnuReplace", IDM_REPLACE, L"&Replace..."},
    {1, L"mnuReplacePng", IDM_REPLACE_PNG, L"Replace with &PNG..."},
    {1, L"mnuDelete", IDM_DELETE, L"&Delete", L"Del"},
    {1, L"mnuRename", IDM_RENAME, L"Re&name", L"F2"},
    {1, L"mnuEditSep1", IDM_EDIT_SEP1, L"-"},
    {1, L"mnuSelectAll", IDM_SELECT_ALL, L"Select &All", L"Ctrl+A"},
    {0, L"mnuView", 0, L"&View"},
    {1, L"mnuToolbars", IDM_TOOLBARS, L"&Toolbars"},
    {2, L"mnuStandard", IDM_STANDARD, L"&Standard Buttons"},
    {2, L"mnuAddress", IDM_ADDRESS, L"&Address Bar"},
    {2, L"mnuToolbarsSep1", IDM_TOOLBARS_SEP1, L"-"},
    {2, L"mnuCustomize", IDM_CUSTOMIZE, L"&Customize..."},
    {1, L"mnuStatusBar", IDM_STATUSBAR, L"Status &Bar"},
    {1, L"mnuPreview", IDM_PREVIEW, L"&Preview Pane", L"Alt+P", 'P', FALT},
    {1, L"mnuTree", IDM_TREE, L"&Folder Tree"},
    {1, L"mnuChangesOnly", IDM_CHANGES_ONLY, L"Changes &Only"},
    {1, L"mnuViewSep1", IDM_VIEW_SEP1, L"-"},
    {1, L"mnuLarge", IDM_LARGE, L"Lar&ge Icons"},
    {1, L"mnuSmall", IDM_SMALL, L"S&mall Icons"},
    {1, L"mnuList", IDM_LIST, L"&List"},
    {1, L"mnuDetails", IDM_DETAILS, L"&Details"},
    {1, L"mnuViewSep2", IDM_VIEW_SEP2, L"-"},
    {1, L"mnuRefresh", IDM_REFRESH, L"&Refresh", L"F5", VK_F5},
    {0, L"mnuTools", 0, L"&Tools"},
    {1, L"mnuAssociate", IDM_ASSOCIATE, L"&Associate LGP files with Tesserine"},
    {1, L"mnuVerifyCommand", IDM_VERIFY, L"&Verify Archive"},
    {1, L"mnuFindCommand", IDM_FIND, L"&Find in Archives...", L"Ctrl+Shift+F", 'F',
     FCONTROL | FSHIFT},
    {1, L"mnuCompareCommand", IDM_COMPARE, L"&Compare With..."},
    {1, L"mnuEndCompare", IDM_END_COMPARE, L"&End Comparison"},
    {0, L"mnuHelp", 0, L"&Help"},
    {1, L"mnuTopics", IDM_TOPICS, L"&Help Topics"},
    {1, L"mnuHelpSep1", IDM_HELP_SEP1, L"-"},
    {1, L"mnuAbout", IDM_ABOUT, L"&About Tesserine..."},
};

// The entries of the view modes 0 to 3, one checked at a time.
inline constexpr UINT kViewEntries[4] = {IDM_LARGE, IDM_SMALL, IDM_LIST, IDM_DETAILS};

// The caption of a menu entry as the table gives it (without its shortcut), or nullptr.
inline const wchar_t* MenuCaptionOf(UINT id) {
    for (const MenuEntry& entry : kMenuBar) {
        if (entry.id == id && id != 0) {
            return entry.caption;
        }
    }
    return nullptr;
}

// One row per toolbar position; a click is dispatched by the tip text, so that a button
// the user moved in the customize dialog still reaches its own command.
struct ToolbarEntry {
    WORD id;            // 0 for a separator
    int image;          // index into imlToolbar
    const wchar_t* tip; // the tool tip text, by which a click is dispatched
    UINT command;       // the menu command the tip names
};

inline constexpr ToolbarEntry kToolbar[] = {
    {IDT_OPEN, 0, L"Open", IDM_OPEN},
    {0, -1, nullptr, 0},
    {IDT_EXTRACT, 1, L"Extract", IDM_EXTRACT},
    {IDT_VIEW, 2, L"View", IDM_VIEW},
    {0, -1, nullptr, 0},
    {IDT_EXIT, 3, L"Exit", IDM_EXIT},
};

// The toolbar's own record of a position: image-only buttons, enabled at first.
inline TBBUTTON ToolbarButton(const ToolbarEntry& entry) {
    TBBUTTON b{};
    if (entry.id == 0) {
        b.fsStyle = BTNS_SEP;
    } else {
        b.iBitmap = entry.image;
        b.idCommand = entry.id;
        b.fsState = TBSTATE_ENABLED;
        b.fsStyle = BTNS_BUTTON;
        b.iString = -1;
    }
    return b;
}

inline const wchar_t* ToolTipOf(WORD buttonId) {
    for (const ToolbarEntry& entry : kToolbar) {
        if (entry.id == buttonId && buttonId != 0) {
            return entry.tip;
        }
    }
    return nullptr;
}

// The command of a tip text, compared exactly (letter case counts); 0 for none.
inline UINT CommandOfTip(const wchar_t* tip) {
    if (!tip) {
        return 0;
    }
    for (const ToolbarEntry& entry : kToolbar) {
        if (entry.tip && std::wcscmp(entry.tip, tip) == 0) {
            return entry.command;
        }
    }
    return 0;
}

// Rebar bands, in twips.
struct BandEntry {
    UINT id;
    const wchar_t* caption;
    double minHeight;
    double width;
    double minWidth; // of the child: below it the band wraps onto a row of its own
};
inline constexpr BandEntry kBands[] = {
    {1, nullptr, 450, 2295, 2100}, // the toolbar's buttons
    {2, L"Address", 330, 375, 1500},
};

// The file list's columns, in the order of the core's column headers.
struct ColumnEntry {
    double width; // twips
};
inline constexpr ColumnEntry kColumns[] = {{2820}, {1200}, {1200}, {1200}};

inline constexpr double kPanelWidths[2] = {4061, 2370};

// The layout pass's own measures, in twips, beside the margins of the design: how far the
// list reaches under the status bar, and from the window's right edge (normal, maximized)
// the progress bar's left edge and the end of the status bar's first panel.
inline constexpr double kListUnderStatusBar = 30;
struct FromRightEdge {
    double normal, maximized;
};
inline constexpr FromRightEdge kProgressFromRight = {2720, 2500};
inline constexpr FromRightEdge kFirstPanelFromRight = {2760, 2540};
// The Cancel button of a run stands just left of the progress bar, as tall as the status bar.
inline constexpr double kCancelWidth = 900;

// The file list's context menu; it acts on the selection, like the File menu.
struct ContextEntry {
    UINT id; // 0 for a separator
    const wchar_t* caption;
};
inline constexpr ContextEntry kListMenu[] = {
    {IDM_VIEW, L"&View"},
    {IDM_EXTRACT, L"&Extract...\tCtrl+E"},
    {0, nullptr},
    {IDM_SELECT_ALL, L"Select &All\tCtrl+A"},
    {IDM_COPY_NAMES, L"&Copy Names"},
    {0, nullptr},
    {IDM_SAVE_PNG, L"Save as &PNG..."},
    {IDM_COPY_IMAGE, L"Copy &Image"},
};

} // namespace tesserine::ui
