// Reelhound.exe: the common controls first, then the main window and its message loop.

#include <windows.h>
#include <commctrl.h>

#include "reelhound/win/frmMain.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
    InitCommonControls();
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
    return static_cast<int>(message.wParam);
}
