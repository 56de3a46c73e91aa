#pragma once
// Drives a real Windows program from outside, as a user would: start it, find its windows and
// controls, click, type, read texts and answer message boxes, all through window messages.
// Clicks are posted, so a handler that opens a modal box does not block the test.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

class RunningProgram {
public:
    RunningProgram() = default;
    ~RunningProgram();  // ends the program if it is still running
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    // Starts exe with the command-line tail args in folder workDir (empty: the exe's folder).
    bool Start(const std::string& exe, const std::string& args = "", const std::string& workDir = "");
    DWORD processId() const { return info_.dwProcessId; }
    // Waits for the end; returns false on timeout. exitCode receives the program's exit code.
    bool WaitForExit(DWORD timeoutMs, DWORD* exitCode = nullptr);
    void Kill();

private:
    PROCESS_INFORMATION info_ {};
};

// Top-level visible windows of the process; className or title may be empty (any).
std::vector<HWND> TopWindows(DWORD processId, const std::string& className = "",
                             const std::string& title = "");
// Polls until such a window shows up; nullptr on timeout.
HWND WaitForWindow(DWORD processId, const std::string& className, const std::string& title,
                   DWORD timeoutMs = 10000);
// A message box or other dialog (class #32770) of the process; nullptr on timeout.
HWND WaitForDialog(DWORD processId, DWORD timeoutMs = 10000, HWND except = nullptr);

HWND Control(HWND parent, int id);
// First descendant of the given class (empty: any) whose text equals text.
HWND FindControlByText(HWND parent, const std::string& className, const std::string& text);

std::string WindowText(HWND window);
void SetWindowTextTo(HWND window, const std::string& text);
std::string ClassOf(HWND window);
// Posts a click to a button (BM_CLICK) and lets the program handle it.
void PostClick(HWND button);
// Sends WM_COMMAND with the control's id and BN_CLICKED to its parent, posted.
void PostCommand(HWND parent, int id);
// The text of a message box (its static control with id 0xFFFF).
std::string MessageBoxText(HWND box);
// Presses one of a message box's buttons (IDOK, IDYES, ...) and waits until the box is gone.
void AnswerDialog(HWND box, int buttonId);

// The control that has the keyboard focus in window's thread (nullptr: none).
HWND FocusOf(HWND window);
// A key as the keyboard gives it (SendInput), to window brought to the front first; with shift
// (or alt) that key is held down around it. Returns once the program has handled its input.
void PressKey(HWND window, WORD key, WORD modifier = 0);

// Drops a file onto window as the shell does (WM_DROPFILES); the drop's block is written into the
// program's memory, where the program's DragQueryFile reads it.
bool DropFile(HWND window, const std::string& path);

// Runs until predicate holds or timeout; returns the predicate's last value.
template <typename Pred>
bool WaitUntil(Pred predicate, DWORD timeoutMs = 10000) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (predicate()) return true;
        if (GetTickCount() - start > timeoutMs) return false;
        Sleep(20);
    }
}

// What the screen shows in a rectangle: rows top to bottom, pixels as 0x00RRGGBB.
struct ScreenPicture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
};
ScreenPicture CaptureScreen(const RECT& area);

// Saves what the screen shows of the window as a 24-bit BMP file.
bool SaveWindowPicture(HWND window, const std::string& bmpPath);

// A program's window font made again in this process (font handles do not cross processes): the
// stock object itself at 96 DPI, else its face at 8 points for dpi, as the programs scale it.
HFONT StockFontAt(int stockObject, int dpi);

}  // namespace testsupport
