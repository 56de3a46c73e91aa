// Where playback, the options window and the command line join the main window.

#include "quavern/ui/command_line.h"
#include "quavern/ui/main_window.h"
#include "quavern/ui/options_window.h"
#include "quavern/ui/playback_window.h"

namespace quavern::ui {

void OnPlay(MainWindow& state) { PlayCommand(state); }
void OnStop(MainWindow& state) { StopCommand(state); }

void OnOptions(MainWindow& state) {
    EnableWindow(state.window, FALSE);
    ShowOptionsWindow(state.window, state.player.settings);
    EnableWindow(state.window, TRUE);
    SetForegroundWindow(state.window);
    SetFocus(state.c.cmdOptions);
}

void OnPlaybackTimer(MainWindow& state) { PlaybackTimerTick(state); }
void OnWaveOutDone(MainWindow& state, WPARAM, LPARAM lParam) { PlaybackBufferDone(state, lParam); }
void OnPlaybackEnded(MainWindow& state) { PlaybackEnded(state); }

bool ParseCommandLineHook(MainWindow& state, const char* commandLine) {
    // Attached now so that the window hears the end of a playback the command line starts.
    AttachPlayback(state);
    return ParseCommandLine(state, commandLine);
}

void EndPlaybackAtExit() { StopOpenPlaybacks(); }

}  // namespace quavern::ui
