// Reelhound's window at the screen's DPI and size (run through tests/support/wine-screen.sh): every
// caption fits its control in the window's font, the window lies inside the work area, and on a
// small screen the scroll bars bring every control into view. A picture of the window is kept.

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "reelhound/win/test/gui_harness.h"
#include "reelhound/win/texts.h"

using namespace rhwin;
using namespace rhwin::test;

namespace {

BOOL CALLBACK Collect(HWND window, LPARAM param) {
    reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
    return TRUE;
}

int ScreenDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi;
}

// The room a caption takes as the control draws it: a '&' marks the next letter (underlined) and
// takes no room of its own, unless the control shows its text as it is.
SIZE Extent(HFONT font, const std::string& text, bool prefix) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    RECT area {0, 0, 0, 0};
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &area,
              DT_CALCRECT | DT_SINGLELINE | (prefix ? 0 : DT_NOPREFIX));
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return SIZE {area.right - area.left, area.bottom - area.top};
}

std::string ScreenFolder() {
    const std::string folder = BinFolder() + "..\\rhwin_screens\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

// The window's client area on the screen.
RECT ClientOnScreen(HWND window) {
    RECT client;
    GetClientRect(window, &client);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
    return client;
}

bool Inside(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

TEST(Layout, EveryCaptionFitsAndEveryControlCanBeReached) {
    // The test measures as the program does: aware of the screen's DPI.
    SetProcessDPIAware();
    const int dpi = ScreenDpi();
    const char* asked = std::getenv("TEST_SCREEN_DPI");
    if (asked != nullptr) {
        ASSERT_EQ(dpi, std::atoi(asked)) << "the screen's DPI was not set";
    }
    ClearSettings();
    ProgramFolder folder;
    // An image chosen, so that its name shows beside the plugin box.
    PrepareImageFolder(folder, "C:\\discs\\Disc Image.iso");
    Reelhound app(folder);
    ASSERT_TRUE(app.Start());
    HWND window = app.Window();
    EXPECT_EQ(app.Text(lblImage), "Disc Image.iso");
    HFONT font = testsupport::StockFontAt(DEFAULT_GUI_FONT, dpi);  // the program's font

    std::vector<HWND> controls;
    EnumChildWindows(window, Collect, reinterpret_cast<LPARAM>(&controls));
    ASSERT_GT(controls.size(), 40u);
    const int box = GetSystemMetrics(SM_CXMENUCHECK);
    for (HWND control : controls) {
        const std::string cls = testsupport::ClassOf(control);
        const LONG style = GetWindowLongA(control, GWL_STYLE);
        const std::string text = testsupport::WindowText(control);
        if (text.empty() || (style & ES_MULTILINE) || cls == "SysListView32" || cls == "ComboBox") continue;
        RECT r;
        GetClientRect(control, &r);
        const SIZE need = Extent(font, text, !(cls == "Static" && (style & SS_NOPREFIX)));
        int room = r.right;
        const LONG type = style & BS_TYPEMASK;
        if (cls == "Button" && type == BS_GROUPBOX) {
            room -= MulDiv(16, dpi, 96);  // the frame's line on both sides of the title
        } else if (cls == "Button" && (type == BS_AUTOCHECKBOX || type == BS_AUTORADIOBUTTON)) {
            room -= box + MulDiv(4, dpi, 96);
        } else if (cls == "Button" || cls == "Edit") {
            room -= MulDiv(6, dpi, 96);  // edges and the focus frame
        }
        EXPECT_LE(need.cx, room) << "'" << text << "' is cut at " << dpi << " DPI";
        if (!(cls == "Button" && type == BS_GROUPBOX)) {
            EXPECT_LE(need.cy, r.bottom) << "'" << text << "' is cut at " << dpi << " DPI";
        }
    }

    // The list's columns: each caption fits, the Name column holds a folder, a name and an offset,
    // and the columns up to Name show without scrolling the list sideways.
    HWND list = app.Item(lvwStreams);
    struct ColumnNeed {
        int column;
        std::string widest;  // the widest text the column is made for
    };
    const ColumnNeed needs[] = {{kSegmentColumn, text::kColumnSegment}, {kOffsetColumn, text::kColumnOffset},
                                {kLengthColumn, text::kColumnLength},   {kNameColumn, "MOVIE/INTRO.PSS +0x800"},
                                {kSizeColumn, "1023.99 KBytes"}};
    EXPECT_EQ(SendMessageA(ListView_GetHeader(list), HDM_GETITEMCOUNT, 0, 0), kSizeColumn + 1);
    for (const ColumnNeed& need : needs) {
        const int width = static_cast<int>(SendMessageA(list, LVM_GETCOLUMNWIDTH, need.column, 0));
        // A cell's text keeps a margin on each side.
        EXPECT_LE(Extent(font, need.widest, false).cx + MulDiv(12, dpi, 96), width)
            << "'" << need.widest << "' is cut in column " << need.column << " at " << dpi << " DPI";
    }
    int upToName = 0;
    for (int column = 0; column <= kNameColumn; ++column) {
        upToName += static_cast<int>(SendMessageA(list, LVM_GETCOLUMNWIDTH, column, 0));
    }
    RECT listArea;
    GetClientRect(list, &listArea);
    EXPECT_LE(upToName, listArea.right) << "the Name column is cut at " << dpi << " DPI";

    // No control covers another (frames hold theirs; the hidden progress bar has its own place).
    for (size_t i = 0; i < controls.size(); ++i) {
        for (size_t j = i + 1; j < controls.size(); ++j) {
            auto frame = [](HWND control) {
                return testsupport::ClassOf(control) == "Button" &&
                       (GetWindowLongA(control, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
            };
            if (frame(controls[i]) || frame(controls[j])) continue;
            // A control's own parts (the list's header, the combo box's edit) are its children.
            if (GetParent(controls[i]) != window || GetParent(controls[j]) != window) continue;
            RECT a, b, both;
            GetWindowRect(controls[i], &a);
            GetWindowRect(controls[j], &b);
            EXPECT_FALSE(IntersectRect(&both, &a, &b))
                << "controls " << GetDlgCtrlID(controls[i]) << " and " << GetDlgCtrlID(controls[j]) << " overlap at "
                << dpi << " DPI";
        }
    }

    // The window within the work area; scrolled as far as it goes, the far controls show.
    RECT work;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    RECT outer;
    GetWindowRect(window, &outer);
    EXPECT_TRUE(Inside(outer, work)) << outer.right - outer.left << "x" << outer.bottom - outer.top;
    BringToTop(window);
    EXPECT_TRUE(testsupport::SaveWindowPicture(
        window, ScreenFolder() + "main_" + std::to_string(dpi) + "dpi_" +
                    std::to_string(GetSystemMetrics(SM_CXSCREEN)) + ".bmp"));
    const LONG style = GetWindowLongA(window, GWL_STYLE);
    for (bool toEnd : {true, false}) {
        const WPARAM end = toEnd ? SB_BOTTOM : SB_TOP;
        if (style & WS_VSCROLL) SendMessageA(window, WM_VSCROLL, end, 0);
        if (style & WS_HSCROLL) SendMessageA(window, WM_HSCROLL, end, 0);
        const std::vector<int> shown = toEnd ? std::vector<int> {cmdClearLog, chkScrollCon, prgJob, cmdOpenFolder}
                                             : std::vector<int> {cboPlugins, cmdConfig, lblImage, txtEPath,
                                                                 cmdBrowsePath, chkMovies};
        for (int id : shown) {
            RECT r;
            GetWindowRect(app.Item(id), &r);
            EXPECT_TRUE(Inside(r, ClientOnScreen(window))) << "control " << id << (toEnd ? " (scrolled to the end)" : "");
        }
    }
    // Every control shows whole in one of the four corners the scroll bars reach.
    std::vector<int> unseen;
    for (HWND control : controls) {
        if (GetParent(control) == window) unseen.push_back(GetDlgCtrlID(control));
    }
    for (WPARAM vertical : {SB_TOP, SB_BOTTOM}) {
        for (WPARAM horizontal : {SB_TOP, SB_BOTTOM}) {
            if (style & WS_VSCROLL) SendMessageA(window, WM_VSCROLL, vertical, 0);
            if (style & WS_HSCROLL) SendMessageA(window, WM_HSCROLL, horizontal, 0);
            std::erase_if(unseen, [&](int id) {
                RECT r;
                GetWindowRect(app.Item(id), &r);
                return Inside(r, ClientOnScreen(window));
            });
        }
    }
    for (int id : unseen) ADD_FAILURE() << "control " << id << " never shows whole at " << dpi << " DPI";
    if (font != GetStockObject(DEFAULT_GUI_FONT)) DeleteObject(font);
    ASSERT_TRUE(app.Close());
}

// Pictures of the window at this DPI for a person to look at: during a search, with the progress
// bar under the list, and afterwards with the rows found. The bar shows only during the job.
TEST(Layout, PicturesDuringAndAfterASearch) {
    SetProcessDPIAware();
    const int dpi = ScreenDpi();
    ClearSettings();
    ProgramFolder folder;
    folder.AddProgram();
    folder.AddTestPlugin("rhtest_slow.dll", "slow.dll");
    Reelhound app(folder);
    ASSERT_TRUE(app.Start());
    HWND window = app.Window();
    const std::string at = std::to_string(dpi) + "dpi_" + std::to_string(GetSystemMetrics(SM_CXSCREEN));
    EXPECT_FALSE(IsWindowVisible(app.Item(prgJob)));
    app.Click(cmdStart);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return app.RowCount() == 1; }, 30000));
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] { return SendMessageA(app.Item(prgJob), PBM_GETPOS, 0, 0) > 0 && IsWindowVisible(app.Item(prgJob)); },
        10000));
    BringToTop(window);
    EXPECT_TRUE(testsupport::SaveWindowPicture(window, ScreenFolder() + "main_" + at + "_searching.bmp"));
    app.Click(cmdStop);
    ASSERT_TRUE(app.WaitIdle());
    EXPECT_TRUE(testsupport::WaitUntil([&] { return !IsWindowVisible(app.Item(prgJob)); }));
    BringToTop(window);
    EXPECT_TRUE(testsupport::SaveWindowPicture(window, ScreenFolder() + "main_" + at + "_found.bmp"));
    ASSERT_TRUE(app.Close());
}

}  // namespace
