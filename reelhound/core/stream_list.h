#pragma once
// The stream list: rows of key, Segment, Offset and Length (all text), with check and selection
// state, in the order they were added. The window mirrors it through the observer.

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "reelhound/core/job_requests.h"

namespace reelhound {

using RowId = uint64_t;  // 0 names no row
inline constexpr RowId kNoRow = 0;

struct StreamRow {
    RowId id = kNoRow;
    std::string key;
    std::string segment;
    std::string offset;
    std::string length;
    // The disc file holding the stream's first byte, as the front end shows it; never written to
    // a list file.
    std::string name;
    bool checked = false;
    bool selected = false;
};

class StreamListObserver {
public:
    virtual ~StreamListObserver() = default;
    virtual void RowAdded(size_t index) = 0;
    virtual void RowChanged(size_t index) = 0;  // cells, check or selection state
    virtual void ListCleared() = 0;
};

class StreamList {
public:
    // Appends an unchecked row; kNoRow when the key is already in the list (the first key wins).
    RowId Add(const std::string& key, const std::string& segment, const std::string& offset,
              const std::string& length);
    // For the searches: a key already in the list has its cells replaced in place (check state
    // kept) and is returned, so a second search over the same sectors refreshes its rows.
    RowId AddOrUpdate(const std::string& key, const std::string& segment, const std::string& offset,
                      const std::string& length);
    // False when the row is no longer in the list (cleared during a search).
    bool SetLength(RowId id, const std::string& length);
    void SetName(size_t index, const std::string& name);

    size_t Count() const { return rows_.size(); }
    const StreamRow& Row(size_t index) const { return rows_[index]; }
    const std::vector<StreamRow>& Rows() const { return rows_; }
    // Index of the row, or Count() when it is gone.
    size_t IndexOf(RowId id) const;
    size_t IndexOfKey(const std::string& key) const;

    void SetChecked(size_t index, bool checked);
    void SetSelected(size_t index, bool selected);

    // The five list buttons.
    void CheckAll();       // cmdCAll
    void CheckNone();      // cmdCNone
    void InvertChecks();   // cmdCInvert
    void CheckSelected();  // cmdCSel
    void Clear();          // cmdClearList

    void SetObserver(StreamListObserver* observer) { observer_ = observer; }

private:
    void Changed(size_t index);

    std::vector<StreamRow> rows_;
    std::unordered_map<std::string, size_t> byKey_;
    std::unordered_map<RowId, size_t> byId_;
    RowId nextId_ = 1;
    StreamListObserver* observer_ = nullptr;
};

// The row key of a search: "S" + sector + "_" + offset.
std::string StreamRowKey(int32_t sector, int32_t offset);

// A row as an extraction takes it: each cell a number (blanks around, a fraction rounded), the
// first cell that is not marked unreadable; no output path.
StreamToCopy RowToCopy(const StreamRow& row);

}  // namespace reelhound
