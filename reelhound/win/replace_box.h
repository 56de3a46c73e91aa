#pragma once
// "Replace the existing file?" with Yes, No and Yes to all: a message box has no third answer of
// that kind, so the box is a small dialog built in memory. Esc and the close box answer No.

#include <windows.h>

#include <string>

namespace rhwin {

inline constexpr int kReplaceAllButton = 100;  // the id of "Yes to all"

// IDYES, IDNO or kReplaceAllButton.
int ShowReplaceBox(HWND owner, const std::string& path, const char* title);

}  // namespace rhwin
