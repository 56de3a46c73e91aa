/*
 * Appends each log line to an edit box, then writes it to the log file. Without scrolling, the
 * box's selection and view are saved before the append and restored after it. A failed file write
 * is kept for TakeWriteFailure to report.
 */
#include "reelhound/win/log_console.h"

namespace rhwin {

void LogConsole::AppendToBox(const std::string& line) {
    DWORD selStart = 0, selEnd = 0;
    SendMessageA(box_, EM_GETSEL, reinterpret_cast<WPARAM>(&selStart), reinterpret_cast<LPARAM>(&selEnd));
    const LRESULT firstVisible = SendMessageA(box_, EM_GETFIRSTVISIBLELINE, 0, 0);
    const bool scroll = scrollOn_();
    if (!scroll) SendMessageA(box_, WM_SETREDRAW, FALSE, 0);

    const LRESULT end = GetWindowTextLengthA(box_);
    SendMessageA(box_, EM_SETSEL, end, end);
    const std::string text = line + "\r\n";
    // Replacing the empty selection at the end inserts the text there; FALSE keeps it out of the
    // undo buffer.
    SendMessageA(box_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));

    if (scroll) {
        const LRESULT newEnd = GetWindowTextLengthA(box_);
        SendMessageA(box_, EM_SETSEL, newEnd, newEnd);
        SendMessageA(box_, EM_SCROLLCARET, 0, 0);
    } else {
        // Put back the user's selection and the lines they were looking at.
        SendMessageA(box_, EM_SETSEL, selStart, selEnd);
        const LRESULT nowVisible = SendMessageA(box_, EM_GETFIRSTVISIBLELINE, 0, 0);
        SendMessageA(box_, EM_LINESCROLL, 0, firstVisible - nowVisible);
        SendMessageA(box_, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(box_, nullptr, TRUE);
    }
}

void LogConsole::WriteLine(const std::string& stampedLine) {
    AppendToBox(stampedLine);
    file_.WriteLine(stampedLine);
}

bool LogConsole::TakeWriteFailure() {
    // The flag is never reset here, so later failures return false.
    if (!file_.Failed() || failureReported_) return false;
    failureReported_ = true;
    return true;
}

}  // namespace rhwin
