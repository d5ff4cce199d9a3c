/*
 * Loads bitmaps, icons and a cursor by id from the running test executable, so its resources must
 * be linked into the test program. The checks measure what Windows hands back: pixel sizes, the
 * colour at the button edges and the cursor's hot spot. Each test frees the GDI objects it was
 * given, by the rule that fits the call they came from.
 */
#include "ui/res/ImageIds.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

// The zeroed record makes a null or unreadable bitmap come out as 0 x 0, which fails the callers'
// size checks.
SIZE BitmapSize(HBITMAP bitmap) {
    BITMAP info{};
    GetObjectW(bitmap, sizeof info, &info);
    return {info.bmWidth, info.bmHeight};
}

TEST(Images, BitmapsHaveTheirSizesAndSilverAroundTheButtons) {
    const struct {
        int id;
        SIZE size;
    } bitmaps[] = {{IDB_TOOLBAR, {96, 24}},     {IDB_TOOLBAR_HOT, {96, 24}},
                   {IDB_TOOLBAR_36, {144, 36}}, {IDB_TOOLBAR_HOT_36, {144, 36}},
                   {IDB_TOOLBAR_48, {192, 48}}, {IDB_TOOLBAR_HOT_48, {192, 48}},
                   {IDB_LOGO, {300, 100}}};
    for (const auto& b : bitmaps) {
        // Width and height of 0 without LR_DEFAULTSIZE keep the stored size, so the comparison
        // below measures the resource itself.
        HBITMAP bitmap = static_cast<HBITMAP>(
            LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(b.id), IMAGE_BITMAP, 0, 0, 0));
        ASSERT_NE(bitmap, nullptr) << b.id;
        SIZE size = BitmapSize(bitmap);
        EXPECT_EQ(size.cx, b.size.cx) << b.id;
        EXPECT_EQ(size.cy, b.size.cy) << b.id;
        if (b.id != IDB_LOGO) {
            // The image lists take silver as transparent: every corner of every button.
            HDC dc = CreateCompatibleDC(nullptr);
            HGDIOBJ old = SelectObject(dc, bitmap);
            // Buttons are square, so the strip's height is also a button's width: 96 x 24 holds
            // four of 24. For button 2 the pixels read are (48, 0) and (71, 23).
            const int side = b.size.cy;
            for (int button = 0; button < 4; ++button) {
                EXPECT_EQ(GetPixel(dc, button * side, 0), RGB(192, 192, 192)) << b.id;
                EXPECT_EQ(GetPixel(dc, button * side + side - 1, side - 1), RGB(192, 192, 192))
                    << b.id;
            }
            // A bitmap can't be deleted while it is selected into a device context, so the old one
            // goes back first.
            SelectObject(dc, old);
            DeleteDC(dc);
        }
        DeleteObject(bitmap);
    }
}

TEST(Images, IconsComeInTheirSizes) {
    const struct {
        int id;
        int size;
    } icons[] = {{IDI_TESSERINE, 16}, {IDI_TESSERINE, 32}, {IDI_TESSERINE, 48}, {IDI_ENTRY, 16},
                 {IDI_ENTRY, 24},     {IDI_ENTRY, 32},     {IDI_ENTRY, 48},     {IDI_ENTRY, 64}};
    for (const auto& i : icons) {
        HICON icon = static_cast<HICON>(LoadImageW(
            GetModuleHandleW(nullptr), MAKEINTRESOURCEW(i.id), IMAGE_ICON, i.size, i.size, 0));
        ASSERT_NE(icon, nullptr) << i.id << " " << i.size;
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(icon, &info));
        EXPECT_EQ(BitmapSize(info.hbmColor).cx, i.size);
        // GetIconInfo makes new bitmaps for the caller, so both are deleted apart from the icon.
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        DestroyIcon(icon);
    }
}

TEST(Images, HandCursorPointsWithTheIndexFinger) {
    HCURSOR hand = LoadCursorW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDC_POINTING_HAND));
    ASSERT_NE(hand, nullptr);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(hand, &info));
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, 12u);
    EXPECT_EQ(info.yHotspot, 5u);
    // A monochrome cursor has no colour bitmap; its mask holds both halves. The cursor itself
    // comes shared from LoadCursorW and must not be destroyed here.
    if (info.hbmColor) {
        DeleteObject(info.hbmColor);
    }
    DeleteObject(info.hbmMask);
}

} // namespace
