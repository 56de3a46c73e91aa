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
// A conversion's box: the file's name for the second line, whether Cancel is offered and pressed.
std::string progressName;
bool cancellable = false;
bool cancelPressed = false;

// A box without Cancel ends below its bar: the second line and the button are left out.
void FitToBar(HWND dialog) {
    RECT bar;
    GetWindowRect(GetDlgItem(dialog, IDC_PROGRESS_BAR), &bar);
    RECT outer;
    GetWindowRect(dialog, &outer);
    RECT margin {0, 0, 0, 7};  // the template's margin in dialog units
    MapDialogRect(dialog, &margin);
    const int height = bar.bottom - outer.top + margin.bottom + GetSystemMetrics(SM_CYBORDER);
    SetWindowPos(dialog, nullptr, 0, 0, outer.right - outer.left, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Create(HWND owner, const std::string& message) {
    CloseProgressWindow();
    progressMessage = message;
    cancelPressed = false;
    progressWindow = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_PROGRESS), owner,
                                        ProgressDialogProc, 0);
    if (progressWindow == nullptr) {
        ShowErrorWithReason(kErrCreateProgress, GetLastError());
        return;
    }
    ShowWindow(progressWindow, SW_SHOW);
    UpdateWindow(progressWindow);
}

}  // namespace

std::string ProgressLine(const std::string& name, int percent, size_t maxName) {
    std::string shown = name;
    if (maxName >= 5 && shown.size() > maxName) {
        const size_t head = (maxName - 3) / 2, tail = maxName - 3 - head;
        shown = shown.substr(0, head) + "..." + shown.substr(shown.size() - tail);
    }
    return shown + " - " + std::to_string(percent) + "%";
}

INT_PTR CALLBACK ProgressDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_COMMAND) {
        if (LOWORD(wParam) != IDCANCEL || !cancellable) return FALSE;
        cancelPressed = true;
        EnableWindow(GetDlgItem(dialog, IDCANCEL), FALSE);  // pressed once; the conversion stops
        return TRUE;
    }
    if (message != WM_INITDIALOG) return FALSE;
    SetDlgItemTextA(dialog, IDC_PROGRESS_TEXT, progressMessage.c_str());
    SendDlgItemMessageA(dialog, IDC_PROGRESS_BAR, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
    SendDlgItemMessageA(dialog, IDC_PROGRESS_BAR, PBM_SETPOS, 0, 0);
    if (cancellable) {
        SetDlgItemTextA(dialog, IDC_PROGRESS_DETAIL, ProgressLine(progressName, 0).c_str());
        return TRUE;  // Cancel, the one tab stop, has the focus: Enter, Space and Esc press it
    }
    ShowWindow(GetDlgItem(dialog, IDC_PROGRESS_DETAIL), SW_HIDE);
    ShowWindow(GetDlgItem(dialog, IDCANCEL), SW_HIDE);
    FitToBar(dialog);
    return FALSE;
}

void ShowProgressWindow(HWND owner, const std::string& message) {
    cancellable = false;
    progressName.clear();
    Create(owner, message);
}

void ShowCancellableProgress(HWND owner, const std::string& message, const std::string& name) {
    CloseProgressWindow();
    cancellable = true;
    progressName = name;
    Create(owner, message);
}

void SetProgress(int percent) {
    if (progressWindow == nullptr) return;
    SendDlgItemMessageA(progressWindow, IDC_PROGRESS_BAR, PBM_SETPOS, static_cast<WPARAM>(percent), 0);
    if (cancellable) SetDlgItemTextA(progressWindow, IDC_PROGRESS_DETAIL, ProgressLine(progressName, percent).c_str());
    // The caller works without returning to the message loop; paint the bar now.
    UpdateWindow(GetDlgItem(progressWindow, IDC_PROGRESS_BAR));
    UpdateWindow(GetDlgItem(progressWindow, IDC_PROGRESS_DETAIL));
}

bool ProgressCancelled() {
    if (progressWindow == nullptr) return false;
    MSG message {};
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));  // kept for the loop that waits for it
            break;
        }
        if (progressWindow != nullptr && IsDialogMessageA(progressWindow, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return cancelPressed;
}

void CloseProgressWindow() {
    if (progressWindow == nullptr) return;
    DestroyWindow(progressWindow);
    progressWindow = nullptr;
    cancellable = false;
}

HWND ProgressWindow() { return progressWindow; }

}  // namespace quavern::ui
