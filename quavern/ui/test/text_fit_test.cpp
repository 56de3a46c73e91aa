// Fitting controls to their texts, inside this test program: a row laid out like the main
// window's parameter rows, fitted in the stock font (room to spare: nothing moves) and in a large
// font (everything must move or grow, and still no two controls meet).

#include "quavern/ui/text_fit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quavern/ui/test/box_watcher.h"

namespace quavern::ui {
namespace {

struct RowControl {
    const char* text;
    ControlKind kind;
    int x, w;
    uint32_t flags = 0;
    uint32_t max = 0;
};

// Label, field, unit, then a right-aligned label that the table lets overlap the unit (as the
// main window's "Offset:" did "Bytes"), its field, a unit and a push button.
const RowControl kRow[] = {
    {"Frequency:", ControlKind::LabelRight, 8, 57},
    {"", ControlKind::Edit, 72, 49, CF_DECIMAL | CF_RANGE, 48000},
    {"Hz", ControlKind::LabelLeft, 128, 17},
    {"Offset:", ControlKind::LabelRight, 130, 65},
    {"", ControlKind::Edit, 202, 70, CF_HEX},
    {"Bytes", ControlKind::LabelLeft, 279, 40},
    {"Go", ControlKind::ButtonTab, 330, 60},
};

class TextFitTest : public testing::Test {
protected:
    void SetUp() override {
        top = CreateWindowExA(0, "STATIC", "Fit", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 900, 200, nullptr,
                              nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(top, nullptr);
    }
    void TearDown() override {
        DestroyControlList(controls);
        DestroyWindow(top);
        if (bigFont != nullptr) DeleteObject(bigFont);
        test::PumpMessages();
    }

    std::vector<HWND> MakeRow(HFONT font) {
        std::vector<HWND> made;
        for (const RowControl& c : kRow) {
            const KindStyle kind = StyleOfKind(c.kind);
            const int h = c.kind == ControlKind::ButtonTab ? 25 : 19;
            ControlSpec plan {c.text, nullptr, kind.exStyle, kind.className, c.text, kind.style, c.x, 20, c.w, h,
                              c.flags, 0, c.max, {}, {}, nullptr, nullptr};
            made.push_back(CreateManagedControl(controls, plan, top, font));
        }
        return made;
    }

    static RECT Place(HWND w) {
        RECT r;
        GetWindowRect(w, &r);
        MapWindowPoints(nullptr, GetParent(w), reinterpret_cast<POINT*>(&r), 2);
        return r;
    }

    HWND top = nullptr;
    HFONT bigFont = nullptr;
    ControlList controls;
};

int Width(HFONT font, const std::string& text) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size {};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return size.cx;
}

// The room a label's client area or a field's text rectangle leaves its text.
int Room(HWND w) {
    RECT r {};
    if (RecordOf(w)->ClassName == "EDIT") {
        SendMessageA(w, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
    } else {
        GetClientRect(w, &r);
    }
    return r.right - r.left;
}

TEST_F(TextFitTest, RoomyTableStaysAsWrittenAndTheDesignedOverlapOpens) {
    HFONT font = static_cast<HFONT>(GetStockObject(ANSI_VAR_FONT));
    const std::vector<HWND> row = MakeRow(font);
    FitControlsToText(controls, font);
    for (size_t i = 0; i < row.size(); ++i) {
        const RECT r = Place(row[i]);
        const RowControl& c = kRow[i];
        SCOPED_TRACE(i);
        if (i == 3) {
            // The right-aligned label gives up the part that lay under "Hz": same right edge.
            EXPECT_EQ(r.right, c.x + c.w);
            EXPECT_EQ(r.left, 128 + 17 + kFitGap);
        } else {
            EXPECT_EQ(r.left, c.x);
            EXPECT_EQ(r.right - r.left, c.w);
        }
    }
}

TEST_F(TextFitTest, ALargeFontWidensAndMovesJustEnoughAndNothingMeets) {
    HFONT font = bigFont = CreateFontA(-22, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET,
                                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "Tahoma");
    ASSERT_NE(font, nullptr);
    const std::vector<HWND> row = MakeRow(font);
    FitControlsToText(controls, font);
    std::vector<RECT> placed;
    for (HWND w : row) placed.push_back(Place(w));

    // Every text shows whole: the labels' texts and the widest values the fields accept.
    for (size_t i = 0; i < row.size(); ++i) {
        SCOPED_TRACE(i);
        std::string widest = kRow[i].text;
        if (i == 1) widest = "48000";
        if (i == 4) widest = "FFFFFFFF";
        int room = Room(row[i]);
        if (kRow[i].kind == ControlKind::ButtonTab) room -= 2 * (GetSystemMetrics(SM_CXEDGE) + 1);
        EXPECT_LE(Width(font, widest), room);
        EXPECT_EQ(placed[i].top, 20);  // rows keep their places
    }
    // Left to right as written, kFitGap apart where something had to move, never meeting.
    for (size_t i = 1; i < row.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(placed[i].left, placed[i - 1].right + 1);
        EXPECT_GE(placed[i].left, kRow[i].x);
        if (placed[i].left > kRow[i].x && kRow[i].kind != ControlKind::LabelRight) {
            EXPECT_EQ(placed[i].left, placed[i - 1].right + kFitGap);
        }
    }
    EXPECT_GE(placed[0].left, kFitGap);  // the first label grew, but not over the window's edge
    EXPECT_GT(placed[0].right, kRow[0].x + kRow[0].w);

    // Fitting again finds nothing to do.
    FitControlsToText(controls, font);
    for (size_t i = 0; i < row.size(); ++i) {
        const RECT again = Place(row[i]);
        EXPECT_TRUE(EqualRect(&again, &placed[i])) << i;
    }
}

}  // namespace
}  // namespace quavern::ui
