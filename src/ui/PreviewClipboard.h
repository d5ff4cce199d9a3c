// A decoded picture on the clipboard: as a device-independent bitmap with alpha (CF_DIBV5),
// as a plain 32-bit one (CF_DIB) for programs that take no other, and as a PNG.
#pragma once

#include <windows.h>

#include "formats/Texture.h"

namespace tesserine::ui {

// False when the clipboard could not be had or the memory not found.
bool PutImageOnClipboard(HWND owner, const formats::Image& image);

} // namespace tesserine::ui
