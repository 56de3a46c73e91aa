#include "quavern/ui/text_fit.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace quavern::ui {

namespace {

enum class Anchor { Left, Right };

struct Item {
    HWND window;
    RECT table;  // where the window's table put it, in its parent's client area
    int need;    // the width its widest text needs; 0 when it shows no text of its own
    Anchor anchor;
    int left = 0, right = 0;
};

std::string TextOf(HWND window) {
    char text[260] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

int TextWidth(HDC dc, const std::string& text) {
    SIZE size {};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
}

int ClientWidth(HWND window) {
    RECT client;
    GetClientRect(window, &client);
    return client.right - client.left;
}

// The part of the window's width that its text cannot use: borders, margins, the box of a check
// box, the corners of a group frame.
int Decoration(const ManagedControl& record, int windowWidth) {
    const DWORD style = record.Style;
    if (record.ClassName == "EDIT") {
        RECT format {};
        SendMessageA(record.Window, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
        return windowWidth - (format.right - format.left);
    }
    const int border = windowWidth - ClientWidth(record.Window);
    if (record.ClassName == "BUTTON") {
        const DWORD type = style & BS_TYPEMASK;
        if (type == BS_GROUPBOX) return border + 2 * 8;
        if (type == BS_AUTOCHECKBOX || type == BS_CHECKBOX) return border + GetSystemMetrics(SM_CXMENUCHECK) + 4;
        return border + 2 * (GetSystemMetrics(SM_CXEDGE) + 1);
    }
    return border;
}

bool ShowsText(const ManagedControl& record) {
    if (record.ClassName == "EDIT" || record.ClassName == "BUTTON") return true;
    if (record.ClassName != "STATIC") return false;
    const DWORD type = record.Style & SS_TYPEMASK;
    // A path display shortens long paths by design; pictures and frames have no text.
    return (type == SS_LEFT || type == SS_RIGHT || type == SS_CENTER) && !(record.Style & SS_PATHELLIPSIS);
}

Item Measure(const ManagedControl& record, HDC dc, const std::vector<LaterText>& later) {
    Item item {record.Window, {}, 0, Anchor::Left};
    GetWindowRect(record.Window, &item.table);
    MapWindowPoints(nullptr, record.Parent, reinterpret_cast<POINT*>(&item.table), 2);
    if (record.ClassName == "STATIC" && (record.Style & SS_TYPEMASK) == SS_RIGHT) item.anchor = Anchor::Right;
    if (!ShowsText(record)) return item;

    int widest = TextWidth(dc, TextOf(record.Window));
    widest = std::max(widest, TextWidth(dc, WidestNumberText(record)));
    for (const LaterText& text : later) {
        if (text.control == record.Window) widest = std::max(widest, TextWidth(dc, text.text));
    }
    if (widest > 0) item.need = widest + Decoration(record, item.table.right - item.table.left);
    return item;
}

bool RowsMeet(const RECT& a, const RECT& b) { return a.top < b.bottom && b.top < a.bottom; }

// Places the children of one parent, left to right (see the header).
void FitSiblings(std::vector<Item>& items) {
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return a.table.left < b.table.left; });
    for (size_t i = 0; i < items.size(); ++i) {
        Item& item = items[i];
        // Nothing grows over its parent's left edge, nor closer to it than the table had it.
        int leftmost = std::min(static_cast<int>(item.table.left), kFitGap);
        for (size_t j = 0; j < i; ++j) {
            const Item& before = items[j];
            if (before.table.left >= item.table.left || !RowsMeet(before.table, item.table)) continue;
            const int tableGap = item.table.left - before.table.right;
            leftmost = std::max(leftmost, before.right + (tableGap > 0 ? std::min(tableGap, kFitGap) : kFitGap));
        }
        const int width = item.table.right - item.table.left;
        if (item.anchor == Anchor::Right) {
            item.right = std::max(static_cast<int>(item.table.right), leftmost + item.need);
            item.left = std::min(std::max(static_cast<int>(item.table.left), leftmost),
                                 item.right - std::max(item.need, 1));
        } else {
            item.left = std::max(static_cast<int>(item.table.left), leftmost);
            item.right = item.left + std::max(width, item.need);
        }
        if (item.left == item.table.left && item.right == item.table.right) continue;
        UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
        // A list's window rectangle is only its closed part: keep the size it was given.
        if (item.right - item.left == width) flags |= SWP_NOSIZE;
        SetWindowPos(item.window, nullptr, item.left, item.table.top, item.right - item.left,
                     item.table.bottom - item.table.top, flags);
    }
}

}  // namespace

std::string WidestNumberText(const ManagedControl& record) {
    if (!(record.Flags & (CF_HEX | CF_DECIMAL))) return "";
    uint32_t widest = (record.Flags & CF_SHORT) ? 0xFFFFu : 0xFFFFFFFFu;
    if (record.Flags & CF_RANGE) widest = std::max(record.Min, record.Max);
    char text[16];
    std::snprintf(text, sizeof text, (record.Flags & CF_HEX) ? "%X" : "%u", static_cast<unsigned>(widest));
    return text;
}

void FitControlsToText(const ControlList& list, HFONT font, const std::vector<LaterText>& later) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    std::vector<std::pair<HWND, std::vector<Item>>> byParent;
    for (const ManagedControl* record = list.First; record != nullptr; record = record->Next) {
        auto found = std::find_if(byParent.begin(), byParent.end(),
                                  [&](const auto& group) { return group.first == record->Parent; });
        if (found == byParent.end()) {
            byParent.push_back({record->Parent, {}});
            found = byParent.end() - 1;
        }
        found->second.push_back(Measure(*record, dc, later));
    }
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    for (auto& group : byParent) FitSiblings(group.second);
}

}  // namespace quavern::ui
