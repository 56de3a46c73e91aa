#include "quavern/ui/progress_window.h"

#include <commctrl.h>

#include "quavern/ui/error_box.h"
#include "quavern/ui/resource.h"
#include "quavern/ui/ui_strings.h"

namespace quavern::ui {

namespace {

// The program's one progress window and the text it shows when it is created.
HWND progressWindow = nullptr;
std::string progressMessage;

}  // namespace

INT_PTR CALLBACK ProgressDialogProc(HWND dialog, UINT message, WPARAM, LPARAM) {
    if (message != WM_INITDIALOG) return FALSE;
    SetDlgItemTextA(dialog, IDC_PROGRESS_TEXT, progressMessage.c_str());
    SendDlgItemMessageA(dialog, IDC_PROGRESS_BAR, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
    SendDlgItemMessageA(dialog, IDC_PROGRESS_BAR, PBM_SETPOS, 0, 0);
    return TRUE;
}

void ShowProgressWindow(HWND owner, const std::string& message) {
    CloseProgressWindow();
    progressMessage = message;
    progressWindow = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_PROGRESS), owner,
                                        ProgressDialogProc, 0);
    if (progressWindow == nullptr) {
        ShowErrorWithReason(kErrCreateProgress, GetLastError());
        return;
    }
    ShowWindow(progressWindow, SW_SHOW);
    UpdateWindow(progressWindow);
}

void SetProgress(int percent) {
    if (progressWindow == nullptr) return;
    SendDlgItemMessageA(progressWindow, IDC_PROGRESS_BAR, PBM_SETPOS, static_cast<WPARAM>(percent), 0);
    // The caller works without returning to the message loop; paint the bar now.
    UpdateWindow(GetDlgItem(progressWindow, IDC_PROGRESS_BAR));
}

void CloseProgressWindow() {
    if (progressWindow == nullptr) return;
    DestroyWindow(progressWindow);
    progressWindow = nullptr;
}

HWND ProgressWindow() { return progressWindow; }

}  // namespace quavern::ui
