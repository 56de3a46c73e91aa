#pragma once
// The main window's side of playback: Play and Stop, the elapsed-time display, the device's
// notifications and the restoring of the controls at the end. The playback object is attached
// to the main window and lives until the window is destroyed.

#include <windows.h>

#include "quavern/engine/playback/playback.h"
#include "quavern/ui/main_window.h"
#include "quavern/ui/wave_out_win32.h"

namespace quavern::ui {

// Sent to the main window once the device has been closed; no parameters.
inline constexpr UINT UM_PLAYBACK_ENDED = WM_USER + 0xFFE;

struct PlaybackWindow {
    explicit PlaybackWindow(MainWindow& owner)
        : main(owner), device(owner.window), state(device, owner.services) {}

    MainWindow& main;
    Win32WaveOut device;
    PlaybackState state;
    unsigned elapsedSeconds = 0;
};

// Attaches the playback object to the main window on the first call; later calls return it.
PlaybackWindow& AttachPlayback(MainWindow& main);
PlaybackWindow* PlaybackOf(HWND mainWindow);

// "%.2d:%.2d" of minutes and seconds; minutes go on past 99 with more digits.
std::string ElapsedText(unsigned seconds);

void PlayCommand(MainWindow& main);
void StopCommand(MainWindow& main);
void PlaybackTimerTick(MainWindow& main);
void PlaybackBufferDone(MainWindow& main, LPARAM header);
void PlaybackEnded(MainWindow& main);
// Stops a playback whose device is still open on any window of this thread.
void StopOpenPlaybacks();

}  // namespace quavern::ui
