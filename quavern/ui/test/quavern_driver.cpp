/*
 * Drives a running Quavern.exe from the test process with window messages and reads its controls
 * back. Start launches the program and fills the map from control names to window handles; the
 * other methods look their controls up there, so it must have succeeded first. Clicks and keys are
 * posted rather than sent, so a modal dialog they open does not block the test. Since a posted
 * message returns before it is handled, the methods then poll for a visible effect, such as a
 * dialog appearing or the focus moving.
 */
#include "quavern/ui/test/quavern_driver.h"

#include <algorithm>

namespace quavern::ui::test {

using namespace testsupport;

// The order is that in which EnumChildWindows lists the window's children, since Start pairs names
// and handles by position alone. Start also takes the length as the sign that the window is
// complete: a control added to the window without its name here makes Start time out, and a name
// in the wrong place shifts handles to the wrong names.
const std::vector<std::string> kMainControlNames = {
    "frmInput", "txtInputFile", "cmdInputFile", "cmdPlay", "cmdStop", "txtTimer", "lblInputInfo", "frmInputFormat",
    "cboInputFormat", "frmInputParam", "lblInputFreq", "txtInputFreq", "lblInputFreqHz", "lblInputSamples",
    "txtInputSamples", "lblInputSamplesBits", "lblInputChannels", "txtInputChannels", "lblInputChannelsInfo",
    "lblInputInterleave", "txtInputInterleave", "lblInputInterleaveBytes", "lblInputHSkip", "txtInputHSkip",
    "lblInputHSkipBytes", "lblInputStream", "cboInputStream", "frmOutput", "txtOutputFile", "cmdOutputFile",
    "frmOutputFormat", "cboOutputFormat", "frmOutputParam", "lblOutputFreq", "txtOutputFreq", "lblOutputFreqHz",
    "lblOutputSamples", "txtOutputSamples", "lblOutputSamplesBits", "lblOutputChannels", "txtOutputChannels",
    "lblOutputChannelsInfo", "lblOutputInterleave", "txtOutputInterleave", "lblOutputInterleaveBytes",
    "cmdOptions", "cmdProcess", "cmdExit",
};

namespace {

BOOL CALLBACK Collect(HWND window, LPARAM param) {
    reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
    return TRUE;
}

// Searches children at every depth and skips hidden ones. It gives null while no match exists yet,
// so a caller can poll it as a dialog builds itself.
HWND FirstOfClass(HWND parent, const std::string& className) {
    std::vector<HWND> all;
    EnumChildWindows(parent, Collect, reinterpret_cast<LPARAM>(&all));
    for (HWND w : all) {
        if (ClassOf(w) == className && IsWindowVisible(w)) return w;
    }
    return nullptr;
}

}  // namespace

// Keeps the trailing separator, so that a file name can be appended directly.
std::string TestBinFolder() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string self = path;
    return self.substr(0, self.find_last_of("\\/") + 1);
}

std::string QuavernExe() { return TestBinFolder() + "Quavern.exe"; }

QuavernProcess::~QuavernProcess() = default;

bool QuavernProcess::Start(const std::string& args) {
    if (!app_.Start(QuavernExe(), args)) return false;
    // Wait for a main window with all its controls: right after a killed run, Wine can briefly
    // list a window of the old process under a reused process id.
    std::vector<HWND> all;
    const bool ready = WaitUntil([&] {
        for (HWND w : TopWindows(app_.processId(), "QUAVERN", "Quavern")) {
            // Emptied for each candidate, so that on success it holds the children of the accepted
            // window only.
            all.clear();
            EnumChildWindows(w, Collect, reinterpret_cast<LPARAM>(&all));
            if (all.size() == kMainControlNames.size()) {
                main_ = w;
                return true;
            }
        }
        return false;
    }, 20000);
    if (!ready) return false;
    for (size_t i = 0; i < all.size(); ++i) controls_[kMainControlNames[i]] = all[i];
    return true;
}

// An unknown name gives null and, unlike the map's own operator[], adds no entry.
HWND QuavernProcess::operator[](const std::string& name) const {
    auto found = controls_.find(name);
    return found == controls_.end() ? nullptr : found->second;
}

// GetFocus sees only the calling thread's windows, so the focus is asked of the thread that owns
// the main window. If the call fails, the zeroed structure makes the result null.
HWND QuavernProcess::Focus() const {
    GUITHREADINFO info {};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(main_, nullptr), &info);
    return info.hwndFocus;
}

// True means that the dialog has closed or hidden, not that the program accepted the file: a box
// refusing it may still follow.
bool QuavernProcess::ChooseInFileDialog(const std::string& title, const std::string& path) {
    HWND dialog = WaitForWindow(app_.processId(), "#32770", title, 15000);
    if (dialog == nullptr) return false;
    HWND name = nullptr;
    WaitUntil([&] { return (name = FirstOfClass(dialog, "Edit")) != nullptr; }, 5000);
    if (name == nullptr) return false;
    SetWindowTextTo(name, path);
    PostClick(GetDlgItem(dialog, IDOK));
    return WaitUntil([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }, 15000);
}

bool QuavernProcess::OpenThroughDialog(const std::string& path) {
    PostClick((*this)["cmdInputFile"]);
    return ChooseInFileDialog("Open input audio file", path);
}

// Also waits until the window shows the path, so a refused file gives false, as does one whose
// path is displayed differently.
bool QuavernProcess::OpenInput(const std::string& path) {
    return OpenThroughDialog(path) && testsupport::WaitUntil([&] { return Text("txtInputFile") == path; });
}

bool QuavernProcess::SaveThroughDialog(const std::string& path) {
    PostClick((*this)["cmdOutputFile"]);
    return ChooseInFileDialog("Save As output audio file", path);
}

void QuavernProcess::Click(const std::string& name) {
    HWND control = (*this)[name];
    PostMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    PostMessageA(control, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
}

bool QuavernProcess::NextBox(Box& box, DWORD timeoutMs) {
    HWND found = nullptr;
    WaitUntil([&] {
        for (HWND w : TopWindows(app_.processId(), "#32770")) {
            // A message box keeps its text in a control with id 0xFFFF, which tells it from other
            // dialogs of the same class.
            if (GetDlgItem(w, 0xFFFF) != nullptr) {
                found = w;
                return true;
            }
        }
        return false;
    }, timeoutMs);
    if (found == nullptr) return false;
    box = {WindowText(found), MessageBoxText(found)};
    AnswerDialog(found, IDOK);
    // Waiting for the box to go keeps the next call from finding the same one again.
    WaitUntil([&] { return !IsWindow(found); }, 5000);
    return true;
}

// Returns the box that rejected the value, already closed, or an empty Box if none came. An empty
// Box also results when neither a box nor a focus change is seen in time.
Box QuavernProcess::CommitField(const std::string& field, const std::string& text) {
    HWND control = (*this)[field];
    Click(field);
    WaitUntil([&] { return Focus() == control; }, 3000);
    SetWindowTextTo(control, text);
    PostMessageA(control, WM_KEYDOWN, VK_TAB, 0x000F0001);
    Box box;
    // Either a box comes (rejected, or refused by the window's reaction) or the focus moves on to
    // another control of the window (accepted). A box takes the focus before it shows.
    bool boxShown = false;
    WaitUntil([&] {
        for (HWND w : TopWindows(app_.processId(), "#32770")) {
            if (GetDlgItem(w, 0xFFFF) != nullptr) return boxShown = true;
        }
        const HWND focus = Focus();
        // A null focus, as can occur while it moves, is not a child of the main window and so does
        // not count as accepted.
        return focus != control && IsChild(main_, focus);
    }, 8000);
    if (boxShown) NextBox(box, 2000);
    return box;
}

bool QuavernProcess::EditIgnoresTyping(const std::string& name) {
    HWND edit = (*this)[name];
    const std::string before = WindowText(edit);
    // With everything selected, an accepted character would replace the whole text: "22050" would
    // become "7".
    SendMessageA(edit, EM_SETSEL, 0, -1);
    PostMessageA(edit, WM_CHAR, '7', 1);
    // Posted messages run in order: once this selection shows, the character has been handled.
    PostMessageA(edit, EM_SETSEL, 0, 0);
    WaitUntil([&] {
        // Both start at 1 so that only a real answer of 0 and 0 ends the wait.
        DWORD from = 1, to = 1;
        SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
        return from == 0 && to == 0;
    }, 3000);
    const bool ignored = WindowText(edit) == before;
    SetWindowTextTo(edit, before);
    return ignored;
}

// CB_SETCURSEL does not notify the parent, so the notification is posted by hand. The returned
// selection is read after a pause and can differ from index if the window reacted by changing it.
int QuavernProcess::ChooseInList(const std::string& name, int index) {
    HWND list = (*this)[name];
    SendMessageA(list, CB_SHOWDROPDOWN, TRUE, 0);
    SendMessageA(list, CB_SHOWDROPDOWN, FALSE, 0);
    SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    // What the list tells its parent after a choice; the group box relays it.
    PostMessageA(GetParent(list), WM_COMMAND, MAKEWPARAM(0, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    PostMessageA(GetParent(list), WM_NULL, 0, 0);
    Sleep(300);
    return Selection(name);
}

// Gives -1 (CB_ERR) when nothing is selected, which SelectionText turns into an empty string.
int QuavernProcess::Selection(const std::string& name) const {
    return static_cast<int>(SendMessageA((*this)[name], CB_GETCURSEL, 0, 0));
}

std::string QuavernProcess::SelectionText(const std::string& name) const {
    const int index = Selection(name);
    if (index < 0) return {};
    return ListTexts(name)[static_cast<size_t>(index)];
}

std::vector<std::string> QuavernProcess::ListTexts(const std::string& name) const {
    std::vector<std::string> texts;
    const LRESULT count = SendMessageA((*this)[name], CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        // The wide form is carried whole between processes; the list holds plain ASCII.
        wchar_t text[512] = {};
        SendMessageW((*this)[name], CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        std::string narrow;
        for (const wchar_t* c = text; *c; ++c) narrow += static_cast<char>(*c);
        texts.push_back(narrow);
    }
    return texts;
}

std::vector<LRESULT> QuavernProcess::ListData(const std::string& name) const {
    std::vector<LRESULT> data;
    const LRESULT count = SendMessageA((*this)[name], CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) data.push_back(SendMessageA((*this)[name], CB_GETITEMDATA, i, 0));
    return data;
}

// Data that is not in the list gives the number of entries, not -1: in a list of 5 the result is
// 5, one past the last index.
int QuavernProcess::ListIndexOf(const std::string& name, LRESULT data) const {
    const std::vector<LRESULT> entries = ListData(name);
    return static_cast<int>(std::find(entries.begin(), entries.end(), data) - entries.begin());
}

// Ends the program through its own Exit button; false means it was still running after 15 seconds.
bool QuavernProcess::Exit(DWORD* exitCode) {
    PostClick((*this)["cmdExit"]);
    return app_.WaitForExit(15000, exitCode);
}

}  // namespace quavern::ui::test
