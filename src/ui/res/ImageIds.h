// Resource identifiers of the program's own images, shared by the resource scripts and
// the code that loads them.
#pragma once

#define IDI_TESSERINE 1     // program icon (16, 32 and 48 pixels)
#define IDB_TOOLBAR 101     // 96 x 24 strip: open, extract, view, exit
#define IDB_TOOLBAR_HOT 102 // the same four while the mouse is over a button
#define IDB_TOOLBAR_36 103  // both strips again at 150 % (144 x 36) and 200 % (192 x 48)
#define IDB_TOOLBAR_HOT_36 104
#define IDB_TOOLBAR_48 105
#define IDB_TOOLBAR_HOT_48 106
#define IDI_ENTRY 110         // the file list's entry icon (16, 24, 32, 48 and 64 pixels)
#define IDB_LOGO 120          // 300 x 100 logo of the About box
#define IDC_POINTING_HAND 130 // 32 x 32 hand cursor of the About box's links
