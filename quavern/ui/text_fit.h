#pragma once
// Makes every text of a window's controls fit its control in the font the window really got: the
// tables give positions for one font, and another font (another system, Wine) draws wider. Run
// once after the controls exist and before the window is shown.

#include <windows.h>

#include <vector>

#include "quavern/ui/managed_control.h"

namespace quavern::ui {

// A text a control shows later while the program runs (a channel label's "(Stereo)").
struct LaterText {
    HWND control;
    const char* text;
};

// The widest text a control must show whole: its own text, its later texts, and for a number
// field the widest value it accepts.
std::string WidestNumberText(const ManagedControl& record);

// Widens labels, fields, buttons and check boxes that are too narrow for their texts in font.
// Every control keeps its table position unless a widened neighbour on its left needs the room:
// then it moves right just enough to keep kFitGap pixels from it (or the table's gap, when that is
// smaller but not zero); where the table let two controls touch or overlap, the right one moves
// clear. A right-aligned label keeps its right edge, next to its field, and gives up room on its
// left (down to its text's width) before anything moves.
void FitControlsToText(const ControlList& list, HFONT font, const std::vector<LaterText>& later = {});

inline constexpr int kFitGap = 4;

}  // namespace quavern::ui
