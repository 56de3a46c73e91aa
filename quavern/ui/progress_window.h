#pragma once
// The caption-less box with one line of text and a progress bar shown while a file is converted
// or scanned. At most one exists at a time.

#include <windows.h>

#include <string>

namespace quavern::ui {

// Creates dialog 103 from the program's resources, owned by owner, and shows it at once.
// On failure the error is reported and the other calls do nothing.
void ShowProgressWindow(HWND owner, const std::string& message);
void SetProgress(int percent);
void CloseProgressWindow();
// The window now shown, or nullptr.
HWND ProgressWindow();

INT_PTR CALLBACK ProgressDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace quavern::ui
