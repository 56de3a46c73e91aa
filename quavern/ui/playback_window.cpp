/*
 * Runs playback for the main window, keeping its state in a heap object that hangs from the window
 * as a property and is freed by a window subclass on WM_NCDESTROY. Play saves which controls were
 * enabled, disables them and starts the sound; Stop only asks an open playback to stop. The
 * controls come back when UM_PLAYBACK_ENDED reaches the subclass, which a failed start sends as
 * well.
 */
#include "quavern/ui/playback_window.h"

#include <commctrl.h>

#include <cstdio>

#include "quavern/ui/ui_strings.h"

namespace quavern::ui {

namespace {

constexpr const char* kPlaybackProperty = "Playback";
constexpr UINT_PTR kSubclassId = 0x51;
constexpr UINT_PTR kTimerId = 0;

LRESULT CALLBACK PlaybackSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                      DWORD_PTR data) {
    auto* playback = reinterpret_cast<PlaybackWindow*>(data);
    switch (message) {
        case UM_PLAYBACK_ENDED:
            PlaybackEnded(playback->main);
            return 0;
        case WM_NCDESTROY:
            // No notification can reach a destroyed window: close the device here.
            AbandonPlayback(playback->state);
            RemoveWindowSubclass(window, PlaybackSubclassProc, kSubclassId);
            // The property goes with the object, so PlaybackOf cannot return a freed pointer; the
            // message still travels on to the rest of the chain.
            RemovePropA(window, kPlaybackProperty);
            delete playback;
            break;
        default:
            break;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

BOOL CALLBACK StopIfOpen(HWND window, LPARAM) {
    if (PlaybackWindow* playback = PlaybackOf(window); playback && IsPlaybackOpen(playback->state)) {
        StopPlayback(playback->state);
    }
    return TRUE;
}

}  // namespace

PlaybackWindow& AttachPlayback(MainWindow& main) {
    // Repeated calls return the object already attached, so each window has one state and one
    // subclass.
    if (PlaybackWindow* existing = PlaybackOf(main.window)) return *existing;
    auto* playback = new PlaybackWindow(main);
    SetPropA(main.window, kPlaybackProperty, playback);
    SetWindowSubclass(main.window, PlaybackSubclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(playback));
    return *playback;
}

PlaybackWindow* PlaybackOf(HWND mainWindow) {
    if (mainWindow == nullptr) return nullptr;
    return static_cast<PlaybackWindow*>(GetPropA(mainWindow, kPlaybackProperty));
}

std::string ElapsedText(unsigned seconds) {
    char text[32];
    // 125 seconds gives 2 and 5; minutes do not roll over into hours, so 3725 gives 62 and 5.
    std::snprintf(text, sizeof text, kTimerFormat, static_cast<int>(seconds / 60), static_cast<int>(seconds % 60));
    return text;
}

void PlayCommand(MainWindow& main) {
    PlaybackWindow& playback = AttachPlayback(main);
    const MainControls& c = main.c;
    for (ManagedControl* record = main.controls.First; record != nullptr; record = record->Next) {
        // Saved before the control is disabled, for PlaybackEnded to restore. A second run before
        // then would save the disabled states over the real ones.
        record->SavedEnabled = IsWindowEnabled(record->Window) != FALSE;
        const bool keep = record->Window == c.frmInput || record->Window == c.cmdStop;
        EnableWindow(record->Window, keep ? TRUE : FALSE);
    }
    if (StartPlayback(playback.state, main.player.input)) {
        playback.elapsedSeconds = 0;
        EnableWindow(c.txtTimer, TRUE);
        SetTimer(main.window, kTimerId, 1000, nullptr);
    } else {
        // Sent, not posted, so PlaybackEnded has restored the controls when this returns.
        SendMessageA(main.window, UM_PLAYBACK_ENDED, 0, 0);
    }
}

void StopCommand(MainWindow& main) {
    PlaybackWindow* playback = PlaybackOf(main.window);
    if (playback != nullptr && IsPlaybackOpen(playback->state)) StopPlayback(playback->state);
}

void PlaybackTimerTick(MainWindow& main) {
    PlaybackWindow* playback = PlaybackOf(main.window);
    if (playback == nullptr) return;
    ++playback->elapsedSeconds;
    SetWindowTextA(main.c.txtTimer, ElapsedText(playback->elapsedSeconds).c_str());
}

void PlaybackBufferDone(MainWindow& main, LPARAM header) {
    PlaybackWindow* playback = PlaybackOf(main.window);
    if (playback == nullptr) return;
    OnBufferDone(playback->state, playback->device.IndexOfHeader(header));
}

void PlaybackEnded(MainWindow& main) {
    const MainControls& c = main.c;
    KillTimer(main.window, kTimerId);
    SetWindowTextA(c.txtTimer, kTimerZero);
    EnableWindow(c.txtTimer, FALSE);
    for (ManagedControl* record = main.controls.First; record != nullptr; record = record->Next) {
        EnableWindow(record->Window, record->SavedEnabled ? TRUE : FALSE);
    }
    // Comes after the loop, as a disabled window cannot take the focus.
    SetFocus(c.cmdPlay);
}

// Reaches only windows of the calling thread; ones without playback, or with none open, are passed
// over.
void StopOpenPlaybacks() { EnumThreadWindows(GetCurrentThreadId(), StopIfOpen, 0); }

}  // namespace quavern::ui
