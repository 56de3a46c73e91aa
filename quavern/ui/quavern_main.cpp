// Quavern's entry: start-up checks, settings, the main window, the message loop and the end.

#include <windows.h>

#include <commctrl.h>

#include "quavern/engine/player_state.h"
#include "quavern/ui/error_box.h"
#include "quavern/ui/main_window.h"
#include "quavern/ui/settings_registry.h"
#include "quavern/ui/ui_strings.h"

namespace {

using namespace quavern;
using namespace quavern::ui;

// The failure is reported with the error code of the call that failed.
int Fail(const char* message, DWORD code) {
    ShowErrorWithReason(message, code);
    return -1;
}

int RunQuavern(HINSTANCE instance, const char* commandLine, int show) {
    // The descriptors and the stream list start all zero.
    std::unique_ptr<PlayerState> player = MakePlayerState();
    Win32UserServices services;

    OSVERSIONINFOA version {};
    version.dwOSVersionInfoSize = sizeof version;  // 148 bytes
    static_assert(sizeof(OSVERSIONINFOA) == 148);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!GetVersionExA(&version)) return Fail(kErrWindowsVersion, GetLastError());
#pragma GCC diagnostic pop

    // The windows scale themselves to the screen's DPI.
    SetProcessDPIAware();
    INITCOMMONCONTROLSEX controls {};
    controls.dwSize = sizeof controls;  // 8 bytes
    controls.dwICC = ICC_WIN95_CLASSES;
    if (!InitCommonControlsEx(&controls)) return Fail(kErrCommonControls, GetLastError());

    std::string programPath;
    LoadSettings(player->settings, programPath);

    if (!RegisterMainWindowClass(instance)) return Fail(kErrRegisterMain, GetLastError());
    MainWindow main {*player, services};
    if (CreateMainWindow(instance, main) == nullptr) return Fail(kErrCreateMain, GetLastError());

    if (!ParseCommandLineHook(main, commandLine)) return -1;

    ShowWindow(main.window, show);
    UpdateWindow(main.window);
    MSG message {};
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        if (HandleMainWindowKey(main, message)) continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    // Only a run that reached its normal end keeps its settings.
    SaveSettings(player->settings, programPath);
    return static_cast<int>(message.wParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int show) {
    const int exitCode = RunQuavern(instance, commandLine, show);
    quavern::ui::EndPlaybackAtExit();
    return exitCode;
}
