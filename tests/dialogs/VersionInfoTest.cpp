/*
 * Checks how a version record becomes one line of text and what is read for the running program,
 * whose expected values depend on whether the executable carries a version resource.
 */
#include "ui/VersionInfo.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace tesserine::ui {
namespace {

TEST(VersionInfo, LineJoinsTitleNumbersAndBuild) {
    EXPECT_EQ(FormatVersionLine({L"Tesserine", 2, 5, 3, L"Copyright"}), L"Tesserine 2.5 Build 3");
    EXPECT_EQ(FormatVersionLine({L"Tesserine", 10, 0, 120, L""}), L"Tesserine 10.0 Build 120");
}

// Asks Windows directly, apart from ReadProgramVersion, so the test picks its branch
// independently; a size of 0 means no version resource.
bool HasVersionResource() {
    wchar_t path[MAX_PATH];
    DWORD ignored = 0;
    return GetModuleFileNameW(nullptr, path, MAX_PATH) &&
           GetFileVersionInfoSizeW(path, &ignored) > 0;
}

TEST(VersionInfo, ReadsTheRunningProgram) {
    ProgramVersion version = ReadProgramVersion();
    ASSERT_FALSE(version.title.empty());
    if (!HasVersionResource()) {
        EXPECT_EQ(version.title, L"Tesserine");
        EXPECT_EQ(FormatVersionLine(version), L"Tesserine 0.0 Build 0");
        EXPECT_TRUE(version.legalCopyright.empty());
        return;
    }
    EXPECT_EQ(version.title, L"Tesserine");
    EXPECT_TRUE(version.legalCopyright.starts_with(L"Copyright")) << version.legalCopyright;
    EXPECT_EQ(version.major, TESSERINE_VERSION_MAJOR);
    EXPECT_EQ(version.minor, TESSERINE_VERSION_MINOR);
    EXPECT_EQ(version.revision, TESSERINE_VERSION_PATCH);
}

} // namespace
} // namespace tesserine::ui
