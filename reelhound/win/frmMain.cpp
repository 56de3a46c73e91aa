/*
 * Builds and runs the main window: it creates the controls, binds one reader plugin, starts jobs
 * and reports how they ended. Messages come through WindowProc to Handle, which passes clicks on
 * to OnCommand. A job runs on this same thread inside RunJob and calls back through the WindowHost
 * methods, so messages can arrive while it is still working. For that time jobRunning_, the
 * disabled busy set and closePending_ keep a second job, a plugin change and the window's
 * destruction out. Stopping is a request: KeepRunning is cleared and the job leaves its loop by
 * itself.
 */
#include "reelhound/win/frmMain.h"

#include <commctrl.h>
#include <shellapi.h>

#include <shlobj.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "platform/system.h"
#include "media/ascii.h"
#include "reelhound/core/list_file.h"
#include "reelhound/isoplugin/image_choice.h"
#include "reelhound/win/control_ids.h"
#include "reelhound/win/list_file_dialog.h"
#include "reelhound/win/message_pump.h"
#include "reelhound/win/movie_extraction.h"
#include "reelhound/win/replace_box.h"
#include "reelhound/win/save_path.h"
#include "reelhound/win/texts.h"

namespace rhwin {

namespace {

constexpr COLORREF kLogBlack = RGB(0, 0, 0);
constexpr COLORREF kLogGreen = RGB(128, 255, 128);
// In the same unscaled units as the rows of kControls; Create and CreateControls pass both through
// fit_.Scale.
constexpr int kClientWidth = 796, kClientHeight = 622;
// The progress bar counts hundredths of a percent, as finely as the caption writes it.
constexpr int kProgressSteps = 10000;

// Positions are unscaled and relative to the client area. The style leaves out WS_CHILD and
// WS_VISIBLE, which CreateControls adds to every row.
struct ControlRow {
    int id;
    const char* windowClass;
    const char* text;
    DWORD style;
    int x, y, width, height;
};

constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP;
constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
constexpr DWORD kFrame = BS_GROUPBOX;
constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;

// The window's controls, frame by frame. Frames come before their contents so that the contents
// are drawn over them.
const ControlRow kControls[] = {
    {picLogo, "Static", "", SS_OWNERDRAW, 8, 4, 172, 57},
    {linDecoration, "Static", "", SS_ETCHEDHORZ, 188, 58, 200, 2},

    {frmPlugin, "Button", text::kFramePlugin, kFrame, 8, 64, 380, 82},
    {lblPlugin, "Static", text::kPluginLabel, SS_LEFT, 18, 87, 50, 18},
    {cboPlugins, "ComboBox", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 72, 83, 176, 200},
    // The disc image the image plugin is set to (its file name), beside the plugin it belongs to.
    {lblImage, "Static", "", SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS, 254, 87, 124, 18},
    {cmdConfig, "Button", text::kConfigure, kButton, 18, 112, 115, 26},
    {cmdTest, "Button", text::kTest, kButton, 140, 112, 115, 26},
    {cmdAbout, "Button", text::kAbout, kButton, 262, 112, 116, 26},

    {frmSearch, "Button", text::kFrameSearch, kFrame, 8, 150, 380, 98},
    {lblFrom, "Static", text::kExtractFrom, SS_LEFT, 18, 172, 76, 18},
    {txtFSect, "Edit", text::kZero, kEdit, 96, 169, 110, 22},
    {lblTo, "Static", text::kTo, SS_CENTER, 208, 172, 24, 18},
    {txtLSect, "Edit", text::kZero, kEdit, 234, 169, 110, 22},
    {chkAlternative, "Button", text::kUseMethod2, kCheck, 18, 197, 360, 20},
    {chkDetectSectors, "Button", text::kDetectSectors, kCheck, 18, 220, 360, 20},

    {frmTools, "Button", text::kFrameTools, kFrame, 8, 252, 380, 150},
    {cmdStart, "Button", text::kStartSearching, kButton, 18, 272, 176, 28},
    {cmdStop, "Button", text::kStop, kButton | WS_DISABLED, 202, 272, 176, 28},
    {cmdExtract, "Button", text::kExtractChecked, kButton, 18, 303, 176, 28},
    {cmdRange, "Button", text::kExtractRange, kButton, 202, 303, 176, 28},
    {cmdImport, "Button", text::kImport, kButton, 18, 334, 176, 28},
    {cmdExport, "Button", text::kExport, kButton, 202, 334, 176, 28},
    {cmdExit, "Button", text::kExit, kButton, 18, 365, 360, 28},

    {frmReadMode, "Button", text::kFrameReadMode, kFrame, 8, 406, 380, 68},
    {optUser, "Button", text::kRead2048, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 18, 425, 80, 20},
    {optFull, "Button", text::kRead2352, BS_AUTORADIOBUTTON, 110, 425, 80, 20},
    {lblReadModeNote, "Static", text::kReadModeNote, SS_LEFT | WS_GROUP, 18, 449, 360, 18},

    {frmSettings, "Button", text::kFrameSettings, kFrame, 8, 478, 380, 72},
    {chkBlackBg, "Button", text::kBlackBg, kCheck, 18, 497, 260, 20},
    {chkAnimation, "Button", text::kEnableAnimation, kCheck, 18, 521, 200, 20},
    {cmdClearAnimation, "Button", text::kClear, kButton, 290, 517, 88, 26},

    {frmAbout, "Button", text::kFrameAbout, kFrame, 8, 554, 380, 60},
    {cmdCredits, "Button", text::kCredits, kButton, 18, 574, 360, 28},

    {frmExtract, "Button", text::kFrameExtract, kFrame, 396, 4, 392, 300},
    {lblPath, "Static", text::kPathLabel, SS_LEFT, 406, 20, 190, 16},
    {txtEPath, "Edit", text::kDefaultPath, kEdit, 406, 38, 182, 22},
    {cmdBrowsePath, "Button", text::kBrowsePath, kButton, 592, 36, 68, 26},
    {cmdPathsNote, "Button", text::kNoteAboutPaths, kButton, 664, 36, 114, 26},
    {cmdCAll, "Button", text::kCheckAll, kButton, 406, 66, 78, 26},
    {cmdCNone, "Button", text::kNone, kButton, 488, 66, 62, 26},
    {cmdCInvert, "Button", text::kInvert, kButton, 554, 66, 62, 26},
    {cmdCSel, "Button", text::kSelected, kButton, 620, 66, 72, 26},
    {cmdClearList, "Button", text::kClearList, kButton, 696, 66, 82, 26},
    {lvwStreams, WC_LISTVIEWA, "", LVS_REPORT | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP, 406, 96, 372, 150},
    {chkMovies, "Button", text::kSaveMovies, kCheck, 406, 250, 250, 20},
    // The running job's percentage, shown only while a job runs.
    {prgJob, PROGRESS_CLASSA, "", PBS_SMOOTH, 406, 278, 258, 16},
    {cmdOpenFolder, "Button", text::kOpenFolder, kButton | WS_DISABLED, 670, 273, 108, 26},

    {frmAnimation, "Button", text::kFrameAnimation, kFrame, 396, 308, 392, 136},
    {picAni, kAnimationClass, "", WS_BORDER, 406, 328, 372, 106},

    {frmProcess, "Button", text::kFrameProcess, kFrame, 396, 448, 392, 166},
    {txtLog, "Edit", text::kLogStart,
     ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 406, 466, 372, 110},
    {chkScrollCon, "Button", text::kScrollCon, kCheck, 406, 584, 220, 20},
    {cmdClearLog, "Button", text::kClearLog, kButton, 640, 580, 138, 26},
};

// The controls that start jobs or act on the plugin; a job disables them (and the plugin list,
// so that no pick shuts the plugin down under the job) and enables Stop.
const int kBusySet[] = {cmdConfig, cmdTest, cmdAbout, txtFSect, txtLSect, cmdExtract,
                        cmdExport, cmdImport, cmdStart, cmdRange, cboPlugins};

// The reported length leaves out the terminating zero, so the buffer has one character more and is
// cut back afterwards: a text of 3 characters is fetched into 4 and resized to 3.
std::string TextOf(HWND control) {
    const int length = GetWindowTextLengthA(control);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    GetWindowTextA(control, text.data(), length + 1);
    text.resize(static_cast<size_t>(std::max(0, length)));
    return text;
}

// A null module means the running program. The result has no separator at its end, so callers add
// one before a file name: "C:\Tools\a.exe" gives "C:\Tools".
std::string ProgramFolder() {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string self(path, length);
    return self.substr(0, self.find_last_of("\\/"));
}

// The returned count includes the terminating zero, so more than 1 means there is at least one
// character; otherwise the default of the format stays. The decimal separator keeps its first
// character only, the time separator its whole text.
reelhound::NumberFormat LocaleNumberFormat() {
    reelhound::NumberFormat format;
    char text[8] = "";
    if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, text, sizeof text) > 1) format.decimalSeparator = text[0];
    if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STIME, text, sizeof text) > 1) format.timeSeparator = text;
    return format;
}

// The log box is read-only: Tab and Enter move on through the window rather than stay in it.
LRESULT CALLBACK LogBoxKeys(HWND box, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    // The edit control answers first and the two key flags are then taken out of its answer, so
    // its other wishes, such as the arrow keys, still hold.
    const LRESULT result = DefSubclassProc(box, message, wParam, lParam);
    if (message == WM_GETDLGCODE) return result & ~static_cast<LRESULT>(DLGC_WANTALLKEYS | DLGC_WANTTAB);
    return result;
}

}  // namespace

MainWindow::MainWindow() = default;

// A bitmap cannot be deleted while it is selected into a device context. The old one is therefore
// selected back first, then the context goes, then the bitmap. The tests cover a window whose
// creation never got as far as making them.
MainWindow::~MainWindow() {
    if (aniDc_) {
        SelectObject(aniDc_, aniOldBitmap_);
        DeleteDC(aniDc_);
    }
    if (aniBitmap_) DeleteObject(aniBitmap_);
    if (blackBrush_) DeleteObject(blackBrush_);
}

// Has to succeed before Create: the main window needs the first class, and the picAni row of
// kControls names the second.
bool MainWindow::RegisterClasses(HINSTANCE instance) {
    WNDCLASSEXA main {};
    main.cbSize = sizeof main;
    main.lpfnWndProc = WindowProc;
    main.hInstance = instance;
    main.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // Windows takes a system colour index plus one in place of a brush handle here.
    main.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    main.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(1));
    main.lpszClassName = kMainWindowClass;
    WNDCLASSEXA ani {};
    ani.cbSize = sizeof ani;
    ani.lpfnWndProc = AnimationProc;
    ani.hInstance = instance;
    ani.hCursor = LoadCursor(nullptr, IDC_ARROW);
    ani.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    ani.lpszClassName = kAnimationClass;
    return RegisterClassExA(&main) && RegisterClassExA(&ani);
}

// The object itself travels as the last argument and comes back in WM_NCCREATE. The result is null
// when OnCreate fails, because WM_CREATE then answers -1.
HWND MainWindow::Create(HINSTANCE instance) {
    instance_ = instance;
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    const WindowFit::Placement place = fit_.Place(style, fit_.Scale(kClientWidth), fit_.Scale(kClientHeight));
    return CreateWindowExA(0, kMainWindowClass, text::kWindowCaption, place.style, place.x, place.y, place.width,
                           place.height, nullptr, nullptr, instance, this);
}

LRESULT CALLBACK MainWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Stored this early because CreateWindowExA has not returned yet when WM_CREATE arrives, and
    // OnCreate already needs window_. Messages that come even before this one find no object and
    // get the default handling.
    if (message == WM_NCCREATE) {
        auto* self = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        self->window_ = window;
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    return self ? self->Handle(message, wParam, lParam) : DefWindowProcA(window, message, wParam, lParam);
}

LRESULT MainWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            // With -1 Windows gives up the window and CreateWindowExA returns null.
            return OnCreate() ? 0 : -1;
        case WM_COMMAND:
            OnCommand(LOWORD(wParam), HIWORD(wParam));
            return 0;
        case WM_NOTIFY:
            return OnNotify(*reinterpret_cast<const NMHDR*>(lParam));
        case WM_TIMER:
            if (wParam == kAnimationTimer) OnTimer();
            return 0;
        case WM_HSCROLL:
        case WM_VSCROLL:
            // A zero lParam means the window's own scroll bars; a scroll bar control would send
            // its handle.
            if (lParam == 0) fit_.OnScroll(window_, message == WM_HSCROLL ? SB_HORZ : SB_VERT, wParam);
            return 0;
        // A read-only edit control asks for its colours with the static message, so the log box
        // arrives by that one. Other controls fall through to the default colours.
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLOREDIT:
            if (reinterpret_cast<HWND>(lParam) == Item(txtLog)) {
                if (HBRUSH brush = OnLogColour(reinterpret_cast<HDC>(wParam))) return reinterpret_cast<LRESULT>(brush);
            }
            break;
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            if (item->CtlID == static_cast<UINT>(picLogo)) {
                // The logo: the program's name in white on a dark blue plate.
                HBRUSH plate = CreateSolidBrush(RGB(24, 40, 96));
                FillRect(item->hDC, &item->rcItem, plate);
                DeleteObject(plate);
                SetBkMode(item->hDC, TRANSPARENT);
                SetTextColor(item->hDC, RGB(255, 255, 255));
                RECT area = item->rcItem;
                DrawTextA(item->hDC, text::kProgramName, -1, &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
                return TRUE;
            }
            break;
        }
        case WM_DROPFILES:
            OnDropFiles(reinterpret_cast<HDROP>(wParam));
            return 0;
        case UM_PREVIEW:
            if (preview_) preview_->Update(session_->streams, *cdvd_, session_->PluginInitialized);
            return 0;
        case WM_CLOSE:
            OnClose();
            return 0;
        case WM_QUERYENDSESSION:
            // Only asks a running job to stop. The session may still go on if another program
            // refuses, so the closing itself waits for WM_ENDSESSION with a nonzero wParam.
            session_->KeepRunning = false;
            return TRUE;
        case WM_ENDSESSION:
            // Windows is ending: close as for the close box, so the plugin is shut down and the log kept.
            if (wParam) OnClose();
            return 0;
        case WM_DESTROY:
            OnDestroy();
            return 0;
    }
    return DefWindowProcA(window_, message, wParam, lParam);
}

// The preview and the animation share this one panel: the preview is painted while it is showing,
// otherwise the bitmap with the lines is copied. The owning object is found through the parent
// window, as the panel stores none of its own.
LRESULT CALLBACK MainWindow::AnimationProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        // BeginPaint and EndPaint run even when there is nothing to draw; without them the area
        // stays invalid and WM_PAINT comes again and again.
        HDC dc = BeginPaint(window, &paint);
        auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrA(GetParent(window), GWLP_USERDATA));
        if (self && self->preview_ && self->preview_->Showing()) {
            self->preview_->Paint(dc);
        } else if (self && self->aniDc_) {
            BitBlt(dc, 0, 0, self->aniWidth_, self->aniHeight_, self->aniDc_, 0, 0, SRCCOPY);
        }
        EndPaint(window, &paint);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// The order matters. The controls come first because the log, the list view and the message boxes
// use their windows; the session is built on cdvd_ and log_, and the list view on the session's
// streams. The plugin must be bound before ShowImageChoice can ask which one it is.
bool MainWindow::OnCreate() {
    CreateControls();
    folder_ = ProgramFolder();
    cdvd_ = std::make_unique<ReaderCdvd>(reader_);
    log_ = std::make_unique<LogConsole>(Item(txtLog), [this] { return Checked(chkScrollCon); });
    session_ = std::make_unique<reelhound::ReelhoundSession>(*cdvd_, *log_, clock_);
    session_->numberFormat = LocaleNumberFormat();
    session_->tellOutcome = true;
    listView_ = std::make_unique<StreamListView>(Item(lvwStreams), session_->streams, fit_.Dpi(),
                                                 session_->numberFormat);

    if (!BindPlugins()) {
        exitCode_ = 1;
        return false;
    }
    ApplySettings();
    ShowImageChoice();
    DragAcceptFiles(window_, TRUE);
    if (!OpenLog()) {
        // The window will not exist, so its unload step will not run: shut the plugin down here.
        reader_.Shutdown();
        session_->PluginInitialized = false;
        exitCode_ = 1;
        return false;
    }
    return true;
}

void MainWindow::CreateControls() {
    font_ = fit_.Font();
    for (const ControlRow& row : kControls) {
        // For a child window the menu argument carries the control's id, which WM_COMMAND later
        // reports back to OnCommand.
        HWND control = CreateWindowExA(0, row.windowClass, row.text, WS_CHILD | WS_VISIBLE | row.style,
                                       fit_.Scale(row.x), fit_.Scale(row.y), fit_.Scale(row.width),
                                       fit_.Scale(row.height), window_,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(row.id)), instance_, nullptr);
        SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    }
    // Must match the scale that Progress uses. The bar stays hidden until SetBusy shows it.
    SendMessageA(Item(prgJob), PBM_SETRANGE32, 0, kProgressSteps);
    ShowWindow(Item(prgJob), SW_HIDE);
    // Plugin names may be longer than the box is wide.
    SendMessageA(Item(cboPlugins), CB_SETDROPPEDWIDTH, fit_.Scale(306), 0);
    // The log is never trimmed: lift the edit control's small default limit.
    SendMessageA(Item(txtLog), EM_SETLIMITTEXT, 0, 0);
    // Lets LogBoxKeys see the box's messages before the edit control does.
    SetWindowSubclass(Item(txtLog), LogBoxKeys, 0, 0);
    fit_.SetUpScrollBars(window_, fit_.Scale(kClientWidth), fit_.Scale(kClientHeight));
    sectorYield_.dialog = window_;
    blackBrush_ = CreateSolidBrush(kLogBlack);

    // The lines are drawn into a bitmap in memory and copied on painting, so trails drawn earlier
    // survive when the panel is covered and uncovered.
    animation_ = Item(picAni);
    RECT inner;
    GetClientRect(animation_, &inner);
    aniWidth_ = inner.right;
    aniHeight_ = inner.bottom;
    HDC screen = GetDC(animation_);
    aniDc_ = CreateCompatibleDC(screen);
    // Made compatible with the panel's context, not with aniDc_: a new memory context holds a
    // monochrome bitmap, and the copy would be without colours.
    aniBitmap_ = CreateCompatibleBitmap(screen, aniWidth_, aniHeight_);
    ReleaseDC(animation_, screen);
    // The bitmap that was in the context is kept for the destructor to put back.
    aniOldBitmap_ = SelectObject(aniDc_, aniBitmap_);
    // The contents of a new bitmap are not defined, so it is painted black before it can be shown.
    ClearAnimation();
    preview_ = std::make_unique<PreviewPanel>(animation_, window_, font_, aniWidth_, aniHeight_, fit_.Dpi());
}

// Start-up steps 1 to 5 of the plugin binding; false when the program cannot go on.
bool MainWindow::BindPlugins() {
    // A relative name, such as the log.txt that OpenLog opens, is then looked up beside the
    // program wherever it was started from.
    SetCurrentDirectoryA(folder_.c_str());
    std::string problem;
    if (!reader_.Load(folder_, problem)) {
        Box(text::kNoReader + problem, MB_OK | MB_ICONERROR);
        return false;
    }
    PluginFiles = EnumeratePlugins(reader_, folder_);
    HWND list = Item(cboPlugins);
    // The box has no sorting style, so an entry's position in it equals its index in PluginFiles.
    // SelectPlugin and boundIndex_ rely on that.
    for (const PluginEntry& plugin : PluginFiles) {
        SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(plugin.display.c_str()));
    }
    if (PluginFiles.empty()) {
        Box(text::kNoPlugin, MB_OK | MB_ICONERROR);
        return false;
    }
    int chosen = FindPlugin(PluginFiles, settings_.Read(setting::kReader, ""));
    if (chosen < 0) {
        // A stored name that is missing or no longer usable is replaced by the first plugin.
        chosen = 0;
        StoreSetting(setting::kReader, PluginFiles[0].file);
    }
    SendMessageA(list, CB_SETCURSEL, chosen, 0);
    boundIndex_ = chosen;
    reader_.WrapLoad(PluginFiles[static_cast<size_t>(chosen)].file);
    // A failing Init is reported but does not end the start-up. The plugin counts as initialised
    // either way, so a job can be tried and Shutdown will be called for it.
    if (reader_.Init() != 0) Box(text::kInitFailed, MB_OK | MB_ICONERROR);
    session_->PluginInitialized = true;
    return true;
}

void MainWindow::ApplySettings() {
    struct Flag {
        int control;
        const char* name;
        const char* fallback;
    };
    // The last column applies when nothing is stored yet.
    const Flag flags[] = {{chkAlternative, setting::kAlternate, setting::kFalse},
                          {chkAnimation, setting::kAnimation, setting::kTrue},
                          {chkBlackBg, setting::kBlackBg, setting::kTrue},
                          {chkDetectSectors, setting::kDetectSectors, setting::kTrue},
                          {chkScrollCon, setting::kScrollCon, setting::kTrue},
                          {chkMovies, setting::kSaveMovies, setting::kFalse}};
    // Any stored text other than kTrue leaves the box unchecked.
    for (const Flag& f : flags) SetChecked(f.control, settings_.Read(f.name, f.fallback) == setting::kTrue);

    const std::string full = settings_.Read(setting::kFullSectors, "");
    // A missing or unknown value is written back as kFalse, so the setting holds one of the two
    // from then on.
    if (full != setting::kTrue && full != setting::kFalse) StoreSetting(setting::kFullSectors, setting::kFalse);
    // Both buttons are set, because BM_SETCHECK does not clear the other button of the group as a
    // click does.
    SetChecked(optFull, full == setting::kTrue);
    SetChecked(optUser, full != setting::kTrue);

    // Without a stored path the box keeps the default from kControls. storedPath_ remembers what
    // the settings hold, so StoreSavePath writes only a changed text.
    if (const auto path = settings_.Read(setting::kSavePath)) {
        SetWindowTextA(Item(txtEPath), path->c_str());
        storedPath_ = *path;
    }

    if (Checked(chkAnimation)) SetTimer(window_, kAnimationTimer, kAnimationTimerInterval, nullptr);
    ApplyLogColours();
}

bool MainWindow::OpenLog() {
    if (!log_->OpenFile("log.txt")) {
        Box(text::kNoLogFile + platform::SystemErrorText(log_->FileError()), MB_OK | MB_ICONERROR);
        return false;
    }
    // OnClose and OnDestroy go by this flag.
    logOpen_ = true;
    return true;
}

void MainWindow::OnCommand(int id, int code) {
    // Enter and Esc arrive as these two ids when the window's messages go through the dialog key
    // handling; neither belongs to a control here.
    if (id == IDOK || id == IDCANCEL) {
        OnDialogKey(id);
        return;
    }
    // Handled ahead of the BN_CLICKED test, since the notifications of a list box use codes of
    // their own.
    if (id == cboPlugins) {
        if (code == CBN_SELCHANGE) SelectPlugin();
        return;
    }
    // Drops the other notifications, such as those the edit boxes send on each change of text or
    // focus.
    if (code != BN_CLICKED) return;
    // A disabled control can still be reached by a posted message; during a job the busy set does
    // nothing, so no job, dialog or plugin call runs nested inside the running job.
    if (jobRunning_ && std::find(std::begin(kBusySet), std::end(kBusySet), id) != std::end(kBusySet)) return;
    using namespace reelhound;
    switch (id) {
        case cmdConfig:
            // The preview works through the same cdvd_, so it is held while the plugin shows a
            // window of its own, and likewise for About and Test.
            preview_->Hold(true);
            reader_.Configure();
            // The image plugin's settings window may have chosen another image.
            ShowImageChoice();
            preview_->Hold(false);
            break;
        case cmdAbout:
            preview_->Hold(true);
            reader_.About();
            preview_->Hold(false);
            break;
        case cmdTest:
            preview_->Hold(true);
            PluginTest();
            preview_->Hold(false);
            break;
        case cmdStart:
            // Both searches have the signature RunJob takes, so the check box only decides which
            // function is passed. The movie box does the same for the extraction below.
            RunJob(Checked(chkAlternative) ? SearchStreamsMethod2 : SearchStreamsMethod1);
            break;
        case cmdExtract: RunJob(Checked(chkMovies) ? ExtractCheckedMovies : ExtractCheckedStreams); break;
        case cmdRange: RunJob(ExtractSectorRange); break;
        // The job is still on the stack at this point; it returns to RunJob after it has seen the
        // flag.
        case cmdStop: session_->KeepRunning = false; break;
        // Posted rather than called, so this click is fully handled before the window is
        // destroyed.
        case cmdExit: PostMessageA(window_, WM_CLOSE, 0, 0); break;
        case cmdImport:
            ImportList();
            // The rows have changed, so what the preview shows may no longer belong to the list.
            preview_->Request();
            break;
        case cmdExport: ExportList(); break;
        case optFull: StoreSetting(setting::kFullSectors, setting::kTrue); break;
        case optUser: StoreSetting(setting::kFullSectors, setting::kFalse); break;
        case chkAlternative: StoreCheck(id, setting::kAlternate); break;
        case chkDetectSectors: StoreCheck(id, setting::kDetectSectors); break;
        case chkScrollCon: StoreCheck(id, setting::kScrollCon); break;
        case chkMovies: StoreCheck(id, setting::kSaveMovies); break;
        case chkBlackBg:
            StoreCheck(id, setting::kBlackBg);
            ApplyLogColours();
            break;
        case chkAnimation:
            StoreCheck(id, setting::kAnimation);
            if (Checked(chkAnimation)) {
                SetTimer(window_, kAnimationTimer, kAnimationTimerInterval, nullptr);
            } else {
                // Only the movement stops; the lines drawn so far stay until they are cleared.
                KillTimer(window_, kAnimationTimer);
            }
            break;
        case cmdClearAnimation: ClearAnimation(); break;
        case cmdClearLog: log_->Clear(); break;
        case cmdCAll: session_->streams.CheckAll(); break;
        case cmdCNone: session_->streams.CheckNone(); break;
        case cmdCInvert: session_->streams.InvertChecks(); break;
        case cmdCSel: session_->streams.CheckSelected(); break;
        case cmdClearList:
            session_->streams.Clear();
            preview_->Request();
            break;
        case cmdPathsNote: Box(text::kNotePaths, MB_OK | MB_ICONINFORMATION, text::kNotePathsTitle); break;
        case cmdCredits: ShowCredits(); break;
        case cmdBrowsePath: BrowseForFolder(); break;
        case cmdOpenFolder: OpenSavedFolder(); break;
    }
}

// Esc without a running job does nothing, so it cannot close the window by accident. Enter acts
// only in the three boxes named below.
void MainWindow::OnDialogKey(int id) {
    if (id == IDCANCEL) {
        // Esc stops the running job, as Stop does.
        if (jobRunning_) session_->KeepRunning = false;
        return;
    }
    // Enter in a sector box searches, in the path box extracts the checked streams.
    const HWND focus = GetFocus();
    int button = 0;
    if (focus == Item(txtFSect) || focus == Item(txtLSect)) button = cmdStart;
    if (focus == Item(txtEPath)) button = cmdExtract;
    // During a job both buttons are disabled, which keeps Enter from starting another.
    if (button != 0 && IsWindowEnabled(Item(button))) {
        // RunJob remembers the focused control as the starter, so the focus returns to the button
        // after the job.
        SetFocus(Item(button));
        OnCommand(button, BN_CLICKED);
    }
}

void MainWindow::OnDropFiles(HDROP drop) {
    char path[MAX_PATH * 4] = "";
    // Index 0 asks for the first file only; further files of the same drop are ignored. A result
    // of 0 means no name was given.
    const bool one = DragQueryFileA(drop, 0, path, sizeof path) > 0;
    // Releases the memory of the drop, so it comes before every return.
    DragFinish(drop);
    if (!one || jobRunning_) return;
    const std::string& plugin = PluginFiles[static_cast<size_t>(boundIndex_)].file;
    if (!ImagePluginBound()) {
        Box(text::kDropNeedsImagePlugin, MB_OK | MB_ICONINFORMATION);
        return;
    }
    // The image plugin reads its image from the file beside it when it opens the disc.
    if (!isoplugin::WriteImageChoice(isoplugin::ChoiceFileFor(folder_ + "\\" + plugin), path)) {
        Box(text::kDropNotKept + platform::SystemErrorText(GetLastError()), MB_OK | MB_ICONERROR);
        return;
    }
    reelhound::LogPrint(*session_, text::kDroppedImage + std::string(path));
    // The label and the preview both depend on the chosen image, so both are renewed once the
    // choice is written.
    ShowImageChoice();
    preview_->Reload();
}

void MainWindow::SelectPlugin() {
    const LRESULT picked = SendMessageA(Item(cboPlugins), CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL gives -1 when nothing is selected.
    if (picked < 0 || static_cast<size_t>(picked) >= PluginFiles.size()) return;
    if (jobRunning_) {
        // The list is disabled during a job; should a pick get through, the job keeps its plugin.
        SendMessageA(Item(cboPlugins), CB_SETCURSEL, boundIndex_, 0);
        return;
    }
    boundIndex_ = static_cast<int>(picked);
    const std::string& file = PluginFiles[static_cast<size_t>(picked)].file;
    // Has to come while reader_ still has the old plugin; after WrapLoad the call would no longer
    // be for it. The flag is down in between, so nothing treats a half-changed reader as ready.
    if (session_->PluginInitialized) reader_.Shutdown();
    session_->PluginInitialized = false;
    StoreSetting(setting::kReader, file);
    reader_.WrapLoad(file);
    if (reader_.Init() != 0) Box(text::kInitFailed, MB_OK | MB_ICONERROR);
    session_->PluginInitialized = true;
    ShowImageChoice();
    preview_->Reload();
}

bool MainWindow::ImagePluginBound() const {
    if (PluginFiles.empty()) return false;
    const std::string& plugin = PluginFiles[static_cast<size_t>(boundIndex_)].file;
    // Compared in lower case, because Windows file names do not differ by case.
    return media::LowerAscii(plugin) == media::LowerAscii(text::kImagePluginFile);
}

// With another plugin bound the name stays empty, which clears the label of the earlier image.
void MainWindow::ShowImageChoice() {
    std::string name;
    if (ImagePluginBound()) {
        const std::string& plugin = PluginFiles[static_cast<size_t>(boundIndex_)].file;
        name = FileNameOf(isoplugin::ReadImageChoice(isoplugin::ChoiceFileFor(folder_ + "\\" + plugin)));
    }
    SetWindowTextA(Item(lblImage), name.c_str());
}

namespace {

// The chooser opens at the folder the save path names, when there is one.
int CALLBACK ChooserOpened(HWND chooser, UINT message, LPARAM, LPARAM start) {
    // TRUE says that the last argument is a path text and not an item list.
    if (message == BFFM_INITIALIZED && start != 0) SendMessageA(chooser, BFFM_SETSELECTIONA, TRUE, start);
    return 0;
}

}  // namespace

void MainWindow::BrowseForFolder() {
    const std::string typed = TextOf(Item(txtEPath));
    std::string start = FolderOfDestination(typed);
    // "C:\FMV\" names the folder C:\FMV; the chooser wants it without the separator, a root with it.
    if (start.size() > 3 && (start.back() == '\\' || start.back() == '/')) start.pop_back();
    // Receives only the display name of the pick, which is not a path; the path comes from the
    // item list below.
    char chosen[MAX_PATH] = "";
    BROWSEINFOA info {};
    info.hwndOwner = window_;
    info.pszDisplayName = chosen;
    info.lpszTitle = text::kBrowseTitle;
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE | BIF_EDITBOX;
    info.lpfn = ChooserOpened;
    // Points into start, which therefore has to live until the chooser has returned.
    info.lParam = start.empty() ? 0 : reinterpret_cast<LPARAM>(start.c_str());
    LPITEMIDLIST picked = SHBrowseForFolderA(&info);
    if (picked == nullptr) return;  // cancelled
    char folder[MAX_PATH] = "";
    // Some places in the shell have no path on disk; for those the conversion fails and the box
    // keeps its text.
    const bool onDisk = SHGetPathFromIDListA(picked, folder) && folder[0] != '\0';
    // The returned item list belongs to the caller and is freed before either way out.
    CoTaskMemFree(picked);
    if (!onDisk) {
        Box(text::kNotAFolder, MB_OK | MB_ICONINFORMATION);
        return;
    }
    SetWindowTextA(Item(txtEPath), PathInFolder(typed, folder).c_str());
}

void MainWindow::OpenSavedFolder() {
    if (savedFolder_.empty()) return;
    // The folder is handed to the shell as a path to open, never inside a command line.
    SHELLEXECUTEINFOA info {};
    info.cbSize = sizeof info;
    // The shell shows no error box of its own, so the message below is the only one.
    info.fMask = SEE_MASK_FLAG_NO_UI;
    info.hwnd = window_;
    info.lpVerb = "open";
    info.lpFile = savedFolder_.c_str();
    info.nShow = SW_SHOWNORMAL;
    // Checked first because the shell would open whatever has this name, even a file. A missing
    // folder gives the system's own error, something else of that name gives ERROR_DIRECTORY.
    const DWORD attributes = GetFileAttributesA(savedFolder_.c_str());
    DWORD error = 0;
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error = attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : ERROR_DIRECTORY;
    } else if (!ShellExecuteExA(&info)) {
        error = GetLastError();
    }
    if (error != 0) {
        Box(text::kOpenFolderFailed + savedFolder_ + text::kReason + platform::SystemErrorText(error),
            MB_OK | MB_ICONERROR);
    }
}

void MainWindow::FilesSaved(const std::string& folder) {
    // Kept whole: the current folder may change before the button is pressed.
    char full[MAX_PATH * 4] = "";
    const DWORD length = GetFullPathNameA(folder.c_str(), sizeof full, full, nullptr);
    // When the buffer is too small, the function returns the size it needs instead of the length,
    // so only a smaller value means success. Otherwise the folder is kept as it was given.
    savedFolder_ = length > 0 && length < sizeof full ? std::string(full, length) : folder;
    // Handed over without its last separator (a root such as C:\ keeps it): a handler that puts
    // the path in quotes would otherwise read its \" as a quote.
    if (savedFolder_.size() > 3 && (savedFolder_.back() == '\\' || savedFolder_.back() == '/')) savedFolder_.pop_back();
    EnableWindow(Item(cmdOpenFolder), TRUE);
}

void MainWindow::Progress(double percentage) {
    // Keeps a percentage that runs a little below 0 or above 100 inside the bar's range.
    const double shown = std::clamp(percentage, 0.0, 100.0);
    // 37.5 percent becomes 37.5 x 10000 / 100 = 3750 steps.
    SendMessageA(Item(prgJob), PBM_SETPOS, static_cast<WPARAM>(std::lround(shown * kProgressSteps / 100.0)), 0);
}

void MainWindow::PluginTest() {
    const int32_t result = reader_.Test();
    Box(text::kTestReturned + std::to_string(result), MB_OK);
}

// Runs one job from start to end on the calling thread. The path is stored and the failed reads
// are set to zero before it; focus, caption and reports follow after it. Destroying the window has
// to stay the last step, since OnDestroy shuts the plugin down within that call.
void MainWindow::RunJob(void (*job)(reelhound::ReelhoundSession&, WindowHost&)) {
    if (!session_->PluginInitialized) {
        Box(text::kNotInitialized, MB_OK);
        return;
    }
    StoreSavePath();
    // From here until the job returns, OnClose only notes the wish to close, and OnCommand ignores
    // the busy set.
    jobRunning_ = true;
    cdvd_->failedReads = 0;
    // The button that started the job is disabled during it; focus goes back to it at the end.
    HWND starter = GetFocus();
    job(*session_, *this);
    jobRunning_ = false;
    // The caption showed the job's progress; the job is over.
    SetWindowTextA(window_, text::kWindowCaption);
    // The focus returns only if the starter belongs to this window and is enabled again.
    if (starter && IsChild(window_, starter) && IsWindowEnabled(starter)) SetFocus(starter);
    if (cdvd_->failedReads > 0) {
        reelhound::LogPrint(*session_, text::kFailedReads + std::to_string(cdvd_->failedReads) +
                                           text::kFailedReadsFirst + std::to_string(cdvd_->firstFailedSector) +
                                           text::kFailedReadsEnd);
    }
    ReportLogWriteFailure();
    // A close asked for during the job happens now that the job has closed the disc.
    if (closePending_) DestroyWindow(window_);
}

void MainWindow::ExportList() {
    const ListDialogResult chosen = ShowListDialog(window_, true);
    if (chosen.outcome == ListDialogResult::Outcome::Cancelled) return;
    if (chosen.outcome == ListDialogResult::Outcome::Failed) {
        Box(ListDialogErrorText(chosen.error), MB_OK);
        return;
    }
    // Completed before writing, so that a failure message names the file that was really tried.
    const std::string path = reelhound::ListFilePathWithExtension(chosen.path);
    const reelhound::ListFileResult result = reelhound::ExportStreamList(session_->streams, path);
    if (!result.ok) {
        Box(text::kListWriteFailed + path + text::kReason + platform::SystemErrorText(result.systemError),
            MB_OK | MB_ICONERROR);
    }
}

void MainWindow::ImportList() {
    const ListDialogResult chosen = ShowListDialog(window_, false);
    if (chosen.outcome == ListDialogResult::Outcome::Cancelled) return;
    if (chosen.outcome == ListDialogResult::Outcome::Failed) {
        Box(ListDialogErrorText(chosen.error), MB_OK);
        return;
    }
    const reelhound::ListFileResult result = reelhound::ImportStreamList(session_->streams, chosen.path);
    // Comes before the result is looked at, so it runs after a failed import as well.
    NameListRows(*session_, *this);
    // Asked before ok, because this case has its own message and no system error to explain.
    if (result.tooLarge) {
        Box(text::kListTooLarge + chosen.path, MB_OK | MB_ICONERROR);
    } else if (!result.ok) {
        Box(text::kListReadFailed + chosen.path + text::kReason + platform::SystemErrorText(result.systemError),
            MB_OK | MB_ICONERROR);
    }
}

void MainWindow::StoreSavePath() {
    const std::string path = TextOf(Item(txtEPath));
    if (path == storedPath_) return;
    // Noted before the writing, so a text that could not be stored is not tried again until it
    // changes.
    storedPath_ = path;
    StoreSetting(setting::kSavePath, path);
}

void MainWindow::OnClose() {
    // Never refused: during a job the close waits until the job has left its loop and closed the disc.
    session_->KeepRunning = false;
    if (session_->PluginInitialized || logOpen_) StoreSavePath();
    if (jobRunning_) {
        // RunJob looks at this after the job has returned and destroys the window then. A second
        // close during the same job changes nothing.
        closePending_ = true;
        return;
    }
    DestroyWindow(window_);
}

// Runs inside DestroyWindow, so no job may be active any more. Each resource is released only if
// its flag is set, and the flag is cleared with it, so nothing is shut down or closed twice.
void MainWindow::OnDestroy() {
    KillTimer(window_, kAnimationTimer);
    if (session_ && session_->PluginInitialized) {
        reader_.Shutdown();
        session_->PluginInitialized = false;
    }
    if (logOpen_) {
        log_->CloseFile();
        logOpen_ = false;
    }
    // Ends the message loop; the value is 0 unless the start-up has set it to 1.
    PostQuitMessage(exitCode_);
}

// Moves both lines one step and draws them into the bitmap. The first leaves a coloured trail, and
// the second, in black, wipes out whatever it crosses.
void MainWindow::OnTimer() {
    StepLine(lines_[0], aniWidth_, aniHeight_, random_);
    StepLine(lines_[1], aniWidth_, aniHeight_, random_);
    auto draw = [this](const AnimationLine& line, COLORREF colour) {
        HPEN pen = CreatePen(PS_SOLID, 1, colour);
        HGDIOBJ old = SelectObject(aniDc_, pen);
        MoveToEx(aniDc_, line.x1, line.y1, nullptr);
        LineTo(aniDc_, line.x2, line.y2);
        // A pen must be out of the context before it can be deleted.
        SelectObject(aniDc_, old);
        DeleteObject(pen);
    };
    draw(lines_[1], kLogBlack);
    // Drawn after the black line, so the newest coloured line is whole where the two cross. Each
    // step takes a new colour from the generator that also drives the bounces.
    draw(lines_[0], LineColour(random_.Next()));
    // While the preview is showing, the lines go on in the bitmap but the panel is left alone.
    // FALSE skips erasing the background, which would flicker, as the copy covers the whole panel.
    if (!preview_->Showing()) InvalidateRect(animation_, nullptr, FALSE);
}

void MainWindow::ClearAnimation() {
    RECT all {0, 0, aniWidth_, aniHeight_};
    FillRect(aniDc_, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    InvalidateRect(animation_, nullptr, FALSE);
}

LRESULT MainWindow::OnNotify(const NMHDR& header) {
    // The control may send notifications before OnCreate has made listView_; those are passed
    // over.
    if (header.idFrom == static_cast<UINT_PTR>(lvwStreams) && header.code == LVN_ITEMCHANGED && listView_) {
        listView_->OnItemChanged(reinterpret_cast<const NMLISTVIEW&>(header));
        preview_->Request();
    }
    return 0;
}

// The text background colour and the returned brush must match, or each line of text would stand
// on a strip of another colour. The black brush is kept for the window's whole life, since Windows
// goes on using it after this returns.
HBRUSH MainWindow::OnLogColour(HDC dc) {
    if (!Checked(chkBlackBg)) {
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        return GetSysColorBrush(COLOR_WINDOW);
    }
    SetTextColor(dc, kLogGreen);
    SetBkColor(dc, kLogBlack);
    return blackBrush_;
}

// Nothing is set here: the repaint makes the box ask for its colours again, and OnLogColour
// answers by the check box. TRUE also erases the part without text.
void MainWindow::ApplyLogColours() { InvalidateRect(Item(txtLog), nullptr, TRUE); }

void MainWindow::StoreCheck(int id, const char* name) {
    StoreSetting(name, Checked(id) ? setting::kTrue : setting::kFalse);
}

void MainWindow::StoreSetting(const char* name, const std::string& value) {
    // Returns after a successful write, and also after a failed one that was already reported.
    if (settings_.Write(name, value) || settingsWarned_) return;
    // Said once a run: every later choice would fail the same way, and the window works on.
    settingsWarned_ = true;
    Box(text::kSettingsWriteFailed + platform::SystemErrorText(settings_.LastError()), MB_OK | MB_ICONWARNING);
}

void MainWindow::ShowCredits() {
    if (Box(text::kCreditsText, MB_OKCANCEL, text::kCreditsTitle) == IDOK) {
        ShellExecuteA(window_, nullptr, text::kCreditsAddress, nullptr, nullptr, SW_SHOWNORMAL);
    }
}

void MainWindow::ReportLogWriteFailure() {
    // Taking the failure also resets it, so one failure is not reported after every later job.
    if (log_ && log_->TakeWriteFailure()) {
        Box(text::kLogWriteFailed + platform::SystemErrorText(log_->FileError()), MB_OK | MB_ICONWARNING);
    }
}

bool MainWindow::Checked(int id) const { return SendMessageA(Item(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }

void MainWindow::SetChecked(int id, bool on) {
    SendMessageA(Item(id), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

// The main window is the owner, so it takes no input while the box is open, though its messages
// are still delivered. A null title stands for the program's name.
int MainWindow::Box(const std::string& message, UINT flags, const char* title) {
    return MessageBoxA(window_, message.c_str(), title ? title : text::kProgramName, flags);
}

// WindowHost

std::string MainWindow::FirstSectorText() { return TextOf(Item(txtFSect)); }
std::string MainWindow::LastSectorText() { return TextOf(Item(txtLSect)); }
void MainWindow::SetLastSectorText(const std::string& value) { SetWindowTextA(Item(txtLSect), value.c_str()); }
std::string MainWindow::DestinationPathText() { return TextOf(Item(txtEPath)); }
bool MainWindow::DetectSectorsChecked() { return Checked(chkDetectSectors); }
bool MainWindow::FullSectorsSelected() { return Checked(optFull); }
void MainWindow::SetCaption(const std::string& value) { SetWindowTextA(window_, value.c_str()); }

void MainWindow::SetBusy(bool busy) {
    HWND focus = GetFocus();
    // Worked out before anything is disabled, while the focus is still where the user left it. No
    // focus at all counts as well, so that Esc can reach the window during the job.
    const bool focusDisabled = focus == nullptr || (IsChild(window_, focus) && busy &&
                                                    std::find(std::begin(kBusySet), std::end(kBusySet),
                                                              GetDlgCtrlID(focus)) != std::end(kBusySet));
    // Enabled before the focus moves to it, as a disabled button cannot take the focus.
    EnableWindow(Item(cmdStop), busy ? TRUE : FALSE);
    // The bar shows from the start of a job, empty, and goes when it ends.
    SendMessageA(Item(prgJob), PBM_SETPOS, 0, 0);
    ShowWindow(Item(prgJob), busy ? SW_SHOW : SW_HIDE);
    // A disabled control keeps no focus, and a window without one gets no Esc: Stop takes it.
    if (busy && focusDisabled) SetFocus(Item(cmdStop));
    // Comes after the focus has moved, so no control is disabled while it holds the focus.
    for (int id : kBusySet) EnableWindow(Item(id), busy ? FALSE : TRUE);
    preview_->SetBusy(busy);
}

// Called by the running job to let waiting messages through, which is how Stop, Esc and a close
// reach the window while it works.
void MainWindow::Yield() { sectorYield_(); }

// Keeps reads of the disc's own files out of the job's report: with 3 failures before and 2 more
// in between, the count goes back to 3. The calls have to come in pairs, true and then false,
// since there is room for one saved state only.
void MainWindow::ReadingDiscFiles(bool reading) {
    if (reading) {
        jobFailedReads_ = cdvd_->failedReads;
        jobFirstFailedSector_ = cdvd_->firstFailedSector;
    } else {
        cdvd_->failedReads = jobFailedReads_;
        cdvd_->firstFailedSector = jobFirstFailedSector_;
    }
}

ReplaceChoice MainWindow::AskReplace(const std::string& path) {
    const int answer = ShowReplaceBox(window_, path, text::kProgramName);
    if (answer == kReplaceAllButton) return ReplaceChoice::YesToAll;
    // Anything but a clear yes, such as closing the box, counts as No, so the existing file is not
    // replaced.
    return answer == IDYES ? ReplaceChoice::Yes : ReplaceChoice::No;
}

reelhound::MessageAnswer MainWindow::ShowMessage(const std::string& message, const std::string& title,
                                                 reelhound::MessageButtons buttons, reelhound::MessageIcon icon) {
    UINT flags = buttons == reelhound::MessageButtons::YesNo ? MB_YESNO : MB_OK;
    switch (icon) {
        case reelhound::MessageIcon::Error: flags |= MB_ICONERROR; break;
        case reelhound::MessageIcon::Question: flags |= MB_ICONQUESTION; break;
        case reelhound::MessageIcon::Information: flags |= MB_ICONINFORMATION; break;
        case reelhound::MessageIcon::None: break;
    }
    const int answer = Box(message, flags, title.empty() ? nullptr : title.c_str());
    if (answer == IDYES) return reelhound::MessageAnswer::Yes;
    if (answer == IDNO) return reelhound::MessageAnswer::No;
    // Every answer other than yes or no ends up here.
    return reelhound::MessageAnswer::Ok;
}

}  // namespace rhwin
