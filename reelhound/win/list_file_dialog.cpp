/*
 * Shows the Windows open or save dialog for a list file and reports a chosen path, a cancel or a
 * failure. ShowListDialog blocks until the user closes the dialog, and the path is filled in only
 * for Chosen. The error code of a failure can be passed to ListDialogErrorText for wording.
 */
#include "reelhound/win/list_file_dialog.h"

#include <commdlg.h>
#include <cderr.h>

#include <algorithm>
#include <vector>

#include "reelhound/win/texts.h"

namespace rhwin {

ListDialogResult ShowListDialog(HWND owner, bool save) {
    std::string filter = text::kListFilter;
    // The dialog expects NUL-ended strings in pairs, with an extra NUL closing the list: "A|*.x"
    // becomes "A", NUL, "*.x", NUL, and c_str() supplies the last NUL.
    std::replace(filter.begin(), filter.end(), '|', '\0');
    filter.push_back('\0');
    char currentDirectory[MAX_PATH] = "";
    GetCurrentDirectoryA(MAX_PATH, currentDirectory);
    // The dialog reads this buffer as well as writing it, so it must start with a NUL. A path too
    // long for it fails with FNERR_BUFFERTOOSMALL.
    std::vector<char> file(MAX_PATH * 4, '\0');  // initial file name empty

    OPENFILENAMEA dialog {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.lpstrInitialDir = currentDirectory;
    dialog.lpstrTitle = text::kListDialogTitle;
    dialog.lpstrDefExt = text::kListDefaultExtension;
    // No prompt before replacing a file, no insisting that the typed file exists.
    dialog.Flags = OFN_EXPLORER;

    ListDialogResult result;
    const BOOL chosen = save ? GetSaveFileNameA(&dialog) : GetOpenFileNameA(&dialog);
    if (chosen) {
        result.outcome = ListDialogResult::Outcome::Chosen;
        result.path = file.data();
        return result;
    }
    // FALSE means either cancel or failure; only the extended error, 0 after a cancel, tells them
    // apart.
    result.error = CommDlgExtendedError();
    result.outcome = result.error == 0 ? ListDialogResult::Outcome::Cancelled : ListDialogResult::Outcome::Failed;
    return result;
}

std::string ListDialogErrorText(unsigned long error) {
    struct Known {
        unsigned long code;
        const char* description;
    };
    static const Known known[] = {
        {CDERR_DIALOGFAILURE, "The dialog box could not be created."},
        {CDERR_INITIALIZATION, "The dialog box could not be initialised (out of memory?)."},
        {CDERR_MEMALLOCFAILURE, "Memory could not be allocated."},
        {CDERR_STRUCTSIZE, "Wrong structure size."},
        {FNERR_BUFFERTOOSMALL, "The file name is too long."},
        {FNERR_INVALIDFILENAME, "The file name is not valid."},
        {FNERR_SUBCLASSFAILURE, "Not enough memory to subclass the list box."},
    };
    std::string description = "Unknown file dialog error.";
    for (const Known& k : known) {
        // A code without an entry keeps the general text, and its number is still shown.
        if (k.code == error) description = k.description;
    }
    return text::kDialogError + std::to_string(error) + ": " + description;
}

}  // namespace rhwin
