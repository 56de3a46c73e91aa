// Every text of the real Quavern.exe's windows is shown whole: each label, button, check box,
// group title and field value fits its control in the control's own font, no two controls of a
// window cover each other, the logo keeps the whole name inside its picture, and the help box
// opens without a scroll bar it does not need and without its text selected.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "quavern/ui/test/quavern_driver.h"
#include "quavern/ui/test/registry_reset.h"

namespace quavern::ui::test {
namespace {

using namespace testsupport;

BOOL CALLBACK Collect(HWND window, LPARAM param) {
    reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
    return TRUE;
}

std::vector<HWND> Descendants(HWND window) {
    std::vector<HWND> all;
    EnumChildWindows(window, Collect, reinterpret_cast<LPARAM>(&all));
    return all;
}

LONG StyleOf(HWND window) { return GetWindowLongA(window, GWL_STYLE); }

HFONT FontOf(HWND window) { return reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0)); }

// Font handles are not valid across processes, so texts are measured here in the same stock font
// (or the dialog font made again from its template's face and size); ExpectFontIs checks on the
// fields that it draws exactly as the program's does.
HFONT DialogFont() {
    static HFONT font = [] {
        HDC dc = GetDC(nullptr);
        const int height = -MulDiv(8, GetDeviceCaps(dc, LOGPIXELSY), 72);
        ReleaseDC(nullptr, dc);
        return CreateFontA(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "MS Shell Dlg");
    }();
    return font;
}

// The width and height of text drawn in font on one line.
SIZE Extent(HFONT font, const std::string& text) {
    SIZE size {};
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return size;
}

int ClientWidth(HWND window) {
    RECT r;
    GetClientRect(window, &r);
    return r.right - r.left;
}

enum class Kind { Skip, Static, Edit, PushButton, CheckBox, Group };

Kind KindOf(HWND window) {
    const std::string cls = ClassOf(window);
    const LONG style = StyleOf(window);
    if (cls == "Static") {
        const LONG type = style & SS_TYPEMASK;
        // Pictures and frames carry no text; a path display shortens long paths by design.
        if (type != SS_LEFT && type != SS_RIGHT && type != SS_CENTER) return Kind::Skip;
        if (style & SS_PATHELLIPSIS) return Kind::Skip;
        return Kind::Static;
    }
    if (cls == "Edit") return (style & ES_MULTILINE) ? Kind::Skip : Kind::Edit;  // lines: checked apart
    if (cls == "Button") {
        const LONG type = style & BS_TYPEMASK;
        if (type == BS_GROUPBOX) return Kind::Group;
        if (type == BS_AUTOCHECKBOX || type == BS_CHECKBOX) return Kind::CheckBox;
        return Kind::PushButton;
    }
    return Kind::Skip;  // lists show their entries in their own drop-down
}

// The width a control offers its text: the client area less what the control draws beside it.
int Room(HWND window, Kind kind) {
    const int client = ClientWidth(window);
    switch (kind) {
        case Kind::Edit: {
            RECT format {};
            SendMessageA(window, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
            return format.right - format.left;
        }
        case Kind::PushButton: return client - 2 * (GetSystemMetrics(SM_CXEDGE) + 1);
        case Kind::CheckBox: return client - GetSystemMetrics(SM_CXMENUCHECK) - 4;
        case Kind::Group: return client - 2 * 8;  // the title sits inside the frame's corners
        default: return client;
    }
}

struct Checked {
    int controls = 0;
};

// Checks every text control among the window's descendants against its room. names gives each
// control's name in creation order (empty: the dialog's own); extra lists, per name, the other
// texts the control shows at run time (values, channel labels).
void ExpectTextsFit(HWND window, HFONT font, const std::vector<std::string>& names,
                    const std::map<std::string, std::vector<std::string>>& extra, Checked& checked) {
    const std::vector<HWND> all = Descendants(window);
    ASSERT_TRUE(names.empty() || names.size() == all.size());
    for (size_t i = 0; i < all.size(); ++i) {
        HWND w = all[i];
        const std::string name = names.empty() ? WindowText(w) : names[i];
        const Kind kind = KindOf(w);
        if (kind == Kind::Skip) continue;
        std::vector<std::string> texts {WindowText(w)};
        if (auto found = extra.find(name); found != extra.end()) {
            texts.insert(texts.end(), found->second.begin(), found->second.end());
        }
        const int room = Room(w, kind);
        for (const std::string& text : texts) {
            const int need = Extent(font, text).cx;
            EXPECT_LE(need, room) << name << " cuts off \"" << text << "\": it needs " << need << " pixels and has "
                                  << room;
        }
        ++checked.controls;
    }
}

// The edit draws its first line exactly as font does: each character starts where the text
// before it ends.
void ExpectFontIs(HWND edit, HFONT font) {
    std::string text = WindowText(edit);
    text = text.substr(0, text.find('\r'));
    ASSERT_GE(text.size(), 2u);
    const LRESULT first = SendMessageA(edit, EM_POSFROMCHAR, 0, 0);
    const LRESULT last = SendMessageA(edit, EM_POSFROMCHAR, text.size() - 1, 0);
    EXPECT_EQ(static_cast<short>(LOWORD(last)) - static_cast<short>(LOWORD(first)),
              Extent(font, text.substr(0, text.size() - 1)).cx)
        << "\"" << text << "\" is not drawn in the font the test measures with";
}

// Every control of the window has the one font (the same object in the program as font).
void ExpectOneFont(HWND window, HFONT font) {
    for (HWND w : Descendants(window)) EXPECT_EQ(FontOf(w), font) << WindowText(w);
}

RECT ScreenRect(HWND window) {
    RECT r;
    GetWindowRect(window, &r);
    return r;
}

// No two children of one parent cover each other, but for the pairs the window's table lets
// touch (check boxes stacked a pixel closer than their height, their texts well apart), and every
// child lies inside its parent's client area, where nothing of it is clipped away.
void ExpectNoOverlaps(HWND window, const std::vector<std::string>& names,
                      const std::vector<std::pair<std::string, std::string>>& designed = {}) {
    const std::vector<HWND> all = Descendants(window);
    auto nameOf = [&](size_t i) { return names.empty() ? WindowText(all[i]) : names[i]; };
    for (size_t i = 0; i < all.size(); ++i) {
        HWND parent = GetParent(all[i]);
        RECT inside;
        GetClientRect(parent, &inside);
        MapWindowPoints(parent, nullptr, reinterpret_cast<POINT*>(&inside), 2);
        const RECT r = ScreenRect(all[i]);
        EXPECT_TRUE(r.left >= inside.left && r.top >= inside.top && r.right <= inside.right &&
                    r.bottom <= inside.bottom)
            << nameOf(i) << " reaches outside its parent";
        for (size_t j = i + 1; j < all.size(); ++j) {
            if (GetParent(all[j]) != parent) continue;
            if (std::find(designed.begin(), designed.end(), std::make_pair(nameOf(i), nameOf(j))) != designed.end()) {
                continue;
            }
            RECT common;
            const RECT other = ScreenRect(all[j]);
            EXPECT_FALSE(IntersectRect(&common, &r, &other))
                << nameOf(i) << " and " << nameOf(j) << " overlap by " << common.right - common.left << " x "
                << common.bottom - common.top;
        }
    }
}

std::string ScreenFolder() { return TestBinFolder() + "..\\"; }

const std::vector<std::string> kOptionNames = {
    "frmFormat", "frmSonyADPCM", "chkExtFlags", "chkHighQuality", "frmVAG", "lblVAGVer", "txtVAGVer", "frmPSS", "chkPSSScanFull",
    "lblScanAmt", "txtScanAmt", "lblScanAmtMb", "frmRAW", "lblRAWUFreq", "txtRAWUFreq", "lblRAWUFreqHz",
    "lblRAWCFreq", "txtRAWCFreq", "lblRAWCFreqHz", "frmDefaultPlay", "chkDefSS2", "chkDefADS", "chkDefVAG",
    "chkDefXA2", "frmLogo", "picLogo", "lblLogo", "cmdOK", "cmdApply", "cmdCancel",
};

// The widest value each field accepts, and the other texts a label shows while the program runs.
const std::map<std::string, std::vector<std::string>> kMainRunTexts = {
    {"txtTimer", {"00:00", "59:59"}},
    {"lblInputInfo", {"0:12.5, 1.2 MB", "9:59.9, 99.9 MB"}},
    {"txtInputFreq", {"11025", "48000"}},        {"txtOutputFreq", {"11025", "48000"}},
    {"txtInputSamples", {"16"}},                 {"txtOutputSamples", {"16"}},
    {"txtInputChannels", {"2"}},                 {"txtOutputChannels", {"2"}},
    {"lblInputChannelsInfo", {"(Mono)", "(Stereo)"}},
    {"lblOutputChannelsInfo", {"(Mono)", "(Stereo)"}},
    {"txtInputInterleave", {"20000", "FFFFF"}}, {"txtOutputInterleave", {"20000", "FFFFF"}},
    {"txtInputHSkip", {"FFFFFFFF"}},
};
const std::map<std::string, std::vector<std::string>> kOptionRunTexts = {
    {"txtVAGVer", {"FF"}},
    {"txtScanAmt", {"999"}},
    {"txtRAWUFreq", {"11025", "48000", "44100"}},
    {"txtRAWCFreq", {"11025", "48000", "44100"}},
};

class TextFit : public testing::Test {
protected:
    void SetUp() override { ResetQuavernSettings(); }
    void TearDown() override { ResetQuavernSettings(); }
};

// Run on screens of 96, 120 and 144 DPI (tests/support/wine-screen.sh tells which in
// TEST_SCREEN_DPI): the texts fit at each, in a font that grows with the DPI.
TEST_F(TextFit, MainAndOptionsWindowsShowEveryTextWhole) {
    SetProcessDPIAware();  // measured as the program, which is DPI-aware, draws
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    if (const char* asked = std::getenv("TEST_SCREEN_DPI")) {
        ASSERT_EQ(dpi, std::atoi(asked)) << "the screen's DPI was not set";
    }
    QuavernProcess q;
    ASSERT_TRUE(q.Start());
    HFONT windowFont = testsupport::StockFontAt(ANSI_VAR_FONT, dpi);  // the windows' font
    std::string at;  // the pictures' names say the DPI when it is not 96
    if (dpi != 96) at.append("-").append(std::to_string(dpi)).append("dpi");
    if (dpi != 96) {
        // Not tiny: a line is at least 8 points high at this DPI.
        EXPECT_GE(Extent(windowFont, "Process!").cy, MulDiv(8, dpi, 72));
    }
    Checked checked;
    {
        SCOPED_TRACE("main window");
        ExpectOneFont(q.Main(), FontOf(q["cmdExit"]));
        ExpectTextsFit(q.Main(), windowFont, kMainControlNames, kMainRunTexts, checked);
        ExpectNoOverlaps(q.Main(), kMainControlNames);
    }
    EXPECT_EQ(checked.controls, 44);  // every static text, button and edit of the table
    SaveWindowPicture(q.Main(), ScreenFolder() + "quavern-fit-main" + at + ".bmp");

    PostClick(q["cmdOptions"]);
    HWND options = WaitForWindow(q.ProcessId(), "QUAVERN-OPT", "Quavern Options", 15000);
    ASSERT_NE(options, nullptr);
    ASSERT_EQ(Descendants(options).size(), kOptionNames.size());
    // The defaults of a first start are on show: 48000 and 44100 among them.
    HWND pcm = Descendants(options)[14];
    EXPECT_TRUE(WaitUntil([&] { return WindowText(pcm) == "48000"; }));
    checked = {};
    {
        SCOPED_TRACE("options window");
        ExpectFontIs(pcm, windowFont);
        // One window font: the main window's controls are made by the same code.
        ExpectOneFont(options, FontOf(q["cmdExit"]));
        ExpectTextsFit(options, windowFont, kOptionNames, kOptionRunTexts, checked);
        ExpectNoOverlaps(options, kOptionNames, {{"chkDefSS2", "chkDefVAG"}, {"chkDefADS", "chkDefXA2"}});
    }
    EXPECT_EQ(checked.controls, 28);
    if (windowFont != GetStockObject(ANSI_VAR_FONT)) DeleteObject(windowFont);

    // The logo's white lettering stays clear of the picture's edges: a name cut off by the
    // picture's border would reach its last columns.
    HWND logo = Descendants(options)[25];
    const ScreenPicture picture = CaptureScreen(ScreenRect(logo));
    ASSERT_EQ(picture.width, 101);
    ASSERT_EQ(picture.height, 52);
    int lettersAtEdge = 0, letters = 0;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const uint32_t p = picture.pixels[static_cast<size_t>(y) * picture.width + x];
            const bool white = ((p >> 16) & 0xFF) > 0xC0 && ((p >> 8) & 0xFF) > 0xC0 && (p & 0xFF) > 0xC0;
            letters += white;
            if (white && (x < 3 || x >= picture.width - 3 || y < 2 || y >= picture.height - 2)) ++lettersAtEdge;
        }
    }
    EXPECT_GT(letters, 100);
    EXPECT_EQ(lettersAtEdge, 0);
    SaveWindowPicture(options, ScreenFolder() + "quavern-fit-options" + at + ".bmp");

    // A field with the focus and the caret after its last digit still shows its first digit.
    for (int index : {6, 10, 14, 17}) {
        HWND field = Descendants(options)[static_cast<size_t>(index)];
        SCOPED_TRACE(kOptionNames[static_cast<size_t>(index)]);
        PostMessageA(field, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
        PostMessageA(field, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
        ASSERT_TRUE(WaitUntil([&] { return q.Focus() == field; }, 5000));
        const auto end = static_cast<WPARAM>(WindowText(field).size());
        SendMessageA(field, EM_SETSEL, end, static_cast<LPARAM>(end));
        SendMessageA(field, EM_SCROLLCARET, 0, 0);
        RECT format {};
        SendMessageA(field, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
        const auto first = static_cast<short>(LOWORD(SendMessageA(field, EM_POSFROMCHAR, 0, 0)));
        EXPECT_GE(first, format.left) << WindowText(field);
    }

    PostClick(Descendants(options)[29]);  // Cancel
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(options); }));
    DWORD code = 99;
    ASSERT_TRUE(q.Exit(&code));
}

TEST_F(TextFit, HelpBoxShowsItsTextWholeWithoutScrollBarOrSelection) {
    RunningProgram app;
    ASSERT_TRUE(app.Start(QuavernExe(), "/?"));
    HWND help = WaitForWindow(app.processId(), "#32770", "Quavern Command Line Help", 20000);
    ASSERT_NE(help, nullptr);
    HWND text = GetDlgItem(help, 1004);
    ASSERT_NE(text, nullptr);
    Checked checked;
    ExpectFontIs(text, static_cast<HFONT>(GetStockObject(ANSI_FIXED_FONT)));
    ExpectTextsFit(help, DialogFont(), {}, {}, checked);  // the Exit button  // the Exit button; the edit's lines are checked below
    ExpectNoOverlaps(help, {});

    const std::string shown = WindowText(text);
    const int lines = static_cast<int>(std::count(shown.begin(), shown.end(), '\n')) + 1;
    EXPECT_EQ(lines, 13);
    // No line wraps, and all of them fit the box's height: there is nothing to scroll.
    EXPECT_EQ(SendMessageA(text, EM_GETLINECOUNT, 0, 0), lines);
    TEXTMETRICA metrics {};
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, GetStockObject(ANSI_FIXED_FONT));
    GetTextMetricsA(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    RECT format {};
    SendMessageA(text, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    const bool fits = lines * metrics.tmHeight <= format.bottom - format.top;
    EXPECT_TRUE(fits) << lines << " lines of " << metrics.tmHeight << " pixels in " << format.bottom - format.top;
    EXPECT_EQ(StyleOf(text) & WS_VSCROLL, 0) << "a scroll bar with nothing to scroll";
    DWORD start = 1, end = 2;
    SendMessageA(text, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, end) << "the help text opens selected";
    SaveWindowPicture(help, ScreenFolder() + "quavern-fit-help.bmp");

    PostClick(GetDlgItem(help, 1003));
    DWORD code = 0;
    ASSERT_TRUE(app.WaitForExit(15000, &code));
    EXPECT_EQ(code, static_cast<DWORD>(-1));
}

}  // namespace
}  // namespace quavern::ui::test
