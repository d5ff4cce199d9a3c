// The keys of an owner-data list view, kept quick under Wine.
#pragma once

#include <windows.h>

namespace tesserine::ui {

// For each key that moves the focus to another row, Wine's list view clears the selection
// of an owner-data list by visiting every row of it, costly in a list of thousands; with
// the one selected row cleared first it has nothing to clear. Installs that on `list`.
void KeepArrowKeysQuick(HWND list);

} // namespace tesserine::ui
