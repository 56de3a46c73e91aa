/*
 * Creates child windows from specs and puts one window procedure in front of their class
 * procedures, so that a field's text reaches its bound variable when Tab or a click on another
 * managed control moves on. A record per control hangs from its window as a property and is linked
 * into the owner's list, whose order Tab follows. CommitControl stores and checks the value, then
 * notifies the parent; group boxes pass that notice and WM_COMMAND upwards.
 */
#include "quavern/ui/managed_control.h"

#include "quavern/ui/screen_scale.h"

#include <commctrl.h>

#include <cstring>

#include "quavern/ui/error_box.h"
#include "quavern/ui/field_text.h"
#include "quavern/ui/ui_strings.h"

namespace quavern::ui {

namespace {

constexpr const char* kRecordProperty = "Control";

// The selection a list had when it was opened; a locked list snaps back to it. One value serves
// every list because only one list can be open at a time.
LRESULT rememberedListIndex = 0;

// BS_PUSHBUTTON is 0 and BS_AUTOCHECKBOX is 3, so the low two bits tell them apart. BS_GROUPBOX is
// 7 and passes too (7 & 3 = 3); for a record without a bound target the callers then store and
// show nothing.
bool IsCheckBox(const ManagedControl& record) {
    return record.ClassName == "BUTTON" && (record.Style & 3) != 0;
}

bool IsClass(const ManagedControl& record, const char* name) { return record.ClassName == name; }

uint32_t ReadBoundNumber(const ManagedControl& record) {
    if (record.Flags & CF_SHORT) {
        uint16_t value;
        std::memcpy(&value, record.bound.target, sizeof value);
        return value;
    }
    uint32_t value;
    std::memcpy(&value, record.bound.target, sizeof value);
    return value;
}

void StoreBoundNumber(const ManagedControl& record, uint32_t value) {
    if (record.Flags & CF_SHORT) {
        const auto low = static_cast<uint16_t>(value);
        std::memcpy(record.bound.target, &low, sizeof low);
    } else {
        std::memcpy(record.bound.target, &value, sizeof value);
    }
}

std::string ControlText(HWND window) {
    const int length = GetWindowTextLengthA(window);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    const int got = GetWindowTextA(window, text.data(), length + 1);
    text.resize(static_cast<size_t>(got < 0 ? 0 : got));
    return text;
}

// Returns false in every case, so that a failing check can report and return in one statement. The
// whole text is selected afterwards (0 to -1), so the next key typed replaces it.
bool FailField(ManagedControl& record, const std::string& message) {
    MessageBoxA(record.Window, message.c_str(),
                record.ErrorCaption.empty() ? nullptr : record.ErrorCaption.c_str(), MB_OK | MB_ICONERROR);
    SendMessageA(record.Window, EM_SETSEL, 0, -1);
    return false;
}

void AttachTooltip(ManagedControl& record, const ControlSpec& plan) {
    const DWORD style = WS_POPUP | TTS_NOPREFIX | (plan.tooltipTitle ? TTS_BALLOON : TTS_ALWAYSTIP);
    HWND tip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, style, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, record.Window, nullptr, nullptr, nullptr);
    if (tip == nullptr) return;
    record.Tooltip = tip;
    TOOLINFOA tool {};
    tool.cbSize = TTTOOLINFOA_V2_SIZE;  // understood by every version of the tooltip control
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = record.Window;
    tool.uId = reinterpret_cast<UINT_PTR>(record.Window);
    tool.lpszText = const_cast<char*>(plan.tooltipText);
    SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
    SendMessageA(tip, TTM_SETMAXTIPWIDTH, 0, 400);
    SendMessageA(tip, TTM_SETDELAYTIME, TTDT_INITIAL, 1000);
    SendMessageA(tip, TTM_SETDELAYTIME, TTDT_AUTOPOP, 30000);
    if (plan.tooltipTitle) SendMessageA(tip, TTM_SETTITLEA, TTI_NONE, reinterpret_cast<LPARAM>(plan.tooltipTitle));
}

// Adds at the tail, so creation order becomes tab order. NextTabStop bounds its walk by Count,
// which must match the links.
void Append(ControlList& list, ManagedControl* record) {
    record->List = &list;
    record->Prev = list.Last;
    record->Next = nullptr;
    if (list.Last) {
        list.Last->Next = record;
    } else {
        list.First = record;
    }
    list.Last = record;
    ++list.Count;
}

bool IsTabTarget(const ManagedControl& record) {
    return (record.Style & WS_TABSTOP) != 0 && IsWindowEnabled(record.Window);
}

// The next tab stop from record, wrapping at both ends; nullptr when there is none but record.
ManagedControl* NextTabStop(ManagedControl& record, bool backwards) {
    ControlList& list = *record.List;
    ManagedControl* candidate = &record;
    for (int step = 0; step < list.Count; ++step) {
        // With tab stops A, B and C and only B disabled, Tab on C has no Next, wraps to A and
        // returns it; Shift+Tab on C passes B and also reaches A.
        candidate = backwards ? (candidate->Prev ? candidate->Prev : list.Last)
                              : (candidate->Next ? candidate->Next : list.First);
        if (candidate == &record) return nullptr;
        if (IsTabTarget(*candidate)) return candidate;
    }
    return nullptr;
}

// Moves the focus by Tab, or backwards with Shift. The field being left is committed first, unless
// the target carries CF_NO_VALIDATE, as a Cancel button does, which can then be reached from an
// invalid field.
LRESULT OnTab(ManagedControl& record, UINT message, WPARAM wParam, LPARAM lParam) {
    // The character that follows a Tab key press is dropped: the key already moved the focus,
    // and a second commit would show a failing field's message twice.
    if (message == WM_CHAR) return 0;
    ManagedControl* target = NextTabStop(record, (GetKeyState(VK_SHIFT) & 0x8000) != 0);
    if (target == nullptr) return 0;
    if ((target->Flags & CF_NO_VALIDATE) || CommitControl(record)) {
        SetFocus(target->Window);
        return 0;
    }
    SetFocus(record.Window);
    return CallWindowProcA(record.ClassProc, record.Window, message, wParam, lParam);
}

// A press on one managed control commits the one that has the focus, before the class procedure
// can take the focus away. A press on the focused control itself commits nothing, and
// CF_NO_VALIDATE on the clicked control skips the step.
LRESULT OnMouseDown(ManagedControl& record, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!(record.Flags & CF_NO_VALIDATE)) {
        ManagedControl* focused = RecordOf(GetFocus());
        if (focused != nullptr && focused != &record && !CommitControl(*focused)) {
            SetFocus(focused->Window);
            return 0;  // the click is lost while the focused field is invalid
        }
    }
    return CallWindowProcA(record.ClassProc, record.Window, message, wParam, lParam);
}

// A control inside a group box sends WM_COMMAND to the box, which forwards it to its own parent;
// nested boxes repeat this up to the top-level window. On the way a locked list is undone: opening
// it notes the selection, and a change puts that back and is not relayed. CB_SETCURSEL itself
// raises no CBN_SELCHANGE, so the restore does not come round again.
LRESULT OnGroupCommand(ManagedControl& record, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND sender = reinterpret_cast<HWND>(lParam);
    ManagedControl* senderRecord = RecordOf(sender);
    const WORD code = HIWORD(wParam);
    bool relay = true;
    if (senderRecord != nullptr && IsClass(*senderRecord, "COMBOBOX")) {
        if (code == CBN_DROPDOWN) {
            rememberedListIndex = SendMessageA(sender, CB_GETCURSEL, 0, 0);
        } else if (code == CBN_SELCHANGE && (senderRecord->Flags & CF_LOCKED)) {
            SendMessageA(sender, CB_SETCURSEL, static_cast<WPARAM>(rememberedListIndex), 0);
            relay = false;
        }
    }
    if (relay) SendMessageA(record.Parent, WM_COMMAND, wParam, lParam);
    return CallWindowProcA(record.ClassProc, record.Window, message, wParam, lParam);
}

}  // namespace

// The class names are the exact spellings IsClass and IsCheckBox compare, case included: a control
// made as "Edit" would work as a window but never be parsed on commit. WS_TABSTOP puts a kind in
// the Tab order and is the one difference between Button and ButtonTab. A value outside the enum
// gets a plain label.
KindStyle StyleOfKind(ControlKind kind) {
    constexpr DWORD child = WS_CHILD | WS_VISIBLE;
    switch (kind) {
        case ControlKind::Group: return {"BUTTON", child | BS_GROUPBOX, 0};
        case ControlKind::Button: return {"BUTTON", child | BS_PUSHBUTTON, 0};
        case ControlKind::ButtonTab: return {"BUTTON", child | BS_PUSHBUTTON | WS_TABSTOP, 0};
        case ControlKind::CheckBox: return {"BUTTON", child | BS_AUTOCHECKBOX | WS_TABSTOP, 0};
        case ControlKind::LabelRight: return {"STATIC", child | SS_RIGHT, 0};
        case ControlKind::LabelLeft: return {"STATIC", child | SS_LEFT, 0};
        case ControlKind::Path: return {"STATIC", child | SS_LEFT | SS_PATHELLIPSIS | SS_SUNKEN, 0};
        case ControlKind::Timer:
        case ControlKind::SunkenLabel: return {"STATIC", child | SS_CENTER | SS_SUNKEN, 0};
        case ControlKind::Edit: return {"EDIT", child | ES_RIGHT | ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE};
        // A path the user may type; Enter in it is the window's to handle.
        case ControlKind::PathEdit: return {"EDIT", child | ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE};
        // Centred text that breaks onto a second line when it is too wide for one.
        case ControlKind::Note: return {"STATIC", child | SS_CENTER | SS_NOPREFIX, 0};
        case ControlKind::List:
            return {"COMBOBOX", child | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0};
        case ControlKind::WhiteFrame: return {"STATIC", child | SS_WHITERECT | SS_SUNKEN, 0};
        case ControlKind::Bitmap: return {"STATIC", child | SS_BITMAP, 0};
    }
    return {"STATIC", child, 0};
}

ManagedControl* RecordOf(HWND window) {
    if (window == nullptr) return nullptr;
    return static_cast<ManagedControl*>(GetPropA(window, kRecordProperty));
}

HWND CreateManagedControl(ControlList& list, const ControlSpec& plan, HWND parent, HFONT font) {
    auto* record = new ManagedControl;
    record->Name = plan.name;
    record->ErrorCaption = plan.errorCaption ? plan.errorCaption : "";
    record->Parent = parent;
    record->ClassName = plan.className;
    record->Style = plan.style;
    record->Flags = plan.flags;
    record->Min = plan.min;
    record->Max = plan.max;
    record->bound = plan.bound;
    record->validator = plan.validator;

    record->Window = CreateWindowExA(plan.exStyle, plan.className, plan.text, plan.style, ScaleToScreen(plan.x),
                                     ScaleToScreen(plan.y), ScaleToScreen(plan.width), ScaleToScreen(plan.height),
                                     parent, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (record->Window == nullptr) {
        // Saved at once, since the calls made to build and show the message may change the
        // thread's last error.
        const DWORD error = GetLastError();
        ShowErrorWithReason(std::string(kErrCreateControl) + plan.name, error);
        delete record;
        return nullptr;
    }
    SendMessageA(record->Window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (plan.tooltipText) AttachTooltip(*record, plan);
    // The property comes before both steps below: ShowBoundValue finds the record through it, and
    // without it ManagedControlProc would send messages to DefWindowProcA, past the class
    // procedure.
    SetPropA(record->Window, kRecordProperty, record);
    if (plan.flags & CF_SHOW_ON_CREATE) ShowBoundValue(record->Window);
    record->ClassProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
        record->Window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ManagedControlProc)));
    Append(list, record);
    return record->Window;
}

// Writes the bound variable into the control. The number flags are tested before the kind, so
// std::string text is shown only without them, and hexadecimal wins if both are set. Lists are
// left alone.
void ShowBoundValue(HWND window) {
    ManagedControl* record = RecordOf(window);
    if (record == nullptr || record->bound.target == nullptr) return;
    if (IsClass(*record, "EDIT") || IsClass(*record, "STATIC")) {
        if (record->Flags & (CF_HEX | CF_DECIMAL)) {
            const FieldBase base = (record->Flags & CF_HEX) ? FieldBase::Hex : FieldBase::Decimal;
            SetWindowTextA(window, FormatFieldValue(ReadBoundNumber(*record), base).c_str());
        } else if (record->bound.kind == BoundKind::Text) {
            SetWindowTextA(window, static_cast<const std::string*>(record->bound.target)->c_str());
        }
    } else if (IsCheckBox(*record)) {
        uint32_t flag;
        std::memcpy(&flag, record->bound.target, sizeof flag);
        SendMessageA(window, BM_SETCHECK, flag != 0 ? BST_CHECKED : BST_UNCHECKED, 0);
    }
}

// Returns false once a message has been shown, true when the field may be left; an edit without a
// number flag is accepted as it stands. Text that does not parse leaves the variable unchanged,
// while a number is stored first and range-checked after.
bool ReadEditValue(ManagedControl& record) {
    const bool hex = (record.Flags & CF_HEX) != 0;
    if (!hex && !(record.Flags & CF_DECIMAL)) return true;
    const FieldBase base = hex ? FieldBase::Hex : FieldBase::Decimal;
    // The whole text is read, however long, so that the value checked is the one shown.
    uint32_t value = 0;
    if (!ParseFieldText(ControlText(record.Window), base, value)) {
        return FailField(record, hex ? kErrHexOnly : kErrNumberOnly);
    }
    // Showing the stored value again gives the text its standard form and reveals what a short
    // field kept: 70000 is stored and shown as 4464, while the check below still compares 70000.
    if (record.bound.target != nullptr) {
        StoreBoundNumber(record, value);
        ShowBoundValue(record.Window);
    }
    // The full value is checked, not the 16 bits a short field keeps.
    if ((record.Flags & CF_RANGE) && (value < record.Min || value > record.Max)) {
        return FailField(record, RangeMessage(record.Min, record.Max, base));
    }
    return true;
}

// The target gets all 32 bits, exactly 0 or 1, whatever CF_SHORT says, which matches how
// ShowBoundValue reads it back.
bool CommitCheckBox(ManagedControl& record) {
    const uint32_t flag = SendMessageA(record.Window, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1u : 0u;
    if (record.bound.target != nullptr) std::memcpy(record.bound.target, &flag, sizeof flag);
    return true;
}

// The validator runs after the store and so finds the new value in the bound variable.
// UM_FIELD_COMMITTED goes out only when both steps passed, and keeps the original control in
// wParam however many group boxes relay it.
bool CommitControl(ManagedControl& record) {
    if (IsClass(record, "EDIT")) {
        if (!ReadEditValue(record)) return false;
    } else if (IsCheckBox(record)) {
        CommitCheckBox(record);
    }
    if (record.validator && !record.validator(record.Window)) return false;
    SendMessageA(record.Parent, UM_FIELD_COMMITTED, reinterpret_cast<WPARAM>(record.Window), 0);
    return true;
}

// Only changes the flag; the window stays enabled and can still take the focus. ManagedControlProc
// and OnGroupCommand read the flag to hold back keys and list changes.
void SetControlLocked(HWND window, bool locked) {
    ManagedControl* record = RecordOf(window);
    if (record == nullptr) return;
    if (locked) {
        record->Flags |= CF_LOCKED;
    } else {
        record->Flags &= ~CF_LOCKED;
    }
}

bool IsControlLocked(HWND window) {
    ManagedControl* record = RecordOf(window);
    return record != nullptr && (record->Flags & CF_LOCKED) != 0;
}

LRESULT CALLBACK ManagedControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    ManagedControl* record = RecordOf(window);
    if (record == nullptr) return DefWindowProcA(window, message, wParam, lParam);
    switch (message) {
        case WM_KEYDOWN:
        case WM_CHAR:
            if (wParam == VK_TAB) return OnTab(*record, message, wParam, lParam);
            // Tab has been dealt with above, so it still leaves a locked field. Other keys go on
            // to the class procedure with code 0 in place of their own.
            if (record->Flags & CF_LOCKED) wParam = 0;
            break;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDBLCLK:
            return OnMouseDown(*record, message, wParam, lParam);
        case WM_COMMAND:
            return OnGroupCommand(*record, message, wParam, lParam);
        case UM_FIELD_COMMITTED:
            SendMessageA(record->Parent, message, wParam, lParam);
            break;
        default:
            break;
    }
    return CallWindowProcA(record->ClassProc, window, message, wParam, lParam);
}

void FocusFirstTabStop(const ControlList& list) {
    for (ManagedControl* record = list.First; record != nullptr; record = record->Next) {
        if (IsTabTarget(*record)) {
            SetFocus(record->Window);
            return;
        }
    }
}

// Grows the window by its own frame, then centres it, so that the size given to CreateWindowExA
// becomes the client size. For an outer width of 426 and a client width of 420, newWidth is 852 -
// 420 = 432, which leaves 426 inside the same frame. Each call adds the frame again, so call it
// once per window.
void CentreWindow(HWND window) {
    RECT outer, client;
    GetWindowRect(window, &outer);
    GetClientRect(window, &client);
    const int width = outer.right - outer.left, height = outer.bottom - outer.top;
    const int newWidth = 2 * width - (client.right - client.left);
    const int newHeight = 2 * height - (client.bottom - client.top);
    const int x = (GetSystemMetrics(SM_CXSCREEN) - newWidth) / 2;
    const int y = (GetSystemMetrics(SM_CYSCREEN) - newHeight) / 2;
    SetWindowPos(window, nullptr, x, y, newWidth, newHeight, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
}

// Restores each class procedure and removes the property before the delete, because a parent's
// WM_DESTROY comes before its children are destroyed, and the messages they still receive must not
// reach a freed record. Windows already gone are skipped by IsWindow.
void DestroyControlList(ControlList& list) {
    ManagedControl* record = list.First;
    while (record != nullptr) {
        ManagedControl* next = record->Next;
        if (IsWindow(record->Window)) {
            SetWindowLongPtrA(record->Window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(record->ClassProc));
            RemovePropA(record->Window, kRecordProperty);
        }
        delete record;
        record = next;
    }
    list = ControlList {};
}

}  // namespace quavern::ui
