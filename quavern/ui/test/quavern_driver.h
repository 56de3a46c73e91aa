#pragma once
// Drives the real Quavern.exe from outside: its controls by name (found in creation order, as
// they carry no identifiers), the file dialogs, field commits and message boxes.

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/gui_driver.h"

namespace quavern::ui::test {

// The main window's controls in creation order.
extern const std::vector<std::string> kMainControlNames;

struct Box {
    std::string caption, text;
};

class QuavernProcess {
public:
    ~QuavernProcess();
    // Starts Quavern.exe from the test's bin folder and waits for its main window.
    bool Start(const std::string& args = "");
    HWND Main() const { return main_; }
    HWND operator[](const std::string& name) const;
    DWORD ProcessId() const { return app_.processId(); }
    testsupport::RunningProgram& App() { return app_; }

    HWND Focus() const;
    // Chooses a file in the Open or Save As dialog by typing its path and pressing the default button.
    bool OpenThroughDialog(const std::string& path);
    bool SaveThroughDialog(const std::string& path);
    // Opens the file through the Open dialog and waits until the input field shows its path.
    bool OpenInput(const std::string& path);
    // Clicks into field, replaces its text and presses Tab. Returns the box shown, if any
    // (answered), else an empty caption and text.
    Box CommitField(const std::string& field, const std::string& text);
    // A click as the mouse gives it: down and up on the control.
    void Click(const std::string& name);
    // The next message box of the program, answered with OK; nullopt-like empty box on timeout.
    bool NextBox(Box& box, DWORD timeoutMs = 10000);
    // Whether typing into the edit is discarded (the text is restored afterwards).
    bool EditIgnoresTyping(const std::string& name);
    // Opens list, picks index and lets the program see the choice; returns the selection afterwards.
    int ChooseInList(const std::string& name, int index);
    int Selection(const std::string& name) const;
    std::string SelectionText(const std::string& name) const;
    std::vector<std::string> ListTexts(const std::string& name) const;
    std::vector<LRESULT> ListData(const std::string& name) const;
    // The entry of the list whose item data is data (the entry count when none is).
    int ListIndexOf(const std::string& name, LRESULT data) const;
    std::string Text(const std::string& name) const { return testsupport::WindowText((*this)[name]); }
    bool Enabled(const std::string& name) const { return IsWindowEnabled((*this)[name]) != FALSE; }
    bool Exit(DWORD* exitCode);

private:
    bool ChooseInFileDialog(const std::string& title, const std::string& path);
    testsupport::RunningProgram app_;
    HWND main_ = nullptr;
    std::map<std::string, HWND> controls_;
};

std::string TestBinFolder();
std::string QuavernExe();

}  // namespace quavern::ui::test
