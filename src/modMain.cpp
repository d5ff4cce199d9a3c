// The program's entry point: the settings and the association are prepared, then the
// main window lives until it is closed.
#include <windows.h>

#include <commctrl.h>
#include <ole2.h>

#include "platform/Prompts.h"
#include "settings/Settings.h"
#include "ui/SystemPrompts.h"
#include "ui/WindowHelpers.h"
#include "ui/frmMain.h"

namespace tesserine {

int Main() {
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof(controls);
    controls.dwICC = ICC_WIN95_CLASSES | ICC_COOL_CLASSES | ICC_USEREX_CLASSES | ICC_BAR_CLASSES |
                     ICC_PROGRESS_CLASS | ICC_LISTVIEW_CLASSES;
    InitCommonControlsEx(&controls);
    // OLE for dragging rows out to the shell; it gives the thread the apartment that the
    // folder browser needs too.
    HRESULT com = OleInitialize(nullptr);

    settings::PrepareSettings(ui::PrimaryScreenSize());

    ui::SystemPrompts prompts;
    InstallPrompts(&prompts);

    int exitCode = 1;
    {
        ui::FrmMain form(ui::FrmMainOptions{ui::ArchiveArgument(GetCommandLineW()), true});
        if (form.Show()) {
            MSG msg{};
            BOOL got;
            while ((got = GetMessageW(&msg, nullptr, 0, 0)) != 0 && got != -1) {
                if (!form.TranslateAccelerators(msg)) {
                    TranslateMessage(&msg);
                    DispatchMessageW(&msg);
                }
            }
            exitCode = static_cast<int>(msg.wParam);
        }
    }
    InstallPrompts(nullptr);
    if (SUCCEEDED(com)) {
        OleUninitialize();
    }
    return exitCode;
}

} // namespace tesserine

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    return tesserine::Main();
}
