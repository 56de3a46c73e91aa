#pragma once
// The caption-less box with one line of text and a progress bar shown while a file is converted
// or scanned. At most one exists at a time. A conversion's box also names the file with its
// percentage and has a Cancel button.

#include <windows.h>

#include <string>

namespace quavern::ui {

// Creates dialog 103 from the program's resources, owned by owner, and shows it at once.
// On failure the error is reported and the other calls do nothing.
void ShowProgressWindow(HWND owner, const std::string& message);
// The same box with a second line "NAME - 0%" that SetProgress keeps up to date, and a Cancel
// button (also Esc) that ProgressCancelled reports.
void ShowCancellableProgress(HWND owner, const std::string& message, const std::string& name);
void SetProgress(int percent);
void CloseProgressWindow();
// The window now shown, or nullptr.
HWND ProgressWindow();

// Lets the box handle what is waiting for it (the caller works without returning to the message
// loop) and tells whether Cancel has been pressed since the box was shown.
bool ProgressCancelled();

// The second line: the name and the percentage, "NAME - 37%". A name longer than maxName
// characters keeps its start and end around "...".
std::string ProgressLine(const std::string& name, int percent, size_t maxName = 48);

INT_PTR CALLBACK ProgressDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace quavern::ui
