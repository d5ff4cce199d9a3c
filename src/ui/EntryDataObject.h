// Rows of an extraction plan as the shell's virtual files (CFSTR_FILEDESCRIPTORW and
// CFSTR_FILECONTENTS): the drop target makes the files and folders itself, and each entry is
// read from the archive only while the target pulls its contents.
#pragma once

#include <windows.h>

#include <objidl.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archive/Archive.h"
#include "archive/EntryStream.h"

namespace tesserine::ui {

// One descriptor of the group: a folder, or a file holding a planned row.
struct ShellFile {
    std::wstring name;   // relative, "\" between its parts
    bool folder = false; // a folder made before the files in it
    std::size_t row = 0; // the plan's row of a file
};

struct ShellFiles {
    std::vector<ShellFile> files;     // every folder before the first file inside it
    std::vector<std::size_t> leftOut; // plan rows whose name or folder is unsafe to make
};

// The descriptors of a plan's rows under their planned names (renames included); rows the
// plan gives no name are left out.
ShellFiles DescribeShellFiles(const archive::ExtractPlan& plan);

// What the target's reads ran into, for the window to report once the drop is over.
struct DragReport {
    std::vector<std::string> failed; // the status lines of rows that could not be read (1252)
};

// Makes the reader of one planned row.
using StreamMaker = std::function<archive::EntryStream(const archive::LGPEntry&)>;

// The data object of a drag: CFSTR_FILEDESCRIPTORW, CFSTR_FILECONTENTS per descriptor index
// (an IStream, or an HGLOBAL for a small entry when the target asks for one), and
// CFSTR_PREFERREDDROPEFFECT (copy). Returned with one reference held.
IDataObject* CreateEntryDataObject(archive::ExtractPlan plan, ShellFiles files, StreamMaker streams,
                                   std::shared_ptr<DragReport> report);

} // namespace tesserine::ui
