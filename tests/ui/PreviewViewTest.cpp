// What the preview pane shows and does beyond the first look: hex and text through the
// whole of a long entry, a picture's palettes and zoom, Save as PNG and Copy Image, the
// splitter from the keyboard.
#include "UiFixture.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>

#include "LgpWriter.h"
#include "TexWriter.h"
#include "settings/Settings.h"
#include "ui/CommandIds.h"
#include "ui/PreviewPane.h"

#define STBI_ONLY_PNG
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

namespace tesserine::uitest {
namespace {

using settings::ReadSetting;

struct Item {
    std::string name;
    std::string data;
};

// An archive of `items` in their order, their blocks one after the other.
std::filesystem::path WriteArchive(const std::filesystem::path& path,
                                   const std::vector<Item>& items) {
    testkit::LgpWriter w;
    w.Header(static_cast<std::int32_t>(items.size()));
    std::int32_t at = 1000;
    for (std::size_t i = 0; i < items.size(); ++i) {
        w.Entry(static_cast<int>(i + 1), items[i].name, at);
        w.Block(at, items[i].name, items[i].data);
        at += static_cast<std::int32_t>(24 + items[i].data.size());
    }
    w.Save(path);
    return path;
}

// A `width` x `height` texture of two palettes of two colours; every pixel index 0 but the
// last, index 1.
std::string TwoPalettes(std::uint32_t width, std::uint32_t height) {
    testkit::TexSpec spec;
    spec.width = width;
    spec.height = height;
    spec.palettes = 2;
    spec.colours = {0xFFFF0000, 0x00000000, 0xFF00FF00, 0x800000FF};
    spec.pixels.assign(static_cast<std::size_t>(width) * height, '\0');
    spec.pixels.back() = '\1';
    return testkit::BuildTex(spec);
}

std::string OnePalette(std::uint32_t width, std::uint32_t height) {
    testkit::TexSpec spec;
    spec.width = width;
    spec.height = height;
    spec.colours = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x00000000};
    spec.pixels.assign(static_cast<std::size_t>(width) * height, '\0');
    for (std::size_t i = 0; i < spec.pixels.size(); ++i) {
        spec.pixels[i] = static_cast<char>(i % 4);
    }
    return testkit::BuildTex(spec);
}

// The RGBA pixels of a PNG file; empty when it does not read.
std::vector<std::uint8_t> ReadPng(const std::filesystem::path& file, int& width, int& height) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int channels = 0;
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                              static_cast<int>(bytes.size()), &width, &height, &channels, 4),
        stbi_image_free);
    if (!pixels) {
        return {};
    }
    return {pixels.get(), pixels.get() + static_cast<std::size_t>(width) * height * 4};
}

class PreviewView : public UiTest {
protected:
    ui::FrmMain& Open(const std::filesystem::path& archive) {
        ui::FrmMain& form = Start(archive.wstring());
        form.ShowPreview(true);
        return form;
    }
    void Await(ui::FrmMain& form) {
        for (int i = 0; i < 1000 && form.Preview()->Loading(); ++i) {
            Pump();
            Sleep(2);
        }
        Pump();
    }
    // Focuses item `item` of the list and waits for the pane.
    const ui::PreviewContent& Focus(ui::FrmMain& form, int item) {
        ListView_SetItemState(form.FileList(), item, LVIS_FOCUSED | LVIS_SELECTED,
                              LVIS_FOCUSED | LVIS_SELECTED);
        Await(form);
        return form.Preview()->Content();
    }
    // A key pressed in the pane, with Ctrl held when `control`.
    void Key(ui::FrmMain& form, WPARAM key, bool control = false) {
        BYTE keys[256] = {};
        GetKeyboardState(keys);
        keys[VK_CONTROL] = control ? 0x80 : 0;
        SetKeyboardState(keys);
        SendMessageW(form.PreviewWindow(), WM_KEYDOWN, key, 1);
        keys[VK_CONTROL] = 0;
        SetKeyboardState(keys);
    }
    void Wheel(ui::FrmMain& form, int delta, bool control = false) {
        SendMessageW(form.PreviewWindow(), WM_MOUSEWHEEL,
                     MAKEWPARAM(control ? MK_CONTROL : 0, static_cast<WORD>(delta)), 0);
    }
    std::wstring FirstShown(ui::FrmMain& form) {
        const auto lines = form.Preview()->ShownLines();
        return lines.empty() ? L"" : lines.front();
    }
    std::wstring LastShown(ui::FrmMain& form) {
        const auto lines = form.Preview()->ShownLines();
        return lines.empty() ? L"" : lines.back();
    }
    void ChoosePalette(ui::FrmMain& form, int palette) {
        HWND box = form.Preview()->PaletteBox();
        SendMessageW(box, CB_SETCURSEL, static_cast<WPARAM>(palette), 0);
        SendMessageW(form.PreviewWindow(), WM_COMMAND,
                     MAKEWPARAM(IDC_PREVIEW_PALETTE, CBN_SELCHANGE), reinterpret_cast<LPARAM>(box));
        Await(form);
    }
    void ChooseZoom(ui::FrmMain& form, int index) {
        HWND box = form.Preview()->ZoomBox();
        SendMessageW(box, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        SendMessageW(form.PreviewWindow(), WM_COMMAND, MAKEWPARAM(IDC_PREVIEW_ZOOM, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(box));
    }
    SCROLLINFO Bar(ui::FrmMain& form, int bar) {
        SCROLLINFO info{sizeof(info), SIF_ALL, 0, 0, 0, 0, 0};
        GetScrollInfo(form.PreviewWindow(), bar, &info);
        return info;
    }
};

TEST_F(PreviewView, HexScrollsThroughTheWholeEntryReadingOnlyWhatItShows) {
    std::string data(4 << 20, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<char>(i * 7 + i / 4096);
    }
    ui::FrmMain& form = Open(WriteArchive(Scratch() / L"big.lgp", {{"BIG.BIN", data}}));
    ASSERT_EQ(form.Rows().size(), 1u) << form.StatusText();
    ASSERT_TRUE(form.Rows()[0].LengthKnown);

    ASSERT_EQ(Focus(form, 0).kind, ui::PreviewContent::Hex)
        << form.Preview()->Content().summary << form.Preview()->Loading();
    const ui::PreviewPane& pane = *form.Preview();
    const int rows = pane.VisibleRows();
    ASSERT_GT(rows, 3);
    EXPECT_EQ(FirstShown(form).substr(0, 8), L"00000000");
    EXPECT_EQ(Bar(form, SB_VERT).nMax + 1, (4 << 20) / 16);

    Key(form, VK_END);
    EXPECT_EQ(LastShown(form).substr(0, 8), L"003FFFF0");
    EXPECT_EQ(pane.ShownLines().size(), static_cast<std::size_t>(rows));
    EXPECT_EQ(Bar(form, SB_VERT).nPos, (4 << 20) / 16 - rows);
    // The last screen is read by itself, not the entry up to it.
    EXPECT_LE(pane.Lines().BytesRead(), 64u * 1024);
    wchar_t expected[16];
    std::swprintf(expected, 16, L"%02X", static_cast<unsigned char>(data[data.size() - 16]));
    EXPECT_EQ(LastShown(form).substr(10, 2), expected);

    Key(form, VK_HOME);
    Key(form, VK_NEXT);
    std::swprintf(expected, 16, L"%08X", (rows - 1) * 16);
    EXPECT_EQ(FirstShown(form).substr(0, 8), expected);
    Key(form, VK_DOWN);
    std::swprintf(expected, 16, L"%08X", rows * 16);
    EXPECT_EQ(FirstShown(form).substr(0, 8), expected);
    UINT wheelLines = 3;
    SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &wheelLines, 0);
    Wheel(form, -WHEEL_DELTA);
    std::swprintf(expected, 16, L"%08X", (rows + static_cast<int>(wheelLines)) * 16);
    EXPECT_EQ(FirstShown(form).substr(0, 8), expected);
    Key(form, VK_UP);
    Key(form, VK_PRIOR);
    Key(form, VK_PRIOR);
    Key(form, VK_PRIOR);
    EXPECT_EQ(FirstShown(form).substr(0, 8), L"00000000");
}

TEST_F(PreviewView, TextScrollsByLinesThroughTheWholeEntry) {
    std::string text;
    for (int i = 1; i <= 100000; ++i) {
        char line[32];
        std::snprintf(line, sizeof(line), "line %06d\r\n", i);
        text += line;
    }
    // Every kind of line end, and a line longer than a view line.
    std::string mixed = "a\nb\rc\r\n" + std::string(3000, 'x') + "\nz";
    for (int i = 0; i < 200; ++i) {
        mixed += "\nmore";
    }
    ui::FrmMain& form =
        Open(WriteArchive(Scratch() / L"text.lgp", {{"LONG.TXT", text}, {"MIXED.TXT", mixed}}));
    ASSERT_EQ(Focus(form, 0).kind, ui::PreviewContent::Text);
    const int rows = form.Preview()->VisibleRows();
    ASSERT_GT(rows, 7);
    EXPECT_EQ(FirstShown(form), L"line 000001");

    Key(form, VK_END);
    EXPECT_EQ(LastShown(form), L"line 100000");
    wchar_t expected[32];
    std::swprintf(expected, 32, L"line %06d", 100000 - rows + 1);
    EXPECT_EQ(FirstShown(form), expected);
    EXPECT_LE(form.Preview()->Lines().BytesRead(), 64u * 1024);
    Key(form, VK_UP);
    std::swprintf(expected, 32, L"line %06d", 100000 - rows);
    EXPECT_EQ(FirstShown(form), expected);
    Key(form, VK_PRIOR);
    std::swprintf(expected, 32, L"line %06d", 100000 - rows - (rows - 1));
    EXPECT_EQ(FirstShown(form), expected);
    Key(form, VK_HOME);
    Key(form, VK_DOWN);
    EXPECT_EQ(FirstShown(form), L"line 000002");

    ASSERT_EQ(Focus(form, 1).kind, ui::PreviewContent::Text);
    const std::wstring x(1024, L'x');
    const std::vector<std::wstring> all = {L"a", L"b", L"c", x, x, std::wstring(952, L'x'), L"z"};
    // The first lines shown, from the top; compared as a whole they would fill the log.
    auto shownFrom = [&](std::size_t top) {
        auto shown = form.Preview()->ShownLines();
        shown.resize(all.size() - top);
        return shown ==
               std::vector<std::wstring>(all.begin() + static_cast<std::ptrdiff_t>(top), all.end());
    };
    EXPECT_TRUE(shownFrom(0));
    for (int i = 0; i < 4; ++i) {
        Key(form, VK_DOWN);
    }
    EXPECT_TRUE(shownFrom(4));
    // Stepping back over a long line and each kind of line end finds the lines again.
    for (std::size_t top : {3, 2, 1, 0}) {
        Key(form, VK_UP);
        EXPECT_TRUE(shownFrom(top)) << top;
    }
}

TEST_F(PreviewView, PaletteSelectorAndZoom) {
    ui::FrmMain& form =
        Open(WriteArchive(Scratch() / L"pictures.lgp",
                          {{"A.TEX", TwoPalettes(64, 64)}, {"B.TEX", OnePalette(512, 4)}}));
    const ui::PreviewPane& pane = *form.Preview();
    const ui::PreviewContent& first = Focus(form, 0);
    ASSERT_EQ(first.kind, ui::PreviewContent::Picture);
    EXPECT_EQ(first.summary, L"TEX 64 x 64, 8-bit, 2 palettes");
    ASSERT_TRUE(IsWindowVisible(pane.PaletteBox()));
    EXPECT_EQ(SendMessageW(pane.PaletteBox(), CB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessageW(pane.PaletteBox(), CB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(first.image.rgba[1], 0x00); // red
    EXPECT_EQ(first.image.rgba[0], 0xFF);

    ChoosePalette(form, 1);
    EXPECT_EQ(pane.Content().palette, 1u);
    EXPECT_EQ(pane.Content().image.rgba[1], 0xFF); // green
    EXPECT_EQ(pane.Content().image.rgba[0], 0x00);
    EXPECT_EQ(pane.Content().image.rgba.back(), 0x80); // the last pixel's alpha

    // Fit never enlarges; 400 % scrolls.
    ASSERT_TRUE(IsWindowVisible(pane.ZoomBox()));
    EXPECT_EQ(pane.ZoomIndex(), 0);
    EXPECT_DOUBLE_EQ(pane.Scale(), 1.0);
    ChooseZoom(form, 3);
    EXPECT_DOUBLE_EQ(pane.Scale(), 4.0);
    EXPECT_EQ(Bar(form, SB_HORZ).nMax + 1, 256);
    Wheel(form, -WHEEL_DELTA, true);
    EXPECT_EQ(pane.ZoomIndex(), 2);
    EXPECT_EQ(SendMessageW(pane.ZoomBox(), CB_GETCURSEL, 0, 0), 2);
    Wheel(form, -WHEEL_DELTA, true);
    EXPECT_DOUBLE_EQ(pane.Scale(), 1.0);
    Wheel(form, WHEEL_DELTA, true);
    EXPECT_DOUBLE_EQ(pane.Scale(), 2.0);

    // One palette: no selector; the zoom stays the user's.
    ASSERT_EQ(Focus(form, 1).kind, ui::PreviewContent::Picture);
    EXPECT_FALSE(IsWindowVisible(pane.PaletteBox()));
    EXPECT_EQ(pane.ZoomIndex(), 2);
    Key(form, '0', true);
    EXPECT_EQ(pane.ZoomIndex(), 0);
    EXPECT_LT(pane.Scale(), 1.0);
    EXPECT_GT(pane.Scale(), 0.0);
    const SCROLLINFO fitted = Bar(form, SB_HORZ);
    EXPECT_GT(static_cast<int>(fitted.nPage), fitted.nMax); // nothing to scroll
}

TEST_F(PreviewView, SaveAsPngWritesThePaletteShownAndRemembersItsOwnFolder) {
    ui::FrmMain& form = Open(WriteArchive(
        Scratch() / L"save.lgp", {{"PIC.TEX", TwoPalettes(8, 8)}, {"NOTE.TXT", "some text\r\n"}}));
    const std::wstring extractDir = ReadSetting(L"ExtractDir");
    const auto folder = Folder(L"pictures");
    ASSERT_EQ(Focus(form, 1).kind, ui::PreviewContent::Picture);
    ChoosePalette(form, 1);
    EXPECT_TRUE(form.CommandState(IDM_SAVE_PNG).enabled);
    EXPECT_TRUE(form.CommandState(IDM_COPY_IMAGE).enabled);

    prompts_.saveAnswer = (folder / L"saved.png").wstring();
    form.RunCommand(IDM_SAVE_PNG);
    ASSERT_EQ(prompts_.saveCalls.size(), 1u);
    EXPECT_EQ(prompts_.saveCalls[0].FileName, L"PIC.TEX.png");
    EXPECT_EQ(prompts_.saveCalls[0].InitialFolder, L"");
    EXPECT_EQ(prompts_.saveCalls[0].DefaultExtension, L"png");
    int w = 0, h = 0;
    std::vector<std::uint8_t> pixels = ReadPng(folder / L"saved.png", w, h);
    ASSERT_EQ(pixels.size(), 8u * 8 * 4);
    EXPECT_EQ(w, 8);
    EXPECT_EQ((std::vector<std::uint8_t>(pixels.begin(), pixels.begin() + 4)),
              (std::vector<std::uint8_t>{0x00, 0xFF, 0x00, 0xFF}));
    EXPECT_EQ((std::vector<std::uint8_t>(pixels.end() - 4, pixels.end())),
              (std::vector<std::uint8_t>{0x00, 0x00, 0xFF, 0x80}));
    EXPECT_EQ(ReadSetting(L"PngDir"), folder.wstring());
    EXPECT_EQ(ReadSetting(L"ExtractDir"), extractDir);
    EXPECT_TRUE(prompts_.messages.empty());

    // A folder that is not there: the box, no file, the folder not remembered.
    prompts_.saveAnswer = (folder / L"gone" / L"x.png").wstring();
    form.RunCommand(IDM_SAVE_PNG);
    ASSERT_EQ(prompts_.saveCalls.size(), 2u);
    EXPECT_EQ(prompts_.saveCalls[1].InitialFolder, folder.wstring());
    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_EQ(prompts_.messages[0].caption, L"Error");
    EXPECT_FALSE(std::filesystem::exists(folder / L"gone"));
    EXPECT_EQ(ReadSetting(L"PngDir"), folder.wstring());

    // Text: neither command.
    ASSERT_EQ(Focus(form, 0).kind, ui::PreviewContent::Text);
    EXPECT_FALSE(form.CommandState(IDM_SAVE_PNG).enabled);
    EXPECT_FALSE(form.CommandState(IDM_COPY_IMAGE).enabled);
    form.RunCommand(IDM_SAVE_PNG);
    EXPECT_EQ(prompts_.saveCalls.size(), 2u);

    // With the pane hidden the list's menu still saves a texture, in its first palette.
    form.ShowPreview(false);
    Focus(form, 1);
    EXPECT_TRUE(form.CommandState(IDM_SAVE_PNG).enabled);
    prompts_.saveAnswer = (folder / L"first.png").wstring();
    form.RunCommand(IDM_SAVE_PNG);
    pixels = ReadPng(folder / L"first.png", w, h);
    ASSERT_EQ(pixels.size(), 8u * 8 * 4);
    EXPECT_EQ((std::vector<std::uint8_t>(pixels.begin(), pixels.begin() + 4)),
              (std::vector<std::uint8_t>{0xFF, 0x00, 0x00, 0xFF}));
}

TEST_F(PreviewView, CopyImagePutsTheBitmapWithItsAlphaOnTheClipboard) {
    ui::FrmMain& form =
        Open(WriteArchive(Scratch() / L"copy.lgp", {{"PIC.TEX", OnePalette(2, 2)}}));
    ASSERT_EQ(Focus(form, 0).kind, ui::PreviewContent::Picture);
    form.RunCommand(IDM_COPY_IMAGE);

    ASSERT_TRUE(OpenClipboard(nullptr));
    std::vector<std::uint8_t> bitmap;
    if (HANDLE data = GetClipboardData(CF_DIBV5)) {
        const auto* at = static_cast<const std::uint8_t*>(GlobalLock(data));
        bitmap.assign(at, at + GlobalSize(data));
        GlobalUnlock(data);
    }
    std::vector<std::uint8_t> png;
    if (HANDLE data = GetClipboardData(RegisterClipboardFormatW(L"PNG"))) {
        const auto* at = static_cast<const std::uint8_t*>(GlobalLock(data));
        png.assign(at, at + GlobalSize(data));
        GlobalUnlock(data);
    }
    CloseClipboard();

    ASSERT_GE(bitmap.size(), sizeof(BITMAPV5HEADER) + 16);
    BITMAPV5HEADER header{};
    std::memcpy(&header, bitmap.data(), sizeof(header));
    EXPECT_EQ(header.bV5Width, 2);
    EXPECT_EQ(header.bV5Height, 2);
    EXPECT_EQ(header.bV5BitCount, 32);
    EXPECT_EQ(header.bV5AlphaMask, 0xFF000000u);
    // Rows bottom up, BGRA: blue and the transparent pixel, then red and green.
    const std::vector<std::uint8_t> expected = {0xFF, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00,
                                                0x00, 0x00, 0xFF, 0xFF, 0x00, 0xFF, 0x00, 0xFF};
    EXPECT_EQ(std::vector<std::uint8_t>(bitmap.begin() + header.bV5Size,
                                        bitmap.begin() + header.bV5Size + 16),
              expected);
    int w = 0, h = 0, channels = 0;
    std::unique_ptr<stbi_uc, void (*)(void*)> decoded(
        stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &channels, 4),
        stbi_image_free);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded.get()[15], 0x00); // the transparent pixel stays so
    EXPECT_EQ(decoded.get()[3], 0xFF);
}

TEST_F(PreviewView, SplitterMovesFromTheKeyboard) {
    ui::FrmMain& form = Open(WriteExampleArchive(Scratch() / L"example.lgp"));
    const int before = form.PreviewWidth();
    const int step = MulDiv(16, form.Dpi(), 96);
    Key(form, VK_LEFT, true);
    EXPECT_EQ(form.PreviewWidth(), before + step);
    Key(form, VK_RIGHT, true);
    Key(form, VK_RIGHT, true);
    EXPECT_EQ(form.PreviewWidth(), before - step);
    const RECT list = ChildRect(form.FileList());
    EXPECT_EQ(ChildRect(form.PreviewWindow()).left, list.right);
}

} // namespace
} // namespace tesserine::uitest
