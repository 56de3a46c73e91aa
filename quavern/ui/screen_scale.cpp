/*
 * Turns the 96-DPI lengths and the font of the window code into sizes for the actual screen, all
 * from one DPI value that stays fixed for the run.
 */
#include "quavern/ui/screen_scale.h"

namespace quavern::ui {

int ScreenDpi() {
    static const int dpi = [] {
        HDC screen = GetDC(nullptr);
        const int value = GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(nullptr, screen);
        return value > 0 ? value : 96;
    }();
    return dpi;
}

int ScaleToScreen(int length) { return MulDiv(length, ScreenDpi(), 96); }

HFONT WindowFont() {
    static const HFONT font = [] {
        HFONT stock = static_cast<HFONT>(GetStockObject(ANSI_VAR_FONT));
        if (ScreenDpi() == 96) return stock;
        LOGFONTA face {};
        GetObjectA(stock, sizeof face, &face);
        // A negative height asks for character height without internal leading: 8 points at 144
        // DPI give -16.
        face.lfHeight = -MulDiv(8, ScreenDpi(), 72);
        face.lfWidth = 0;
        HFONT scaled = CreateFontIndirectA(&face);
        return scaled != nullptr ? scaled : stock;
    }();
    return font;
}

}  // namespace quavern::ui
