#pragma once
// The window at any DPI and on small screens: its layout is written for 96 DPI and scaled to the
// system's DPI (the program declares itself DPI-aware), and a window larger than the work area
// takes the work area's size with scroll bars, so that every control can be reached.

#include <windows.h>

namespace rhwin {

class WindowFit {
public:
    WindowFit();
    ~WindowFit();
    WindowFit(const WindowFit&) = delete;
    WindowFit& operator=(const WindowFit&) = delete;

    int Dpi() const { return dpi_; }
    // A length of the 96-DPI layout at the system's DPI.
    int Scale(int length) const { return MulDiv(length, dpi_, 96); }
    // The controls' font: the stock GUI font at 96 DPI, the same face at its size for this DPI otherwise.
    HFONT Font() const { return font_; }

    // The window's outer size and style for a client area of the layout's size (already scaled).
    struct Placement {
        DWORD style;
        int x, y, width, height;
    };
    Placement Place(DWORD style, int clientWidth, int clientHeight) const;
    // After creation: the scroll bars' ranges, when the window has them.
    void SetUpScrollBars(HWND window, int clientWidth, int clientHeight);
    // WM_HSCROLL / WM_VSCROLL.
    void OnScroll(HWND window, int bar, WPARAM wParam);

private:
    int dpi_ = 96;
    HFONT font_ = nullptr;
    bool ownFont_ = false;
};

}  // namespace rhwin
