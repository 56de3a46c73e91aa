#pragma once
// The command-line help: dialog 105 with the option list in a read-only edit.

#include <windows.h>

namespace quavern::ui {

// The tab stop of the help text, in dialog units.
inline constexpr int kHelpTabStop = 65;

INT_PTR CALLBACK HelpDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Shows the help modally, owned by owner, and returns when it is closed.
void ShowCommandLineHelp(HWND owner);

}  // namespace quavern::ui
