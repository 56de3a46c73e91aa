/*
 * Polls a started program until it exits or the time runs out, answering and recording its dialogs
 * between polls, so a failed start or a timeout comes back with exited still false.
 */
#include "quavern/ui/test/quavern_run.h"

#include "tests/support/gui_driver.h"

namespace quavern::ui::test {

using namespace testsupport;

RunOutcome RunQuavern(const std::string& args, DWORD timeoutMs) {
    RunOutcome outcome;
    RunningProgram app;
    if (!app.Start(QuavernExe(), args)) return outcome;
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < timeoutMs) {
        if (app.WaitForExit(50, &outcome.exitCode)) {
            outcome.exited = true;
            break;
        }
        for (HWND w : TopWindows(app.processId(), "#32770")) {
            if (GetDlgItem(w, 0xFFFF) != nullptr) {
                outcome.boxes.push_back({WindowText(w), MessageBoxText(w)});
                AnswerDialog(w, IDOK);
            } else if (WindowText(w) == "Quavern Command Line Help") {
                outcome.helpShown = true;
                outcome.helpText = WindowText(GetDlgItem(w, 1004));
                PostClick(GetDlgItem(w, 1003));
            } else {
                continue;  // the progress window
            }
            // Waits until this box is gone before the windows are listed again; otherwise the next
            // turn could record and answer the same box twice.
            WaitUntil([&] { return !IsWindow(w) || !IsWindowVisible(w); }, 5000);
        }
    }
    return outcome;
}

}  // namespace quavern::ui::test
