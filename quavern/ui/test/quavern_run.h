#pragma once
// Runs Quavern.exe with a command line as a script would and answers whatever boxes it shows on
// the way: message boxes with OK, the help dialog with Exit.

#include <windows.h>

#include <string>
#include <vector>

#include "quavern/ui/test/quavern_driver.h"

namespace quavern::ui::test {

struct RunOutcome {
    bool exited = false;
    DWORD exitCode = 0;
    std::vector<Box> boxes;
    bool helpShown = false;
    std::string helpText;
};

RunOutcome RunQuavern(const std::string& args, DWORD timeoutMs = 60000);

inline constexpr DWORD kExitFailed = static_cast<DWORD>(-1);

}  // namespace quavern::ui::test
