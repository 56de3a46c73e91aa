/*
 * Drives another Windows process through its window handles. RunningProgram owns the process, and
 * its id feeds the searches, which enumerate top-level windows or children and filter them by
 * class and text. The handles found then go to the calls that read text, click, press keys, drop
 * files or take pictures. Clicks and commands are posted and return at once, so their effect has
 * to be polled for with WaitUntil, while texts are read and set by sent messages that wait for the
 * target's answer.
 */
#include "tests/support/gui_driver.h"

#include <shlobj.h>

#include <algorithm>
#include <fstream>

namespace testsupport {

RunningProgram::~RunningProgram() {
    if (info_.hProcess) {
        // A zero wait only asks whether the process still runs: WAIT_TIMEOUT means it does.
        // Killing has to come before the handles are closed, since Kill works through hProcess.
        if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) Kill();
        CloseHandle(info_.hProcess);
        CloseHandle(info_.hThread);
    }
}

bool RunningProgram::Start(const std::string& exe, const std::string& args, const std::string& workDir) {
    // The quotes keep a path with spaces together as the program's first argument, so C:\My
    // Tools\a.exe does not split at the space.
    std::string commandLine = "\"" + exe + "\"";
    if (!args.empty()) commandLine += " " + args;
    STARTUPINFOA startup {};
    startup.cb = sizeof startup;
    // CreateProcessA takes the command line as a writable, null-terminated buffer, so it gets a
    // copy in a vector rather than the string's own c_str().
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    if (!CreateProcessA(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        workDir.empty() ? nullptr : workDir.c_str(), &startup, &info_)) {
        return false;
    }
    // Waits up to 10 seconds for the program to finish its start-up and go idle for input. The
    // result is not looked at, so true means the process was created, not that its window is up;
    // WaitForWindow settles that.
    WaitForInputIdle(info_.hProcess, 10000);
    return true;
}

bool RunningProgram::WaitForExit(DWORD timeoutMs, DWORD* exitCode) {
    if (!info_.hProcess) return false;
    // A timeout of 0 turns this into a plain check. exitCode is written only once the process has
    // ended, so on false the caller's value is untouched.
    if (WaitForSingleObject(info_.hProcess, timeoutMs) != WAIT_OBJECT_0) return false;
    if (exitCode) GetExitCodeProcess(info_.hProcess, exitCode);
    return true;
}

void RunningProgram::Kill() {
    if (info_.hProcess) {
        TerminateProcess(info_.hProcess, 99);
        // TerminateProcess only starts the ending, so this waits up to 5 seconds for it to
        // complete. A killed program reports exit code 99.
        WaitForSingleObject(info_.hProcess, 5000);
    }
}

namespace {

struct TopSearch {
    DWORD processId;
    std::string className, title;
    std::vector<HWND> found;
};

// Called once per top-level window. It returns TRUE for rejected windows too, because FALSE would
// stop the enumeration and lose later matches. Process and visibility are tested first, so texts
// are not requested from other processes' windows.
BOOL CALLBACK CollectTop(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<TopSearch*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search->processId || !IsWindowVisible(window)) return TRUE;
    if (!search->className.empty() && ClassOf(window) != search->className) return TRUE;
    if (!search->title.empty() && WindowText(window) != search->title) return TRUE;
    search->found.push_back(window);
    return TRUE;
}

struct ChildSearch {
    std::string className, text;
    HWND found = nullptr;
};

// Stops at the first match by returning FALSE. An empty class name matches any class, but the text
// is compared even when empty, so an empty text finds a control without text. Both comparisons are
// exact, including case.
BOOL CALLBACK FindChild(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<ChildSearch*>(param);
    if ((search->className.empty() || ClassOf(window) == search->className) &&
        WindowText(window) == search->text) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

std::vector<HWND> TopWindows(DWORD processId, const std::string& className, const std::string& title) {
    TopSearch search {processId, className, title, {}};
    EnumWindows(CollectTop, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND WaitForWindow(DWORD processId, const std::string& className, const std::string& title,
                   DWORD timeoutMs) {
    HWND found = nullptr;
    WaitUntil([&] {
        auto windows = TopWindows(processId, className, title);
        // Rewritten on every poll, so the handle returned comes from the last search. With several
        // matches, the first one enumerated wins.
        found = windows.empty() ? nullptr : windows.front();
        return found != nullptr;
    }, timeoutMs);
    return found;
}

HWND WaitForDialog(DWORD processId, DWORD timeoutMs, HWND except) {
    HWND found = nullptr;
    WaitUntil([&] {
        for (HWND w : TopWindows(processId, "#32770")) {
            // Passing an already known dialog as except lets a caller wait for a second one while
            // the first is still open.
            if (w != except) {
                found = w;
                return true;
            }
        }
        return false;
    }, timeoutMs);
    return found;
}

HWND Control(HWND parent, int id) { return GetDlgItem(parent, id); }

HWND FindControlByText(HWND parent, const std::string& className, const std::string& text) {
    ChildSearch search {className, text};
    // EnumChildWindows also walks children of children, so controls nested in panels are found,
    // unlike with Control, which looks at direct children.
    EnumChildWindows(parent, FindChild, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::string WindowText(HWND window) {
    // WM_GETTEXT is marshalled between processes, unlike GetWindowText on foreign controls.
    LRESULT length = SendMessageA(window, WM_GETTEXTLENGTH, 0, 0);
    // One extra character makes room for the terminator that WM_GETTEXT writes. Its result
    // excludes that terminator, so the resize below cuts it off, and also fits the string to a
    // text that became shorter between the two messages.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    LRESULT got = SendMessageA(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(got));
    return text;
}

void SetWindowTextTo(HWND window, const std::string& text) {
    SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

std::string ClassOf(HWND window) {
    // Zeroed first, so a failed call gives an empty string.
    char name[256] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

void PostClick(HWND button) { PostMessageA(button, BM_CLICK, 0, 0); }

void PostCommand(HWND parent, int id) {
    // The low word of wParam holds the control id, the high word the notification code, and lParam
    // the control's handle, as a real button reports a click. The button itself is not involved.
    PostMessageA(parent, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(parent, id)));
}

std::string MessageBoxText(HWND box) { return WindowText(GetDlgItem(box, 0xFFFF)); }

void AnswerDialog(HWND box, int buttonId) {
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(buttonId, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(box, buttonId)));
    // Until the box is destroyed, a search for the next box would find this one again.
    WaitUntil([&] { return !IsWindow(box) || !IsWindowVisible(box); }, 5000);
}

ScreenPicture CaptureScreen(const RECT& area) {
    ScreenPicture picture;
    picture.width = area.right - area.left;
    picture.height = area.bottom - area.top;
    // An empty or inverted rectangle gives a picture without pixels, which SaveWindowPicture takes
    // as failure.
    if (picture.width <= 0 || picture.height <= 0) return {};
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, picture.width, picture.height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, picture.width, picture.height, screen, area.left, area.top, SRCCOPY);
    // GetDIBits requires that the bitmap is not selected into a device context, so the old one
    // goes back in before the pixels are read. It also frees the bitmap for DeleteObject.
    SelectObject(memory, old);

    BITMAPINFOHEADER header {};
    header.biSize = sizeof header;
    header.biWidth = picture.width;
    header.biHeight = -picture.height;  // top-down rows
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    picture.pixels.resize(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height));
    // Uncompressed 32-bit pixels need no colour table, so a bare header can stand in for the
    // BITMAPINFO. Each pixel lands in one uint32_t.
    GetDIBits(memory, bitmap, 0, static_cast<UINT>(picture.height), picture.pixels.data(),
              reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return picture;
}

bool SaveWindowPicture(HWND window, const std::string& bmpPath) {
    RECT rect;
    if (!GetWindowRect(window, &rect)) return false;
    // The picture is copied from the screen, so whatever covers the window at that moment is in it
    // too.
    const ScreenPicture picture = CaptureScreen(rect);
    if (picture.pixels.empty()) return false;

    // 24-bit rows, bottom row first, each padded to four bytes.
    const int stride = (picture.width * 3 + 3) & ~3;
    std::vector<char> rows(static_cast<size_t>(stride) * static_cast<size_t>(picture.height));
    for (int y = 0; y < picture.height; ++y) {
        char* row = rows.data() + static_cast<size_t>(picture.height - 1 - y) * static_cast<size_t>(stride);
        for (int x = 0; x < picture.width; ++x) {
            const uint32_t pixel = picture.pixels[static_cast<size_t>(y) * picture.width + x];
            // BMP stores blue, green, red, so pixel 0x00112233 becomes the bytes 33 22 11.
            row[x * 3] = static_cast<char>(pixel & 0xFF);
            row[x * 3 + 1] = static_cast<char>((pixel >> 8) & 0xFF);
            row[x * 3 + 2] = static_cast<char>((pixel >> 16) & 0xFF);
        }
    }

    BITMAPINFOHEADER header {};
    header.biSize = sizeof header;
    header.biWidth = picture.width;
    header.biHeight = picture.height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    BITMAPFILEHEADER file {};
    file.bfType = 0x4D42;
    // The pixel rows follow straight after both headers, 14 + 40 = 54 bytes into the file.
    file.bfOffBits = sizeof file + sizeof header;
    file.bfSize = file.bfOffBits + static_cast<DWORD>(rows.size());
    std::ofstream out(bmpPath, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&file), sizeof file);
    out.write(reinterpret_cast<const char*>(&header), sizeof header);
    out.write(rows.data(), static_cast<std::streamsize>(rows.size()));
    return static_cast<bool>(out);
}

}  // namespace testsupport

namespace testsupport {

HWND FocusOf(HWND window) {
    GUITHREADINFO info {};
    info.cbSize = sizeof info;
    // The focus belongs to a thread's input state, so the owning thread is asked; GetFocus would
    // answer for the calling thread.
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) return nullptr;
    return info.hwndFocus;
}

void PressKey(HWND window, WORD key, WORD modifier) {
    // SendInput has no target window: keys go to whatever has the focus in the foreground. window
    // therefore serves to find the top-level window to activate, and a particular control must
    // already have the focus to receive the key.
    HWND top = GetAncestor(window, GA_ROOT);
    if (GetForegroundWindow() != top) {
        SetForegroundWindow(top);
        WaitUntil([&] { return GetForegroundWindow() == top; }, 2000);
    }
    std::vector<INPUT> inputs;
    auto add = [&](WORD vk, bool up) {
        INPUT input {};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = vk;
        input.ki.wScan = static_cast<WORD>(MapVirtualKeyA(vk, MAPVK_VK_TO_VSC));
        input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        inputs.push_back(input);
    };
    // The modifier goes down before the key and up after it. For Ctrl+S the order is Ctrl down, S
    // down, S up, Ctrl up. One SendInput call keeps other input from slipping in between.
    if (modifier) add(modifier, false);
    add(key, false);
    add(key, true);
    if (modifier) add(modifier, true);
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    // The program takes the keys from its queue in its own time; a round trip through it says it has.
    DWORD_PTR ignored = 0;
    // WM_NULL has no effect in the receiver; the timeout limits the wait for a program that does
    // not respond to 5 seconds.
    SendMessageTimeoutA(top, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &ignored);
    Sleep(50);
}

}  // namespace testsupport

namespace testsupport {

bool DropFile(HWND window, const std::string& path) {
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, processId);
    if (process == nullptr) return false;
    // Holds the header, the path and two zero bytes: one ends the path, the other ends the list of
    // files. For an 8-character path that is 20 + 8 + 2 = 30 bytes. The zero fill supplies both
    // terminators.
    std::vector<char> block(sizeof(DROPFILES) + path.size() + 2, '\0');
    auto* drop = reinterpret_cast<DROPFILES*>(block.data());
    // Offset from the start of the block to the path, which stays valid when the block is copied
    // to another address.
    drop->pFiles = sizeof(DROPFILES);
    drop->pt = {10, 10};
    drop->fWide = FALSE;
    std::copy(path.begin(), path.end(), block.begin() + sizeof(DROPFILES));
    void* remote = VirtualAllocEx(process, nullptr, block.size(), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    const bool written =
        remote != nullptr && WriteProcessMemory(process, remote, block.data(), block.size(), nullptr) != FALSE;
    CloseHandle(process);
    // remote is an address in the target process and must not be dereferenced here. True means the
    // message was queued, not that the program has handled the drop.
    return written && PostMessageA(window, WM_DROPFILES, reinterpret_cast<WPARAM>(remote), 0) != FALSE;
}

HFONT StockFontAt(int stockObject, int dpi) {
    HFONT stock = static_cast<HFONT>(GetStockObject(stockObject));
    if (dpi == 96) return stock;
    LOGFONTA face {};
    GetObjectA(stock, sizeof face, &face);
    // A negative height asks for character height rather than cell height. At 144 DPI, 8 points
    // give 8 * 144 / 72 = 16 pixels, so -16. Width 0 lets Windows choose the matching width. A
    // font created here is the caller's to delete, while the stock font needs no deletion.
    face.lfHeight = -MulDiv(8, dpi, 72);
    face.lfWidth = 0;
    return CreateFontIndirectA(&face);
}

}  // namespace testsupport
