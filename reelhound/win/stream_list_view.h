#pragma once
// lvwStreams: a check-box list view in report mode that mirrors the engine's StreamList. The
// list model holds the truth; the user's check marks and selection flow back into it.

#include <windows.h>
#include <commctrl.h>

#include "reelhound/core/log.h"
#include "reelhound/core/stream_list.h"

namespace rhwin {

// The columns of lvwStreams, in order; the GUI tests read the cells by these.
enum StreamColumn : int { kCheckColumn, kSegmentColumn, kOffsetColumn, kLengthColumn, kNameColumn, kSizeColumn };

class StreamListView : public reelhound::StreamListObserver {
public:
    // dpi: the columns' widths are written for 96 DPI; format: how the size column writes numbers.
    StreamListView(HWND view, reelhound::StreamList& list, int dpi = 96,
                   reelhound::NumberFormat format = reelhound::NumberFormat());
    ~StreamListView() override;
    StreamListView(const StreamListView&) = delete;
    StreamListView& operator=(const StreamListView&) = delete;

    void RowAdded(size_t index) override;
    void RowChanged(size_t index) override;
    void ListCleared() override;
    // LVN_ITEMCHANGED from the view: the user checked or selected rows.
    void OnItemChanged(const NMLISTVIEW& change);

private:
    void ShowRow(size_t index);

    HWND view_;
    reelhound::StreamList& list_;
    reelhound::NumberFormat format_;
    bool updating_ = false;  // changes made here come back as notifications; ignore those
};

}  // namespace rhwin
