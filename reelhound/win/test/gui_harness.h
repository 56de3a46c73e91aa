#pragma once
// Driving the real Reelhound.exe from outside for the GUI tests: a program folder, the settings
// in the registry, the main window's controls, its list view (read across processes) and the
// disc fixtures built before the Windows tests run.

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "reelhound/win/control_ids.h"
#include "reelhound/win/stream_list_view.h"
#include "reelhound/win/test/test_folder.h"
#include "tests/support/gui_driver.h"

namespace rhwin::test {

// bin\rhwin_fixture\ (see make_disc_fixture.sh).
std::string FixtureFolder();

struct FixtureStream {
    std::string name;
    int32_t sector = 0, offset = 0, length = 0;
};
// A list of the fixture (disc.txt): the streams xorriso placed, in disc order.
std::vector<FixtureStream> ReadManifest(const std::string& listName);

std::string ReadBytes(const std::string& path);
bool FileThere(const std::string& path);

// The per-user settings of the program.
void ClearSettings();
std::optional<std::string> StoredSetting(const std::string& name);
void StoreSetting(const std::string& name, const std::string& value);

// A program folder with Reelhound.exe and reader.dll, and the image plugin serving image (a path
// or empty for none).
void PrepareImageFolder(ProgramFolder& folder, const std::string& image);

// Keeps the window above other programs' windows, so pictures of the screen show it.
void BringToTop(HWND window);
// Pixels of the window's client area (as the screen shows it) that are not black.
int LitPixels(HWND window);

struct ListRow {
    std::string segment, offset, length;
    std::string size;  // the length in KBytes, MBytes, ...
    std::string name;  // the disc file the stream starts in
    bool checked = false;
};

class Reelhound {
public:
    explicit Reelhound(const ProgramFolder& folder) : folder_(folder) {}
    // Starts the program and waits for its main window.
    bool Start();
    // Starts the program expecting no main window; returns the first dialog it shows.
    HWND StartExpectingDialog();
    // After StartExpectingDialog: waits for the main window once the dialog is answered.
    bool WaitForMainWindow();

    HWND Window() const { return window_; }
    HWND Item(int id) const { return GetDlgItem(window_, id); }
    DWORD ProcessId() const { return program_.processId(); }
    testsupport::RunningProgram& Program() { return program_; }

    void Click(int id) { testsupport::PostClick(Item(id)); }
    void SetText(int id, const std::string& text) { testsupport::SetWindowTextTo(Item(id), text); }
    std::string Text(int id) const { return testsupport::WindowText(Item(id)); }
    bool Checked(int id) const { return SendMessageA(Item(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
    bool Enabled(int id) const { return IsWindowEnabled(Item(id)) != FALSE; }
    std::string Log() const { return Text(rhwin::txtLog); }

    // Waits until no job runs (Start enabled, Stop disabled).
    bool WaitIdle(DWORD timeoutMs = 60000);
    bool WaitForLog(const std::string& part, DWORD timeoutMs = 60000);
    // A message box of the program (other than except), or nullptr.
    HWND WaitForBox(DWORD timeoutMs = 10000) { return testsupport::WaitForDialog(ProcessId(), timeoutMs); }
    // Picks entry index of the plugin list as a user would.
    void PickPlugin(int index);

    std::vector<ListRow> Rows() const;
    void SelectRow(int index, bool selected);
    int RowCount() const;

    // Types path into the program's file dialog and confirms it.
    bool AnswerFileDialog(const std::string& path);
    // Asks the window to close and waits for the program to end.
    bool Close(DWORD timeoutMs = 20000);

private:
    const ProgramFolder& folder_;
    testsupport::RunningProgram program_;
    HWND window_ = nullptr;
};

}  // namespace rhwin::test
