// The running program's version resource: title, version numbers and legal notice.
#pragma once

#include <string>

namespace tesserine::ui {

struct ProgramVersion {
    std::wstring title;
    int major = 0;
    int minor = 0;
    int revision = 0;
    std::wstring legalCopyright;
};

// Reads the VERSIONINFO of the running executable. The numbers come from FILEVERSION
// major,minor,revision,build; the title is ProductName, else FileDescription. Without a
// version resource: "Tesserine" 0.0.0 and an empty notice.
ProgramVersion ReadProgramVersion();

// "Tesserine 2.5 Build 3": the title, major.minor and the revision.
std::wstring FormatVersionLine(const ProgramVersion& version);

} // namespace tesserine::ui
