#include "quavern/ui/help_dialog.h"

#include <algorithm>

#include "quavern/ui/resource.h"
#include "quavern/ui/ui_strings.h"

namespace quavern::ui {

namespace {

// Grows the box by the height its lines need beyond the text field, so that all of them show
// without a scroll bar in whatever size the fixed-pitch font has; only a screen too low for
// that gets the scroll bar.
void FitHelpText(HWND dialog, HWND text) {
    TEXTMETRICA metrics {};
    HDC dc = GetDC(text);
    HGDIOBJ old = SelectObject(dc, GetStockObject(ANSI_FIXED_FONT));
    GetTextMetricsA(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(text, dc);
    const auto lines = static_cast<int>(SendMessageA(text, EM_GETLINECOUNT, 0, 0));
    RECT format {};
    SendMessageA(text, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    int missing = lines * metrics.tmHeight - (format.bottom - format.top);
    if (missing > 0) {
        RECT work {}, box {};
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
        GetWindowRect(dialog, &box);
        const int grow = std::min(missing, std::max(0, static_cast<int>((work.bottom - work.top) - (box.bottom - box.top))));
        HWND exit = GetDlgItem(dialog, IDC_HELP_EXIT);
        RECT field {}, button {};
        GetWindowRect(text, &field);
        GetWindowRect(exit, &button);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&field), 2);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&button), 2);
        SetWindowPos(text, nullptr, 0, 0, field.right - field.left, field.bottom - field.top + grow,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        SetWindowPos(exit, nullptr, button.left, button.top + grow, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        const int top = std::max(static_cast<int>(work.top), static_cast<int>(box.top) - grow / 2);  // still centred
        SetWindowPos(dialog, nullptr, box.left, top, box.right - box.left, box.bottom - box.top + grow,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        missing -= grow;
    }
    if (missing > 0) ShowScrollBar(text, SB_VERT, TRUE);
}

}  // namespace

INT_PTR CALLBACK HelpDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG: {
            HWND text = GetDlgItem(dialog, IDC_HELP_TEXT);
            int tabStop = kHelpTabStop;
            SendMessageA(text, EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&tabStop));
            SendMessageA(text, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(ANSI_FIXED_FONT)), FALSE);
            SetWindowTextA(text, kCommandLineHelp);
            FitHelpText(dialog, text);
            // The default focus would go to the text and select all of it; Exit takes it instead.
            SetFocus(GetDlgItem(dialog, IDC_HELP_EXIT));
            return FALSE;
        }
        case WM_COMMAND:
            // Esc and the close box (IDCANCEL) close the help as its button does.
            if (LOWORD(wParam) == IDC_HELP_EXIT || LOWORD(wParam) == IDCANCEL) {
                EndDialog(dialog, 1);
                return TRUE;
            }
            return FALSE;
        default:
            return FALSE;
    }
}

void ShowCommandLineHelp(HWND owner) {
    DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_HELP), owner, HelpDialogProc, 0);
}

}  // namespace quavern::ui
