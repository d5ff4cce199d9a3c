// Command and control identifiers of the main window.
#pragma once

// Menu entries. Separators carry IDs too, so that they can be hidden and shown again.
#define IDM_OPEN 1001          // mnuOpenCommand
#define IDM_FILE_SEP1 1002     // mnuFileSep1
#define IDM_EXTRACT 1003       // mnuExtractCommand
#define IDM_VIEW 1004          // mnuViewCommand
#define IDM_FILE_SEP3 1005     // mnuFileSep3
#define IDM_EXIT 1006          // mnuExit
#define IDM_TOOLBARS 1100      // mnuToolbars, the submenu (never sent)
#define IDM_STANDARD 1101      // mnuStandard
#define IDM_ADDRESS 1102       // mnuAddress
#define IDM_TOOLBARS_SEP1 1103 // mnuToolbarsSep1
#define IDM_CUSTOMIZE 1104     // mnuCustomize
#define IDM_STATUSBAR 1105     // mnuStatusBar
#define IDM_PREVIEW 1113       // mnuPreview
#define IDM_VIEW_SEP1 1106     // mnuViewSep1
#define IDM_LARGE 1107         // mnuLarge
#define IDM_SMALL 1108         // mnuSmall
#define IDM_LIST 1109          // mnuList
#define IDM_DETAILS 1110       // mnuDetails
#define IDM_VIEW_SEP2 1111     // mnuViewSep2
#define IDM_REFRESH 1112       // mnuRefresh
#define IDM_ASSOCIATE 1201     // mnuAssociate
#define IDM_VERIFY 1202        // mnuVerifyCommand
#define IDM_TOPICS 1301        // mnuTopics
#define IDM_HELP_SEP1 1302     // mnuHelpSep1
#define IDM_ABOUT 1303         // mnuAbout
#define IDM_NEW_ARCHIVE 1550   // mnuNewArchiveCommand
#define IDM_TREE 1650          // mnuTree
#define IDM_FIND 1651          // mnuFindCommand
// The file list's context menu (its View and Extract are the File menu's).
#define IDM_SELECT_ALL 1401 // Select All
#define IDM_COPY_NAMES 1402 // Copy Names
// Editing: the Edit menu and File > Save.
#define IDM_SAVE 1500        // mnuSave
#define IDM_ADD_FILES 1501   // mnuAddFiles
#define IDM_REPLACE 1502     // mnuReplace
#define IDM_REPLACE_PNG 1503 // mnuReplacePng
#define IDM_DELETE 1504      // mnuDelete
#define IDM_RENAME 1505      // mnuRename
#define IDM_EDIT_SEP1 1506   // mnuEditSep1
// The preview's picture commands, on the list's and the pane's context menus.
#define IDM_SAVE_PNG 1601   // Save as PNG...
#define IDM_COPY_IMAGE 1602 // Copy Image
#define IDM_ZOOM_FIT 1603   // the pane's zoom entries, in the order of its zoom control
#define IDM_ZOOM_100 1604
#define IDM_ZOOM_200 1605
#define IDM_ZOOM_400 1606
// The comparison view.
#define IDM_COMPARE 1701        // mnuCompareCommand
#define IDM_END_COMPARE 1702    // mnuEndCompare
#define IDM_CHANGES_ONLY 1703   // mnuChangesOnly
#define IDM_EXPORT_CHANGES 1704 // mnuExportChanges

// Toolbar buttons. A click is dispatched by the button's tool tip text, not by these.
#define IDT_OPEN 2001
#define IDT_EXTRACT 2002
#define IDT_VIEW 2003
#define IDT_EXIT 2004

// Child controls.
#define IDC_COOLBAR 3001
#define IDC_TOOLBAR 3002
#define IDC_CMBRECENT 3003
#define IDC_LSTFILES 3004
#define IDC_STATUSBAR 3005
#define IDC_PRGEXTRACT 3006
#define IDC_CMDCANCEL 3007
#define IDC_FILTERBOX 3008
#define IDC_FILTERCLOSE 3009
#define IDC_PREVIEW 3010
#define IDC_PREVIEW_ZOOM 3030
#define IDC_PREVIEW_PALETTE 3031
#define IDC_FOLDERTREE 3040
// The Find in Archives window's controls.
#define IDC_FIND_FOLDER 3041
#define IDC_FIND_BROWSE 3042
#define IDC_FIND_PATTERN 3043
#define IDC_FIND_START 3044
#define IDC_FIND_RESULTS 3045
#define IDC_FIND_PROGRESS 3046
#define IDC_FIND_CANCEL 3047
#define IDC_FIND_STATUS 3048
#define IDC_COMPAREPREVIEW 3050 // the side-by-side preview, inside the preview pane
