/*
 * Keeps a list view control and a StreamList in step in both directions. The list calls RowAdded,
 * RowChanged and ListCleared as its observer, and these write to the control; the user's clicks
 * arrive through OnItemChanged and go into the list. Both directions set updating_ while they
 * work, so that a change is not sent back to where it came from. A row has the same index in the
 * control and in the list.
 */
#include "reelhound/win/stream_list_view.h"

#include "reelhound/win/texts.h"

namespace rhwin {

namespace {

void SetCell(HWND view, int item, int column, const std::string& text) {
    LVITEMA cell {};
    cell.iSubItem = column;
    // The structure wants a writable pointer, but setting a text only reads from it.
    cell.pszText = const_cast<char*>(text.c_str());
    SendMessageA(view, LVM_SETITEMTEXTA, item, reinterpret_cast<LPARAM>(&cell));
}

// The length cell in KBytes, MBytes, ...: empty while it holds no whole number of bytes
// ("Processing...").
std::string SizeText(const std::string& length, const reelhound::NumberFormat& format) {
    // Eighteen digits always fit a signed 64-bit number, whose largest value has nineteen, so
    // std::stoll below cannot throw for range.
    if (length.empty() || length.size() > 18) return "";
    for (char c : length) {
        if (c < '0' || c > '9') return "";
    }
    return reelhound::FormatByteSize(std::stoll(length), format);
}

}  // namespace

StreamListView::StreamListView(HWND view, reelhound::StreamList& list, int dpi, reelhound::NumberFormat format)
    : view_(view), list_(list), format_(format) {
    SendMessageA(view_, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                 LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    struct Column {
        const char* caption;
        int width;
    };
    // "X" only shows the check box; "Name" the disc file the stream starts in, wide enough for a
    // folder, a name and an offset; "Size" gives the length in a unit a person reads.
    const Column columns[] = {{text::kColumnX, 22},
                              {text::kColumnSegment, 64},
                              {text::kColumnOffset, 50},
                              {text::kColumnLength, 66},
                              {text::kColumnName, 164},
                              {text::kColumnSize, 106}};
    int index = 0;
    for (const Column& c : columns) {
        LVCOLUMNA column {};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        column.pszText = const_cast<char*>(c.caption);
        // Scales from 96 DPI: the width 164 becomes 246 at 144 DPI.
        column.cx = MulDiv(c.width, dpi, 96);
        column.iSubItem = index;
        SendMessageA(view_, LVM_INSERTCOLUMNA, index++, reinterpret_cast<LPARAM>(&column));
    }
    // Comes last, when the columns that ShowRow fills exist.
    list_.SetObserver(this);
}

// The list must outlive this object, and it must not keep a pointer to it afterwards.
StreamListView::~StreamListView() { list_.SetObserver(nullptr); }

// Call with updating_ set: the check and selection calls at the end make the control send change
// notifications at once.
void StreamListView::ShowRow(size_t index) {
    const reelhound::StreamRow& row = list_.Row(index);
    const int item = static_cast<int>(index);
    SetCell(view_, item, kSegmentColumn, row.segment);
    SetCell(view_, item, kOffsetColumn, row.offset);
    SetCell(view_, item, kLengthColumn, row.length);
    SetCell(view_, item, kNameColumn, row.name);
    SetCell(view_, item, kSizeColumn, SizeText(row.length, format_));
    ListView_SetCheckState(view_, item, row.checked ? TRUE : FALSE);
    ListView_SetItemState(view_, item, row.selected ? LVIS_SELECTED : 0, LVIS_SELECTED);
}

void StreamListView::RowAdded(size_t index) {
    updating_ = true;
    LVITEMA item {};
    item.mask = LVIF_TEXT;
    item.iItem = static_cast<int>(index);
    item.pszText = const_cast<char*>("");
    // The item has to exist before ShowRow can set its other cells; its own text stays empty
    // beside the check box.
    SendMessageA(view_, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    ShowRow(index);
    updating_ = false;
}

void StreamListView::RowChanged(size_t index) {
    updating_ = true;
    ShowRow(index);
    updating_ = false;
}

void StreamListView::ListCleared() {
    updating_ = true;
    SendMessageA(view_, LVM_DELETEALLITEMS, 0, 0);
    updating_ = false;
}

void StreamListView::OnItemChanged(const NMLISTVIEW& change) {
    // A negative item stands for a change to all items at once and names no row.
    if (updating_ || !(change.uChanged & LVIF_STATE) || change.iItem < 0) return;
    const size_t index = static_cast<size_t>(change.iItem);
    if (index >= list_.Count()) return;
    updating_ = true;
    // The check box is a state image number held in these bits: 0x1000 is unchecked and 0x2000
    // checked, so a click leaves a difference of 0x3000. A change of focus alone leaves none.
    if ((change.uNewState ^ change.uOldState) & LVIS_STATEIMAGEMASK) {
        list_.SetChecked(index, ListView_GetCheckState(view_, change.iItem) != 0);
    }
    // Tested apart from the check mark, as one notification can carry both.
    if ((change.uNewState ^ change.uOldState) & LVIS_SELECTED) {
        list_.SetSelected(index, (change.uNewState & LVIS_SELECTED) != 0);
    }
    updating_ = false;
}

}  // namespace rhwin
