#pragma once
// cdlList: the common file dialog as both list-file buttons set it up.

#include <windows.h>

#include <string>

namespace rhwin {

struct ListDialogResult {
    enum class Outcome { Chosen, Cancelled, Failed } outcome = Outcome::Cancelled;
    std::string path;
    unsigned long error = 0;  // CommDlgExtendedError() when Failed
};

ListDialogResult ShowListDialog(HWND owner, bool save);

// "Error <number>: <description>" for a failed dialog.
std::string ListDialogErrorText(unsigned long error);

}  // namespace rhwin
