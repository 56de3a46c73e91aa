// Reelhound.exe: the common controls first, then the main window and its message loop.

#include <windows.h>
#include <commctrl.h>
#include <ole2.h>

#include "reelhound/win/frmMain.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
    InitCommonControls();
    // The folder chooser's resizable form works through OLE on this thread.
    OleInitialize(nullptr);
    if (!rhwin::MainWindow::RegisterClasses(instance)) return 1;
    rhwin::MainWindow window;
    HWND main = window.Create(instance);
    if (!main) return window.ExitCode();
    ShowWindow(main, show);
    UpdateWindow(main);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        if (!IsDialogMessageA(main, &message)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
    OleUninitialize();
    return static_cast<int>(message.wParam);
}
