#pragma once
// Quavern's main window: the input group, the output group and the bottom row of commands over
// the player state.

#include <windows.h>

#include <string>

#include "quavern/engine/player_state.h"
#include "quavern/ui/managed_control.h"
#include "quavern/ui/win32_user_services.h"

namespace quavern::ui {

// The window handle of every named control, filled from the control table at creation.
struct MainControls {
    HWND frmInput, txtInputFile, cmdInputFile, cmdPlay, cmdStop, txtTimer, lblInputInfo;
    HWND frmInputFormat, cboInputFormat;
    HWND frmInputParam, lblInputFreq, txtInputFreq, lblInputFreqHz, lblInputSamples, txtInputSamples,
        lblInputSamplesBits, lblInputChannels, txtInputChannels, lblInputChannelsInfo, lblInputInterleave,
        txtInputInterleave, lblInputInterleaveBytes, lblInputHSkip, txtInputHSkip, lblInputHSkipBytes,
        lblInputStream, cboInputStream;
    HWND frmOutput, txtOutputFile, cmdOutputFile, frmOutputFormat, cboOutputFormat;
    HWND frmOutputParam, lblOutputFreq, txtOutputFreq, lblOutputFreqHz, lblOutputSamples, txtOutputSamples,
        lblOutputSamplesBits, lblOutputChannels, txtOutputChannels, lblOutputChannelsInfo, lblOutputInterleave,
        txtOutputInterleave, lblOutputInterleaveBytes;
    HWND cmdOptions, cmdProcess, cmdExit;
};

// Everything the main window works on; one per program run, owned by WinMain.
struct MainWindow {
    PlayerState& player;
    Win32UserServices& services;
    HWND window = nullptr;
    HFONT font = nullptr;
    ControlList controls = {};
    MainControls c = {};
    // Set by the command line when it was given an output file: Process! then ends the program.
    bool ExitAfterConversion = false;
    // A batch conversion that failed ends the program with -1, so a script can tell.
    bool conversionFailed = false;
    // In the window the output name takes the extension of a newly chosen format; a name given on
    // the command line is used as written.
    bool outputNameFollowsFormat = true;
    // The existing output file the user agreed to replace in Save As (asked again once written).
    std::string replaceConfirmed = {};
    // Set while Process! converts: its progress box lets messages through, and none may start another.
    bool converting = false;
};

bool RegisterMainWindowClass(HINSTANCE instance);
// Creates the (hidden) main window; it centres itself and creates its controls.
HWND CreateMainWindow(HINSTANCE instance, MainWindow& state);
LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Creates the controls of the three tables; false when one could not be created.
bool CreateMainControls(MainWindow& state);

// Sets the window up for the input descriptor's content; streamSwitch is true when another
// stream of the same file was chosen, false after a new file.
void ApplyInputState(MainWindow& state, bool streamSwitch);
void SetChannelsLabel(HWND label, uint32_t channels);

// Loads a file as Open does after its dialog; false (and nothing changed) when detection fails.
bool LoadInputFile(MainWindow& state, const std::string& path, const std::string& title);
// Takes an output file as Save As does after its dialog.
void SetOutputFile(MainWindow& state, const std::string& path, const std::string& title);

// Keys the window takes before its controls do: Enter in the output path box runs Process!, and
// Alt with a button's underlined letter presses it (through IsDialogMessage). True when message
// has been handled and must not be dispatched.
bool HandleMainWindowKey(MainWindow& state, MSG& message);

// Commands.
void OnOpen(MainWindow& state);
void OnSaveAs(MainWindow& state);
void OnProcess(MainWindow& state);
void OnInputFormat(MainWindow& state);
void OnInputStream(MainWindow& state);
void OnOutputFormat(MainWindow& state);
void OnFieldCommitted(MainWindow& state, HWND field);
// Takes the path typed into the output box as Save As takes a chosen one (an empty box: none).
void TakeTypedOutputPath(MainWindow& state);

// Hooks for playback and the options window; they do nothing until those are built.
void OnPlay(MainWindow& state);
void OnStop(MainWindow& state);
void OnOptions(MainWindow& state);
void OnPlaybackTimer(MainWindow& state);
void OnWaveOutDone(MainWindow& state, WPARAM wParam, LPARAM lParam);
void OnPlaybackEnded(MainWindow& state);
// The command-line step of start-up: false ends the program with exit code -1.
bool ParseCommandLineHook(MainWindow& state, const char* commandLine);
// The last step of every run: stops a playback whose device is still open.
void EndPlaybackAtExit();

}  // namespace quavern::ui
