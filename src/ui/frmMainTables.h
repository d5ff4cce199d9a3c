// The main window's menu bar, toolbar, rebar bands, list columns and status panels as data.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <cstring>
#include <iterator>

#include "ui/CommandIds.h"

namespace tesserine::ui {

// The design client area, in twips: the window is created at it and the layout margins
// are measured from it.
inline constexpr double kDesignClientWidth = 6705;
inline constexpr double kDesignClientHeight = 7260;

struct MenuEntry {
    int depth; // 0 a menu of the bar, 1 its entries, 2 entries of a submenu
    const wchar_t* name;
    UINT id;                // the menus of the bar have none
    const wchar_t* caption; // "-" is a separator
    const wchar_t* shortcutText = nullptr;
    WORD shortcutKey = 0;
};

inline constexpr MenuEntry kMenuBar[] = {
    {0, L"mnuFile", 0, L"&File"},
    {1, L"mnuOpenCommand", IDM_OPEN, L"&Open"},
    {1, L"mnuFileSep1", IDM_FILE_SEP1, L"-"},
    {1, L"mnuExtractCommand", IDM_EXTRACT, L"&Extract"},
    {1, L"mnuViewCommand", IDM_VIEW, L"&View"},
    {1, L"mnuFileSep3", IDM_FILE_SEP3, L"-"},
    {1, L"mnuExit", IDM_EXIT, L"E&xit"},
    {0, L"mnuView", 0, L"&View"},
    {1, L"mnuToolbars", IDM_TOOLBARS, L"&Toolbars"},
    {2, L"mnuStandard", IDM_STANDARD, L"&Standard Buttons"},
    {2, L"mnuAddress", IDM_ADDRESS, L"&Address Bar"},
    {2, L"mnuToolbarsSep1", IDM_TOOLBARS_SEP1, L"-"},
    {2, L"mnuCustomize", IDM_CUSTOMIZE, L"&Customize..."},
    {1, L"mnuStatusBar", IDM_STATUSBAR, L"Status &Bar"},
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

struct ToolbarEntry {
    WORD id;            // 0 for a separator
    int image;          // index into imlToolbar
    const wchar_t* tip; // the tool tip text, by which a click is dispatched
};

inline constexpr ToolbarEntry kToolbar[] = {
    {IDT_OPEN, 0, L"Open"}, {0, -1, nullptr}, {IDT_EXTRACT, 1, L"Extract"},
    {IDT_VIEW, 2, L"View"}, {0, -1, nullptr}, {IDT_EXIT, 3, L"Exit"},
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

// The tool tip texts that name commands, compared exactly and in this order.
struct TipCommand {
    const wchar_t* tip;
    UINT command;
};
inline constexpr TipCommand kTipCommands[] = {
    {L"Open", IDM_OPEN},
    {L"Extract", IDM_EXTRACT},
    {L"View", IDM_VIEW},
    {L"Exit", IDM_EXIT},
};

inline UINT CommandOfTip(const wchar_t* tip) {
    if (!tip) {
        return 0;
    }
    for (const TipCommand& entry : kTipCommands) {
        if (std::wcscmp(entry.tip, tip) == 0) {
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
};
inline constexpr BandEntry kBands[] = {
    {1, nullptr, 450, 2295},
    {2, L"Address", 330, 375},
};

// The file list's columns, in the order of the core's column headers.
struct ColumnEntry {
    double width; // twips
};
inline constexpr ColumnEntry kColumns[] = {{2820}, {1200}, {1200}, {1200}};

inline constexpr double kPanelWidths[2] = {4061, 2370};

} // namespace tesserine::ui
