/*
 * Shows the options window and runs a message loop of its own until it is closed. The controls
 * come from one table and are bound to a working copy of the settings in an OptionsWindow on the
 * stack of ShowOptionsWindow, which the window reaches through its user data. Leaving a field
 * updates the copy; ApplyOptions writes it to the caller's settings and the ticked boxes to the
 * file associations. Destroying the window frees the controls and logo and posts the quit message
 * that ends the loop.
 */
#include "quavern/ui/options_window.h"

#include <iterator>

#include "quavern/ui/error_box.h"
#include "quavern/ui/resource.h"
#include "quavern/ui/screen_scale.h"
#include "quavern/ui/settings_registry.h"
#include "quavern/ui/text_fit.h"
#include "quavern/ui/ui_strings.h"
#include "quavern/ui/window_class.h"

namespace quavern::ui {

namespace {

using K = ControlKind;

enum class Bind { None, ExtFlags, HighQuality, VagVersion, FullScan, ScanLimit, RawPcm, RawAdpcm, DefSS2, DefVAG, DefADS, DefXA2 };

// Positions are unscaled and, for a row with a parent, relative to that group. Everything after h
// has a default, so a plain label can stop there.
struct Row {
    const char* name;
    K kind;
    const char* text;
    int parent;  // row index, -1: the window
    int x, y, w, h;
    Bind bind = Bind::None;
    uint32_t flags = 0;
    uint32_t min = 0, max = 0;
    const char* tipTitle = nullptr;
    const char* tipText = nullptr;
};

constexpr uint32_t kShow = CF_SHOW_ON_CREATE;

// Row indexes of the groups, for the parent column.
enum { Format = 0, SonyADPCM = 1, VAG = 4, PSS = 7, RAW = 12, DefaultPlay = 19, Logo = 24 };

// Row order is the creation order, the Tab order and the numbering the parent column uses. A group
// must stand before its children, because its handle is looked up when they are created, and a row
// added or removed shifts the group indexes above: frmVAG is 4 because four rows precede it.
const Row kRows[] = {
    {"frmFormat", K::Group, "Format options", -1, 8, 8, 409, 157},
    {"frmSonyADPCM", K::Group, "Sony ADPCM", Format, 8, 16, 193, 61},
    {"chkExtFlags", K::CheckBox, "Use Extended Flagging", SonyADPCM, 16, 16, 137, 17, Bind::ExtFlags, kShow, 0, 0,
     kTipExtFlagsTitle, kTipExtFlags},
    {"chkHighQuality", K::CheckBox, kHighQualityEncoder, SonyADPCM, 16, 36, 169, 17, Bind::HighQuality, kShow, 0, 0,
     kTipHighQualityTitle, kTipHighQuality},
    {"frmVAG", K::Group, "VAG", Format, 208, 16, 193, 61},
    {"lblVAGVer", K::LabelRight, "VAG Version Number: 0x", VAG, 13, 16, 121, 17},
    {"txtVAGVer", K::Edit, "", VAG, 136, 13, 25, 19, Bind::VagVersion, kShow | CF_HEX | CF_RANGE, 0, 255,
     kTipVagVerTitle, kTipVagVer},
    {"frmPSS", K::Group, "PSS", Format, 8, 84, 193, 65},
    {"chkPSSScanFull", K::CheckBox, "Scan whole file for streams", PSS, 16, 16, 153, 17, Bind::FullScan, kShow, 0, 0,
     kTipPssFullTitle, kTipPssFull},
    {"lblScanAmt", K::LabelRight, "Scan up to", PSS, 40, 36, 57, 17},
    {"txtScanAmt", K::Edit, "", PSS, 104, 33, 33, 19, Bind::ScanLimit, kShow | CF_DECIMAL | CF_RANGE, 0, 999,
     kTipScanAmtTitle, kTipScanAmt},
    {"lblScanAmtMb", K::LabelLeft, "Mb", PSS, 144, 36, 25, 17},
    {"frmRAW", K::Group, "RAW", Format, 208, 84, 193, 65},
    {"lblRAWUFreq", K::LabelRight, "Default PCM freq", RAW, 8, 19, 89, 17},
    {"txtRAWUFreq", K::Edit, "", RAW, 120, 16, 41, 19, Bind::RawPcm, kShow | CF_DECIMAL | CF_RANGE, 11025, 48000,
     kTipRawPcmTitle, kTipRawPcm},
    {"lblRAWUFreqHz", K::LabelLeft, "Hz", RAW, 168, 19, 17, 17},
    {"lblRAWCFreq", K::LabelRight, "Default ADPCM freq", RAW, 7, 43, 105, 17},
    {"txtRAWCFreq", K::Edit, "", RAW, 120, 40, 41, 19, Bind::RawAdpcm, kShow | CF_DECIMAL | CF_RANGE, 11025, 48000,
     kTipRawAdpcmTitle, kTipRawAdpcm},
    {"lblRAWCFreqHz", K::LabelLeft, "Hz", RAW, 168, 43, 17, 17},
    {"frmDefaultPlay", K::Group, "Set as default player", -1, 136, 172, 281, 57},
    {"chkDefSS2", K::CheckBox, ".SS2 Files", DefaultPlay, 16, 16, 89, 17, Bind::DefSS2, kShow, 0, 0,
     kTipDefaultPlayerTitle, kTipDefSS2},
    {"chkDefADS", K::CheckBox, ".ADS Files", DefaultPlay, 136, 16, 89, 17, Bind::DefADS, kShow, 0, 0,
     kTipDefaultPlayerTitle, kTipDefADS},
    {"chkDefVAG", K::CheckBox, ".VAG Files", DefaultPlay, 16, 32, 89, 17, Bind::DefVAG, kShow, 0, 0,
     kTipDefaultPlayerTitle, kTipDefVAG},
    {"chkDefXA2", K::CheckBox, ".XA2 Files", DefaultPlay, 136, 32, 89, 17, Bind::DefXA2, kShow, 0, 0,
     kTipDefaultPlayerTitle, kTipDefXA2},
    {"frmLogo", K::WhiteFrame, "", -1, 8, 172, 113, 89},
    {"picLogo", K::Bitmap, "", Logo, 6, 6, 101, 52},
    {"lblLogo", K::SunkenLabel, "Quavern v1.1", Logo, 6, 65, 101, 17},
    {"cmdOK", K::ButtonTab, "OK", -1, 172, 237, 77, 25},
    {"cmdApply", K::ButtonTab, "Apply", -1, 256, 237, 77, 25},
    {"cmdCancel", K::ButtonTab, "Cancel", -1, 340, 237, 77, 25, Bind::None, CF_NO_VALIDATE},
};

// Association index of each check box (table order .SS2, .VAG, .ADS, .XA2).
int AssociationOf(Bind bind) {
    // Row position cannot serve as the index, since the table lists .ADS before .VAG. The -1 for
    // other rows is what CreateOptionControls tests before it fills chkDef.
    switch (bind) {
        case Bind::DefSS2: return 0;
        case Bind::DefVAG: return 1;
        case Bind::DefADS: return 2;
        case Bind::DefXA2: return 3;
        default: return -1;
    }
}

// Hands out pointers into o, so o must outlive the controls. The scan limit and the quality go
// through variables of their own, as the field shows MiB and the box needs a 32-bit flag;
// ApplyOptions converts them. A new Bind value needs its own case, for the default uses
// AssociationOf's result as an index.
Bound BindingOf(OptionsWindow& o, Bind bind) {
    switch (bind) {
        case Bind::None: return {};
        case Bind::ExtFlags: return {BoundKind::Flag, &o.edit.ExtendedFlags};
        case Bind::HighQuality: return {BoundKind::Flag, &o.highQuality};
        case Bind::VagVersion: return {BoundKind::Number, &o.edit.VagVersion};
        case Bind::FullScan: return {BoundKind::Flag, &o.edit.PssFullScan};
        case Bind::ScanLimit: return {BoundKind::Number, &o.scanLimitMiB};
        case Bind::RawPcm: return {BoundKind::Number, &o.edit.RawPcmFrequency};
        case Bind::RawAdpcm: return {BoundKind::Number, &o.edit.RawAdpcmFrequency};
        default: return {BoundKind::Flag, &o.ticked[AssociationOf(bind)]};
    }
}

// Null until OnCreate stores the pointer and again after WM_DESTROY clears it; OptionsWindowProc
// uses default handling at those times.
OptionsWindow* OptionsOf(HWND window) {
    return reinterpret_cast<OptionsWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

bool Ticked(HWND box) { return SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }

void EnableScanLimit(OptionsWindow& o) { EnableWindow(o.txtScanAmt, Ticked(o.chkPSSScanFull) ? FALSE : TRUE); }

// Turns each row into a spec and creates its control. On a failure it stops at once; the controls
// made so far are already in o.controls, and WM_DESTROY frees them when OnCreate's -1 destroys the
// window.
bool CreateOptionControls(OptionsWindow& o) {
    HWND created[std::size(kRows)] = {};
    for (size_t i = 0; i < std::size(kRows); ++i) {
        const Row& row = kRows[i];
        const KindStyle kind = StyleOfKind(row.kind);
        ControlSpec plan {row.name, nullptr, kind.exStyle, kind.className, row.text, kind.style, row.x, row.y,
                          row.w, row.h, row.flags, row.min, row.max, BindingOf(o, row.bind), {},
                          row.tipTitle, row.tipText};
        HWND parent = row.parent < 0 ? o.window : created[row.parent];
        created[i] = CreateManagedControl(o.controls, plan, parent, o.font);
        if (created[i] == nullptr) return false;
        const std::string name = row.name;
        if (name == "chkPSSScanFull") o.chkPSSScanFull = created[i];
        if (name == "txtScanAmt") o.txtScanAmt = created[i];
        if (name == "picLogo") o.picLogo = created[i];
        if (name == "cmdOK") o.cmdOK = created[i];
        if (name == "cmdApply") o.cmdApply = created[i];
        if (name == "cmdCancel") o.cmdCancel = created[i];
        if (const int a = AssociationOf(row.bind); a >= 0) o.chkDef[a] = created[i];
    }
    return true;
}

LRESULT OnCreate(HWND window, const CREATESTRUCTA& create) {
    auto* o = static_cast<OptionsWindow*>(create.lpCreateParams);
    // Stored first, so that the messages sent while the controls are being made, and WM_DESTROY
    // after a failure, find the options.
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(o));
    o->window = window;
    CentreWindow(window);
    o->font = WindowFont();
    o->logo = LoadBitmapA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDB_LOGO));
    o->controls = ControlList {};
    if (!CreateOptionControls(*o)) return -1;
    FitControlsToText(o->controls, o->font);
    SendMessageA(o->picLogo, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(o->logo));
    EnableScanLimit(*o);
    FocusFirstTabStop(o->controls);
    return 0;
}

// The sender's handle decides, because the controls are created without ids. The null test drops
// commands that no control sent, such as a menu's. A click on chkPSSScanFull arrives through two
// group boxes, PSS and Format, each relaying it with lParam intact.
void OnCommand(OptionsWindow& o, HWND sender) {
    if (sender == nullptr) return;
    if (sender == o.cmdCancel) {
        DestroyWindow(o.window);
    } else if (sender == o.cmdOK) {
        // Applied before the window goes, since ApplyOptions reads the association boxes from
        // their windows.
        ApplyOptions(o);
        DestroyWindow(o.window);
    } else if (sender == o.cmdApply) {
        ApplyOptions(o);
    } else if (sender == o.chkPSSScanFull) {
        EnableScanLimit(o);
    }
}

bool RegisterOptionsClass(HINSTANCE instance) {
    WNDCLASSEXA existing {};
    existing.cbSize = sizeof existing;
    if (GetClassInfoExA(instance, kOptionsClass, &existing)) return true;  // once per run
    return RegisterQuavernWindowClass(instance, kOptionsClass, OptionsWindowProc);
}

}  // namespace

// Only a difference between a box and registered causes a write, and registered is updated with
// it. A second Apply without changes therefore touches no association, and a box that was unticked
// from the start removes nothing.
void ApplyOptions(OptionsWindow& o) {
    // MiB to bytes: 5 becomes 5,242,880, and the field's upper limit 999 becomes 1,047,527,424,
    // which still fits in 32 bits.
    o.edit.PssScanSize = o.scanLimitMiB << 20;
    o.edit.Quality = o.highQuality ? AdpcmQuality::High : AdpcmQuality::Standard;
    o.live = o.edit;
    for (int i = 0; i < kAssociationCount; ++i) {
        const Association& a = kAssociations[i];
        const bool ticked = Ticked(o.chkDef[i]);
        if (ticked && !o.registered[i]) {
            RegisterAssociation(a.extension, a.progId, a.description, CurrentProgramPath());
            o.registered[i] = true;
        } else if (!ticked && o.registered[i]) {
            RemoveAssociation(a.extension, a.progId);
            o.registered[i] = false;
        }
    }
}

// Everything the controls are bound to is filled before CreateWindowExA, because WM_CREATE runs
// inside that call and the controls show their values there. The window keeps a pointer to o, so
// the function must not return while it exists.
void ShowOptionsWindow(HWND owner, PlayerSettings& settings) {
    OptionsWindow o {settings};
    for (int i = 0; i < kAssociationCount; ++i) {
        o.registered[i] = IsAssociated(kAssociations[i].extension, kAssociations[i].progId);
        o.ticked[i] = o.registered[i] ? 1 : 0;
    }
    // Whole MiB only, rounded down: 1,572,864 bytes is shown as 1, and Apply writes back
    // 1,048,576.
    o.scanLimitMiB = settings.PssScanSize >> 20;
    o.highQuality = settings.Quality == AdpcmQuality::High ? 1 : 0;
    o.edit = settings;

    HINSTANCE instance = GetModuleHandleA(nullptr);
    if (!RegisterOptionsClass(instance)) {
        ShowErrorWithReason(kErrRegisterOptions, GetLastError());
        return;
    }
    // A close box, which cancels as Esc does.
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
    HWND window = CreateWindowExA(0, kOptionsClass, kOptionsTitle, style, CW_USEDEFAULT, CW_USEDEFAULT,
                                  ScaleToScreen(426), ScaleToScreen(269), owner, nullptr, instance, &o);
    if (window == nullptr) {
        const DWORD error = GetLastError();
        // A window that failed in its creation has been destroyed, and its quit message must
        // not end the main window's loop.
        MSG quit {};
        PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
        ShowErrorWithReason(kErrCreateOptions, error);
        return;
    }
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    MSG message {};
    // Serves all windows of the thread, so the owner keeps receiving its messages, and ends when
    // the WM_QUIT posted from WM_DESTROY arrives. Tab needs no IsDialogMessage, since
    // ManagedControlProc moves the focus itself.
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        // The key goes to the focused child, not to OptionsWindowProc, so it is caught here. Esc
        // pressed in another window of the thread goes through.
        if (message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE &&
            (message.hwnd == window || IsChild(window, message.hwnd))) {
            DestroyWindow(window);  // Esc cancels
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

LRESULT CALLBACK OptionsWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) return OnCreate(window, *reinterpret_cast<CREATESTRUCTA*>(lParam));
    OptionsWindow* o = OptionsOf(window);
    if (o == nullptr) return DefWindowProcA(window, message, wParam, lParam);
    switch (message) {
        case WM_COMMAND:
            OnCommand(*o, reinterpret_cast<HWND>(lParam));
            return 0;
        case WM_CLOSE:
            DestroyWindow(window);  // the close box cancels
            return 0;
        case WM_DESTROY:
            if (o->logo != nullptr) DeleteObject(o->logo);
            o->logo = nullptr;
            // The children still exist at this point, so their class procedures can be put back
            // before the records go.
            DestroyControlList(o->controls);
            SetWindowLongPtrA(window, GWLP_USERDATA, 0);
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace quavern::ui
