// The command-line programs write their texts (file names from the command line and the disc
// included) in the ANSI code page, as the system hands them their arguments: UTF-8 where Windows
// honours their manifest, the system's own code page on older versions. A console shows them as
// written while the program runs in it, and gets its own code page back at exit.

#include <windows.h>

#include <cstdlib>

namespace {

UINT savedOutputPage = 0;

void RestoreOutputPage() {
    if (savedOutputPage != 0) SetConsoleOutputCP(savedOutputPage);
}

struct ConsoleCodePage {
    ConsoleCodePage() {
        const UINT page = GetConsoleOutputCP();
        const UINT ansi = GetACP();
        if (page == 0 || page == ansi) return;  // no console, or nothing to change
        if (SetConsoleOutputCP(ansi)) {
            savedOutputPage = page;
            std::atexit(RestoreOutputPage);
        }
    }
} consoleCodePage;

}  // namespace
