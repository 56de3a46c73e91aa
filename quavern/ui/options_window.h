#pragma once
// The options window: edits a copy of the player settings and the four file associations;
// OK and Apply make them live, Cancel discards everything since the last Apply.

#include <windows.h>

#include "quavern/formats/player_settings.h"
#include "quavern/ui/file_associations.h"
#include "quavern/ui/managed_control.h"

namespace quavern::ui {

struct OptionsWindow {
    PlayerSettings& live;
    PlayerSettings edit {};
    uint32_t scanLimitMiB = 0;
    uint32_t highQuality = 0;  // bound to its check box; edit.Quality on OK and Apply
    bool registered[kAssociationCount] = {};
    uint32_t ticked[kAssociationCount] = {};  // bound to the check boxes
    HWND window = nullptr;
    HFONT font = nullptr;
    HBITMAP logo = nullptr;
    ControlList controls {};
    HWND chkPSSScanFull = nullptr, txtScanAmt = nullptr, picLogo = nullptr;
    HWND cmdOK = nullptr, cmdApply = nullptr, cmdCancel = nullptr;
    HWND chkDef[kAssociationCount] = {};  // in association order
};

// Creates the options window owned by owner and returns when it has been closed.
void ShowOptionsWindow(HWND owner, PlayerSettings& settings);
LRESULT CALLBACK OptionsWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Run by OK and Apply: the scan limit back to bytes, the encoder box to its quality, the settings made live, the associations
// written where a box differs from what is registered.
void ApplyOptions(OptionsWindow& options);

}  // namespace quavern::ui
