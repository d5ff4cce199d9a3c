// One archive entry as a read-only IStream for a drop target: the archive is opened at the
// first read and read only as far as the target pulls.
#pragma once

#include <windows.h>

#include <objidl.h>

#include <memory>
#include <string>

#include "archive/EntryStream.h"

namespace tesserine::ui {

struct DragReport;

// With one reference held; `leaf` is the name its Stat gives. A failed read is added to
// `report` once.
IStream* CreateEntryIStream(archive::EntryStream stream, std::wstring leaf,
                            std::shared_ptr<DragReport> report);

} // namespace tesserine::ui
