#pragma once
// The window class Quavern's own top-level windows share: its icon, the arrow cursor and the
// button-face background, with the given procedure.

#include <windows.h>

namespace quavern::ui {

// RegisterClassEx's result: false when the class could not be registered (GetLastError says why).
bool RegisterQuavernWindowClass(HINSTANCE instance, const char* className, WNDPROC procedure);

}  // namespace quavern::ui
