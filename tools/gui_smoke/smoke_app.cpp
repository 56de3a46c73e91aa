// A window with two buttons and a label: the smallest program the GUI test technique can drive.
// "Press" counts clicks into the label; "Ask" shows a message box and writes the answer there.

#include <windows.h>

#include <string>

namespace {

// smoke_app_test.cpp uses these ids as plain numbers, so a change here must be made there too.
constexpr int kPressId = 100;
constexpr int kAskId = 101;
constexpr int kLabelId = 102;
// Also becomes the exit code, which lets a test check the count after the window is gone.
int clicks = 0;

void OnCommand(HWND window, int id) {
    HWND label = GetDlgItem(window, kLabelId);
    if (id == kPressId) {
        SetWindowTextA(label, ("Clicked " + std::to_string(++clicks)).c_str());
    } else if (id == kAskId) {
        // MessageBoxA runs its own message loop and returns only after an answer, so the label
        // keeps its old text while the box is open.
        int answer = MessageBoxA(window, "Do you like it?", "Smoke", MB_YESNO | MB_ICONQUESTION);
        SetWindowTextA(label, answer == IDYES ? "Yes" : "No");
    }
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE: {
            auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
            // For a child window the menu parameter carries the control id, by which GetDlgItem
            // finds it later.
            auto makeChild = [&](const char* cls, const char* text, DWORD style, int x, int id) {
                CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, 10, 90, 26, window,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), create->hInstance,
                                nullptr);
            };
            makeChild("BUTTON", "Press", BS_PUSHBUTTON, 10, kPressId);
            makeChild("BUTTON", "Ask", BS_PUSHBUTTON, 110, kAskId);
            makeChild("STATIC", "Waiting", 0, 210, kLabelId);
            return 0;
        }
        case WM_COMMAND:
            // The low word is the control id. The notification code in the high word is not
            // checked.
            OnCommand(window, LOWORD(wParam));
            return 0;
        case WM_DESTROY:
            // The value travels as wParam of WM_QUIT, which ends the loop in WinMain and is
            // returned from there: two clicks give exit code 2.
            PostQuitMessage(clicks);
            return 0;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
    WNDCLASSA cls {};
    cls.lpfnWndProc = WindowProc;
    cls.hInstance = instance;
    cls.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // Windows expects a system colour index plus one here, so that index 0 differs from a null
    // brush.
    cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    cls.lpszClassName = "ToolkitSmokeWindow";
    RegisterClassA(&cls);
    HWND window = CreateWindowExA(0, cls.lpszClassName, "Toolkit GUI Smoke",
                                  WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, CW_USEDEFAULT, CW_USEDEFAULT,
                                  340, 90, nullptr, nullptr, instance, nullptr);
    ShowWindow(window, show);
    MSG message;
    // GetMessageA returns 0 for WM_QUIT and -1 for an error; comparing with > 0 ends the loop on
    // both.
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return static_cast<int>(message.wParam);
}
