#pragma once
// The control framework of Quavern's windows: every child control is created from a table row by
// one factory, bound to a variable, given a tooltip and subclassed so that a field is parsed,
// range-checked and validated when the focus leaves it, can be locked, and relays commands from
// inside group boxes up to the top-level window.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

namespace quavern::ui {

enum : uint32_t {
    CF_HEX = 0x1,
    CF_DECIMAL = 0x2,
    CF_SHORT = 0x4,
    CF_RANGE = 0x8,
    CF_NO_VALIDATE = 0x10,
    CF_SHOW_ON_CREATE = 0x20,
    CF_INPUT_GROUP = 0x40,
    CF_OUTPUT_GROUP = 0x80,
    CF_LOCKED = 0x100,
};

// Sent to a control's parent when the control's value has been committed; wParam is the control.
inline constexpr UINT UM_FIELD_COMMITTED = WM_USER + 0xFFF;

// The variable a control shows and stores. Numbers are read and written as 32 or 16 bits at
// target (CF_SHORT decides); a flag is 32 bits, 0 or 1; a text is a std::string, shown only.
enum class BoundKind { None, Number, Flag, Text };
struct Bound {
    BoundKind kind = BoundKind::None;
    void* target = nullptr;
};

using Validator = std::function<bool(HWND)>;

struct ControlList;

struct ManagedControl {
    std::string Name;
    std::string ErrorCaption;  // empty: the system's default caption
    HWND Parent = nullptr;
    HWND Window = nullptr;
    std::string ClassName;
    DWORD Style = 0;
    HWND Tooltip = nullptr;
    uint32_t Flags = 0;
    uint32_t Min = 0, Max = 0;
    Bound bound;
    Validator validator;
    WNDPROC ClassProc = nullptr;
    bool SavedEnabled = false;
    ManagedControl* Prev = nullptr;
    ManagedControl* Next = nullptr;
    ControlList* List = nullptr;
};

// The controls of one window in creation order, which is also the tab order.
struct ControlList {
    ManagedControl* First = nullptr;
    ManagedControl* Last = nullptr;
    int Count = 0;
};

// The kinds of control the windows' tables use.
enum class ControlKind {
    Group, Button, ButtonTab, CheckBox, LabelRight, LabelLeft, Path, Timer, Edit, List,
    WhiteFrame, Bitmap, SunkenLabel, PathEdit, Note,
};

struct KindStyle {
    const char* className;
    DWORD style;
    DWORD exStyle;
};
KindStyle StyleOfKind(ControlKind kind);

struct ControlSpec {
    const char* name;
    const char* errorCaption;  // nullptr: none
    DWORD exStyle;
    const char* className;
    const char* text;
    DWORD style;
    int x, y, width, height;
    uint32_t flags;
    uint32_t min, max;
    Bound bound;
    Validator validator;
    const char* tooltipTitle;  // nullptr: none
    const char* tooltipText;   // nullptr: no tooltip
};

// Creates the control, or shows "Unable to create: <name>" with the system's reason and returns
// nullptr.
HWND CreateManagedControl(ControlList& list, const ControlSpec& plan, HWND parent, HFONT font);

ManagedControl* RecordOf(HWND window);
void ShowBoundValue(HWND window);
bool ReadEditValue(ManagedControl& record);
bool CommitCheckBox(ManagedControl& record);
bool CommitControl(ManagedControl& record);
void SetControlLocked(HWND window, bool locked);
bool IsControlLocked(HWND window);
LRESULT CALLBACK ManagedControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void FocusFirstTabStop(const ControlList& list);
void CentreWindow(HWND window);
void DestroyControlList(ControlList& list);

}  // namespace quavern::ui
