/*
 * Drives a running Reelhound.exe from the test's process through window messages and reads back
 * what its controls show. Starting the program comes first: it stores the main window's handle,
 * through which the control helpers find their controls. Tests then act by messages and learn the
 * outcome by polling with a time limit, since the program works on in its own process. List view
 * rows and selections need more, as their messages carry pointers: the structures are placed in
 * memory allocated inside the program and copied across. The rest prepares what the program finds
 * at its start, such as files and registry settings.
 */
#include "reelhound/win/test/gui_harness.h"

#include <commctrl.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "reelhound/win/frmMain.h"
#include "reelhound/win/settings_store.h"

namespace rhwin::test {

using namespace testsupport;

std::string FixtureFolder() { return BinFolder() + "rhwin_fixture\\"; }

// Fields are split at white space, so a name cannot contain a blank. Reading ends at the first
// incomplete or malformed record, and a list that cannot be opened gives an empty vector.
std::vector<FixtureStream> ReadManifest(const std::string& listName) {
    std::vector<FixtureStream> streams;
    std::ifstream in(FixtureFolder() + listName);
    FixtureStream s;
    while (in >> s.name >> s.sector >> s.offset >> s.length) streams.push_back(s);
    return streams;
}

// A file that cannot be opened gives an empty string, just as an empty file does; FileThere tells
// the two apart.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// True for folders as well as files.
bool FileThere(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The result is dropped because a key that does not exist is as good as one just deleted.
void ClearSettings() { RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Quillmoor.Reelhound"); }

std::optional<std::string> StoredSetting(const std::string& name) { return SettingsStore().Read(name); }

void StoreSetting(const std::string& name, const std::string& value) { SettingsStore().Write(name, value); }

void BringToTop(HWND window) {
    // Other programs' windows (tests run side by side) must not cover what is read off the screen.
    SetWindowPos(GetAncestor(window, GA_ROOT), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Painting happens in the window's own process; the pause after it gives the screen time to
    // show the result before it is read.
    UpdateWindow(window);
    Sleep(100);
}

// Returns -1 when the window has no readable client area, which keeps that case apart from 0, a
// wholly black one.
int LitPixels(HWND window) {
    RECT client;
    if (!GetClientRect(window, &client)) return -1;
    BringToTop(window);
    // The rectangle is passed as its two corner points, turned from client into screen
    // coordinates.
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
    int lit = 0;
    // The top byte is masked off, so 0xFF000000 still counts as black.
    for (uint32_t pixel : CaptureScreen(client).pixels) lit += (pixel & 0xFFFFFF) != 0;
    return lit;
}

void PrepareImageFolder(ProgramFolder& folder, const std::string& image) {
    folder.AddProgram();
    folder.Add("ReelhoundImage.dll");
    if (!image.empty()) {
        // The full path matters: Windows looks for a bare ini name in its own folder.
        WritePrivateProfileStringA("Image", "File", image.c_str(), folder.File("ReelhoundImage.ini").c_str());
    }
}

bool Reelhound::Start() {
    if (!program_.Start(folder_.File("Reelhound.exe"))) return false;
    window_ = WaitForWindow(ProcessId(), kMainWindowClass, "", 20000);
    return window_ != nullptr;
}

// window_ stays null here, so Item and the helpers built on it work only after WaitForMainWindow.
HWND Reelhound::StartExpectingDialog() {
    if (!program_.Start(folder_.File("Reelhound.exe"))) return nullptr;
    return WaitForDialog(ProcessId(), 20000);
}

bool Reelhound::WaitForMainWindow() {
    window_ = WaitForWindow(ProcessId(), kMainWindowClass, "", 20000);
    return window_ != nullptr;
}

// Idle is also the state before a job begins. Wait for a sign of the job first, such as a log
// line, or this may return before a click has been handled.
bool Reelhound::WaitIdle(DWORD timeoutMs) {
    return WaitUntil([&] { return Enabled(cmdStart) && !Enabled(cmdStop); }, timeoutMs);
}

// Searches the whole log box, so a line left by an earlier job matches too.
bool Reelhound::WaitForLog(const std::string& part, DWORD timeoutMs) {
    return WaitUntil([&] { return Log().find(part) != std::string::npos; }, timeoutMs);
}

void Reelhound::PickPlugin(int index) {
    HWND list = Item(cboPlugins);
    // CB_SETCURSEL sends no notification, so CBN_SELCHANGE follows by hand. It is posted, not
    // sent, so a message box opened by the handler cannot block the test.
    SendMessageA(list, CB_SETCURSEL, index, 0);
    PostMessageA(window_, WM_COMMAND, MAKEWPARAM(cboPlugins, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

namespace {

// Memory in the program's process, for list-view messages whose arguments hold pointers.
class RemoteBlock {
public:
    // If either step fails, address_ stays null and Put and Get return false.
    RemoteBlock(DWORD processId, size_t size) : size_(size) {
        process_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId);
        if (process_) address_ = VirtualAllocEx(process_, nullptr, size, MEM_COMMIT, PAGE_READWRITE);
    }
    ~RemoteBlock() {
        // MEM_RELEASE demands a size of 0, and the process handle must still be open here.
        if (address_) VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
        if (process_) CloseHandle(process_);
    }
    RemoteBlock(const RemoteBlock&) = delete;
    RemoteBlock& operator=(const RemoteBlock&) = delete;

    // The address is valid in the program's process and must not be dereferenced in this one.
    char* At(size_t offset) const { return static_cast<char*>(address_) + offset; }
    bool Put(size_t offset, const void* data, size_t size) const {
        return address_ && WriteProcessMemory(process_, At(offset), data, size, nullptr);
    }
    bool Get(size_t offset, void* data, size_t size) const {
        return address_ && ReadProcessMemory(process_, At(offset), data, size, nullptr);
    }
    size_t Size() const { return size_; }

private:
    HANDLE process_ = nullptr;
    void* address_ = nullptr;
    size_t size_;
};

BOOL CALLBACK PrintControl(HWND child, LPARAM) {
    fprintf(stderr, "file dialog control %d %s '%s'\n", GetDlgCtrlID(child), ClassOf(child).c_str(),
            WindowText(child).c_str());
    return TRUE;
}

// Returning FALSE ends the enumeration, so the first edit control found is kept.
BOOL CALLBACK FirstEdit(HWND child, LPARAM found) {
    if (ClassOf(child) != "Edit") return TRUE;
    *reinterpret_cast<HWND*>(found) = child;
    return FALSE;
}

}  // namespace

int Reelhound::RowCount() const {
    return static_cast<int>(SendMessageA(Item(lvwStreams), LVM_GETITEMCOUNT, 0, 0));
}

std::vector<ListRow> Reelhound::Rows() const {
    HWND view = Item(lvwStreams);
    const int count = RowCount();
    std::vector<ListRow> rows;
    RemoteBlock block(program_.processId(), 4096);
    // The block holds the LVITEMA at 0 and the text at 1024; with 256 bytes of text it is used up
    // to 1280 of its 4096 bytes.
    const size_t textAt = 1024;
    for (int i = 0; i < count; ++i) {
        ListRow row;
        struct Cell {
            int column;
            std::string* text;
        };
        const Cell cells[] = {{kSegmentColumn, &row.segment}, {kOffsetColumn, &row.offset},
                              {kLengthColumn, &row.length}, {kNameColumn, &row.name}, {kSizeColumn, &row.size}};
        for (const Cell& cell : cells) {
            LVITEMA item {};
            item.iSubItem = cell.column;
            // The list view writes through this pointer, so it has to be the program's address.
            // The structure is copied as it stands, which needs both processes to have the same
            // pointer size.
            item.pszText = block.At(textAt);
            item.cchTextMax = 256;
            block.Put(0, &item, sizeof item);
            SendMessageA(view, LVM_GETITEMTEXTA, i, reinterpret_cast<LPARAM>(block.At(0)));
            char text[256] = "";
            // At most 255 bytes are copied over a zeroed buffer, so the text stays terminated even
            // if the read fails.
            block.Get(textAt, text, sizeof text - 1);
            *cell.text = text;
        }
        const LRESULT state = SendMessageA(view, LVM_GETITEMSTATE, i, LVIS_STATEIMAGEMASK);
        // Bits 12 to 15 hold the state image's number, 1 for an empty box and 2 for a ticked one:
        // 0x2000 >> 12 is 2.
        row.checked = ((state & LVIS_STATEIMAGEMASK) >> 12) == 2;
        rows.push_back(row);
    }
    return rows;
}

void Reelhound::SelectRow(int index, bool selected) {
    RemoteBlock block(program_.processId(), 1024);
    LVITEMA item {};
    // The mask limits the change to the selection; focus and check box keep their state.
    item.stateMask = LVIS_SELECTED;
    item.state = selected ? LVIS_SELECTED : 0;
    block.Put(0, &item, sizeof item);
    SendMessageA(Item(lvwStreams), LVM_SETITEMSTATE, index, reinterpret_cast<LPARAM>(block.At(0)));
}

bool Reelhound::AnswerFileDialog(const std::string& path) {
    HWND dialog = WaitForDialog(ProcessId(), 15000);
    if (!dialog) return false;
    // The file name box: the dialog's one edit control (alone, or deep inside the name combo box).
    HWND edit = nullptr;
    // Looks for an empty edit control first. A box that already holds a name uses up the whole 10
    // seconds before the fallback below.
    WaitUntil([&] { return (edit = FindControlByText(dialog, "Edit", "")) != nullptr; }, 10000);
    // A dialog that opens with a name already in the box (the image plugin's, after a choice).
    if (!edit) EnumChildWindows(dialog, FirstEdit, reinterpret_cast<LPARAM>(&edit));
    if (!edit) {
        // Say what the dialog holds, so a changed dialog layout is easy to follow.
        EnumChildWindows(dialog, PrintControl, 0);
        return false;
    }
    SetWindowTextTo(edit, path);
    if (HWND nameBox = GetDlgItem(dialog, 0x47C)) SetWindowTextTo(nameBox, path);
    // The dialog has two controls numbered IDOK (its file list and its Open/Save button): click the button.
    HWND confirm = nullptr;
    for (const char* caption : {"&Save", "&Open", "Save", "Open"}) {
        if (!confirm) confirm = FindControlByText(dialog, "Button", caption);
    }
    if (confirm) {
        PostClick(confirm);
    } else {
        AnswerDialog(dialog, IDOK);
    }
    // A dialog that is still visible after 15 seconds, for instance because it did not accept the
    // name, gives false.
    return WaitUntil([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }, 15000);
}

bool Reelhound::Close(DWORD timeoutMs) {
    // Posted, so a question the program asks on closing does not block the test. With no main
    // window known, this only waits for the exit.
    if (window_) PostMessageA(window_, WM_CLOSE, 0, 0);
    return program_.WaitForExit(timeoutMs);
}

}  // namespace rhwin::test
