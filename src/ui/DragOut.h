// The source side of a drag out of the window: the drop source that follows the left mouse
// button and Esc, and the system's drag loop around a data object.
#pragma once

#include <windows.h>

#include <objidl.h>

namespace tesserine::ui {

// Runs the system's drag loop (DoDragDrop) offering a copy of `data`, with the shell's
// picture of what `window` drags where the system has one (a list view draws its selected
// items); the effect the target chose, DROPEFFECT_NONE when the drag was cancelled or failed.
// Needs OLE on the thread.
DWORD DragCopy(IDataObject* data, HWND window);

} // namespace tesserine::ui
