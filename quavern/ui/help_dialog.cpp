#include "quavern/ui/help_dialog.h"

#include "quavern/ui/resource.h"
#include "quavern/ui/ui_strings.h"

namespace quavern::ui {

INT_PTR CALLBACK HelpDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG: {
            HWND text = GetDlgItem(dialog, IDC_HELP_TEXT);
            int tabStop = kHelpTabStop;
            SendMessageA(text, EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&tabStop));
            SendMessageA(text, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(ANSI_FIXED_FONT)), FALSE);
            SetWindowTextA(text, kCommandLineHelp);
            return TRUE;
        }
        case WM_COMMAND:
            if (LOWORD(wParam) == IDC_HELP_EXIT) {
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
