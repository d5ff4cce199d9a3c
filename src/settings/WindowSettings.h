// The main window's settings as values: what its load restores and its unload stores, and
// the folders its dialogs start in. The texts, their encodings and the registry stay here.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "settings/Settings.h"

namespace tesserine::settings {

struct WindowSettings {
    // The outer frame, in twips.
    double left = 0;
    double top = 0;
    double width = kDefaultWindowWidth;
    double height = kDefaultWindowHeight;
    bool maximized = false;
    int view = 3; // 0 large icons, 1 small icons, 2 list, 3 details
    bool standardBand = true;
    bool addressBand = true;
    bool statusBar = true;
    bool associate = false;
    std::vector<std::wstring> recent;
    bool preview = false;
    double previewWidth = 0; // twips; 0 for a third of the window
    bool tree = true;        // the folder tree, for an archive with folders
};

// Where the load takes a place or size the start-up could not repair: one row per value,
// in the order the load reads them.
struct LoadFallback {
    const wchar_t* name;
    double least;        // smallest leading number taken as it is
    Axis axis;           // Horizontal or Vertical: centred on the screen on that axis
    double defaultValue; // the size taken instead, or the default window's extent to centre
};
inline constexpr LoadFallback kLoadFallbacks[] = {
    {names::Left, 1, Axis::Horizontal, kDefaultWindowWidth},
    {names::Top, 1, Axis::Vertical, kDefaultWindowHeight},
    {names::Height, 7695, Axis::None, kDefaultWindowHeight},
    {names::Width, 6825, Axis::None, kDefaultWindowWidth},
};

// The values as the window's load takes them. `screen` (twips) centres a place that fell
// back; a place or size that `fits` refuses (one beyond any screen's coordinates) falls
// back too; a flag or view that is none of its texts takes its default.
WindowSettings ReadWindowSettings(ScreenSize screen,
                                  const std::function<bool(double twips)>& fits = {});

enum class WindowState { Normal, Maximized, Minimized };

// What the unload stores. The place and size (and "Maximized" "0") only in the normal
// state; "Maximized" "1" alone when maximized; none of the five when minimized. Then the
// view, the bars, the first kMaxRecent recent archives, the preview pane and the folder tree.
void WriteWindowSettings(const WindowSettings& settings, WindowState state);

// The folder the open dialog starts in, and the one the folder browser starts in for an
// extraction; empty when missing.
std::wstring OpenFolder();
void RememberOpenFolder(const std::wstring& folder);
std::wstring ExtractFolder();
void RememberExtractFolder(const std::wstring& folder);
// The folder a search across archives looks in last; empty when missing.
std::wstring FindFolder();
void RememberFindFolder(const std::wstring& folder);
// The folder the save dialog of Save as PNG starts in; empty when missing.
std::wstring PngFolder();
void RememberPngFolder(const std::wstring& folder);
// The folder the comparison's open dialog starts in: "CompareDir", else the open folder.
std::wstring CompareFolder();
void RememberCompareFolder(const std::wstring& folder);

} // namespace tesserine::settings
