#pragma once
// The windows' tables give positions and sizes for 96 DPI; the program is DPI-aware and scales
// them, and its font, to the screen's DPI, so that its text is neither cut nor tiny.

#include <windows.h>

namespace quavern::ui {

// The screen's DPI (read once).
int ScreenDpi();
// A length of the 96-DPI tables at the screen's DPI.
int ScaleToScreen(int length);
// The windows' font: the stock variable-pitch font at 96 DPI; at other DPIs the same face at
// 8 points for the DPI (made once, kept for the run).
HFONT WindowFont();

}  // namespace quavern::ui
