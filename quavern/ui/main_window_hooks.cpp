// Places where playback, the options window and the command line join the main window. They do
// nothing until those are built; the window already routes its commands and messages here.

#include "quavern/ui/main_window.h"

namespace quavern::ui {

void OnPlay(MainWindow&) {}
void OnStop(MainWindow&) {}
void OnOptions(MainWindow&) {}
void OnPlaybackTimer(MainWindow&) {}
void OnWaveOutDone(MainWindow&, WPARAM, LPARAM) {}
void OnPlaybackEnded(MainWindow&) {}
bool ParseCommandLineHook(MainWindow&, const char*) { return true; }
void EndPlaybackAtExit() {}

}  // namespace quavern::ui
