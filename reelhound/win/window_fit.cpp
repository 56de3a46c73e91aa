/*
 * Fits the window to the system's DPI and the room on the desktop. The constructor reads the DPI
 * once and settles the font; Place then turns an already scaled client size into the style and
 * outer size to create the window with. Bars added to that style get their ranges from
 * SetUpScrollBars, which must run before OnScroll can move the view. The scroll position is kept
 * in the bars, not in the object.
 */
#include "reelhound/win/window_fit.h"

#include <algorithm>
#include <tuple>

namespace rhwin {

WindowFit::WindowFit() {
    HDC screen = GetDC(nullptr);
    dpi_ = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    if (dpi_ <= 0) dpi_ = 96;
    font_ = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    if (dpi_ != 96) {
        // 8 points at this DPI, in the stock font's face.
        LOGFONTA face {};
        GetObjectA(font_, sizeof face, &face);
        // A negative height means character height, not cell height: at 144 DPI, 8 * 144 / 72
        // gives -16.
        face.lfHeight = -MulDiv(8, dpi_, 72);
        face.lfWidth = 0;
        if (HFONT scaled = CreateFontIndirectA(&face)) {
            // Only a font created here is owned; if creation fails, the stock font stays and the
            // destructor leaves it alone.
            font_ = scaled;
            ownFont_ = true;
        }
    }
}

WindowFit::~WindowFit() {
    if (ownFont_) DeleteObject(font_);
}

WindowFit::Placement WindowFit::Place(DWORD style, int clientWidth, int clientHeight) const {
    RECT work {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    const int workWidth = work.right - work.left, workHeight = work.bottom - work.top;
    RECT frame {0, 0, clientWidth, clientHeight};
    AdjustWindowRect(&frame, style, FALSE);
    int width = frame.right - frame.left, height = frame.bottom - frame.top;
    if (width <= workWidth && height <= workHeight) return {style, CW_USEDEFAULT, CW_USEDEFAULT, width, height};
    // Too large for the screen: as large as the work area, scrolled. A bar takes room from the
    // other direction, which may then need its own bar too.
    bool horizontal = width > workWidth, vertical = height > workHeight;
    // With a work area of 1000 x 700 and bars 17 thick, a 1100 x 690 window needs the horizontal
    // bar, and 690 + 17 = 707 then calls for the vertical one.
    vertical = vertical || (horizontal && height + GetSystemMetrics(SM_CYHSCROLL) > workHeight);
    horizontal = horizontal || (vertical && width + GetSystemMetrics(SM_CXVSCROLL) > workWidth);
    if (horizontal) style |= WS_HSCROLL;
    if (vertical) style |= WS_VSCROLL;
    return {style, work.left, work.top, std::min(width + (vertical ? GetSystemMetrics(SM_CXVSCROLL) : 0), workWidth),
            std::min(height + (horizontal ? GetSystemMetrics(SM_CYHSCROLL) : 0), workHeight)};
}

void WindowFit::SetUpScrollBars(HWND window, int clientWidth, int clientHeight) {
    const LONG style = GetWindowLongA(window, GWL_STYLE);
    RECT client;
    GetClientRect(window, &client);
    for (auto [bar, flag, content, page] : {std::make_tuple(SB_HORZ, WS_HSCROLL, clientWidth, client.right),
                                            std::make_tuple(SB_VERT, WS_VSCROLL, clientHeight, client.bottom)}) {
        if (!(style & flag)) continue;
        SCROLLINFO info {};
        info.cbSize = sizeof info;
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        info.nMin = 0;
        // The range is inclusive: content of 900 runs from 0 to 899.
        info.nMax = content - 1;
        info.nPage = static_cast<UINT>(std::max(0L, static_cast<long>(page)));
        SetScrollInfo(window, bar, &info, TRUE);
    }
}

void WindowFit::OnScroll(HWND window, int bar, WPARAM wParam) {
    SCROLLINFO info {};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    if (!GetScrollInfo(window, bar, &info)) return;
    const int line = Scale(20);
    int position = info.nPos;
    switch (LOWORD(wParam)) {
        case SB_LINEUP: position -= line; break;
        case SB_LINEDOWN: position += line; break;
        case SB_PAGEUP: position -= static_cast<int>(info.nPage); break;
        case SB_PAGEDOWN: position += static_cast<int>(info.nPage); break;
        case SB_THUMBTRACK:
        // nTrackPos has 32 bits, the position in wParam only 16.
        case SB_THUMBPOSITION: position = info.nTrackPos; break;
        case SB_TOP: position = info.nMin; break;
        case SB_BOTTOM: position = info.nMax; break;
        default: return;
    }
    // The last position shows the final page: with nMax 899 and a page of 600 it is 300, so
    // SB_BOTTOM's 899 comes down to that. The inner max keeps the upper bound from falling below
    // nMin, which std::clamp requires.
    position = std::clamp(position, info.nMin, std::max(info.nMin, info.nMax - static_cast<int>(info.nPage) + 1));
    if (position == info.nPos) return;
    // Going from 100 to 160 gives -60: the contents move up or left.
    const int moved = info.nPos - position;
    info.fMask = SIF_POS;
    info.nPos = position;
    SetScrollInfo(window, bar, &info, TRUE);
    // The controls move with the view.
    ScrollWindowEx(window, bar == SB_HORZ ? moved : 0, bar == SB_VERT ? moved : 0, nullptr, nullptr, nullptr, nullptr,
                   SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
}

}  // namespace rhwin
