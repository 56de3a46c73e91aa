/*
 * Fills in one window class from the caller's instance, name and procedure and registers it.
 */
#include "quavern/ui/window_class.h"

#include "quavern/ui/resource.h"

namespace quavern::ui {

bool RegisterQuavernWindowClass(HINSTANCE instance, const char* className, WNDPROC procedure) {
    WNDCLASSEXA cls {};
    cls.cbSize = sizeof cls;
    cls.style = CS_HREDRAW | CS_VREDRAW;
    cls.lpfnWndProc = procedure;
    cls.hInstance = instance;
    cls.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_QUAVERN));
    cls.hIconSm = cls.hIcon;
    cls.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // the standard arrow
    // Windows takes a system colour index as a brush when one is added, so that index 0 does not
    // read as no brush.
    cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    cls.lpszClassName = className;
    return RegisterClassExA(&cls) != 0;
}

}  // namespace quavern::ui
