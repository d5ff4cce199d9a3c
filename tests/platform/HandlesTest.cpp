/*
 * Checks that the owning wrappers for Windows search handles and drawing objects hold, hand over
 * and restore what they are given, and that looking up a system function yields null for whatever
 * is absent.
 */
#include "platform/Handles.h"
#include "platform/SystemFunction.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

namespace tesserine {
namespace {

TEST(Handles, AFailedSearchHoldsNoneAndAFoundOneIsClosedOnce) {
    WIN32_FIND_DATAW found{};
    // A failed search returns INVALID_HANDLE_VALUE, which is not null, so the wrapper has to treat
    // that value as empty.
    const UniqueFind missing(FindFirstFileW(L"C:\\no such folder\\*", &found));
    EXPECT_FALSE(missing);

    testkit::TempFolder dir;
    UniqueFind search(FindFirstFileW((dir.Path() / L"*").c_str(), &found));
    ASSERT_TRUE(search);
    UniqueFind moved(std::move(search));
    EXPECT_FALSE(search);
    EXPECT_TRUE(moved);
}

TEST(Handles, ASelectedObjectIsGivenBackAtTheEnd) {
    ScopedGetDC screen(nullptr);
    ASSERT_TRUE(screen);
    UniqueMemoryDC dc(CreateCompatibleDC(screen.get()));
    ASSERT_TRUE(dc);
    const HGDIOBJ before = GetCurrentObject(dc.get(), OBJ_FONT);
    UniqueFont font(CreateFontW(-12, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                                L"Arial"));
    {
        // The inner block puts the old font back before the new one is destroyed, since a font
        // must not be deleted while selected.
        ScopedSelectObject selected(dc.get(), font.get());
        EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_FONT), font.get());
    }
    EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_FONT), before);
}

TEST(SystemFunction, FindsWhatAModuleHasAndNothingElse) {
    EXPECT_NE(SystemFunction<DWORD(WINAPI*)()>(L"kernel32.dll", "GetTickCount"), nullptr);
    EXPECT_EQ(SystemFunction<DWORD(WINAPI*)()>(L"kernel32.dll", "NoSuchFunction"), nullptr);
    EXPECT_EQ(SystemFunction<DWORD(WINAPI*)()>(L"nosuch.dll", "GetTickCount"), nullptr);
}

} // namespace
} // namespace tesserine
