/*
 * Rows live in one vector, and two maps lead from a key or an id to a row's position in it. Rows
 * are only appended or cleared all together, so a stored position stays right for as long as its
 * row exists. A change is made in the row first and then told to the observer by index, if one is
 * set, so the observer can read the new state back. RowToCopy turns the text cells into numbers
 * once a row is to be extracted.
 */
#include "reelhound/core/stream_list.h"

#include "reelhound/core/numbers.h"

namespace reelhound {

RowId StreamList::Add(const std::string& key, const std::string& segment, const std::string& offset,
                      const std::string& length) {
    if (byKey_.count(key) != 0) return kNoRow;
    StreamRow row;
    row.id = nextId_++;
    row.key = key;
    row.segment = segment;
    row.offset = offset;
    row.length = length;
    size_t index = rows_.size();
    // The row is moved away here, so the lines below read its id from rows_[index] instead.
    rows_.push_back(std::move(row));
    byKey_.emplace(key, index);
    byId_.emplace(rows_[index].id, index);
    if (observer_ != nullptr) observer_->RowAdded(index);
    return rows_[index].id;
}

RowId StreamList::AddOrUpdate(const std::string& key, const std::string& segment,
                              const std::string& offset, const std::string& length) {
    auto found = byKey_.find(key);
    if (found == byKey_.end()) return Add(key, segment, offset, length);
    StreamRow& row = rows_[found->second];
    row.segment = segment;
    row.offset = offset;
    row.length = length;
    Changed(found->second);
    return row.id;
}

bool StreamList::SetLength(RowId id, const std::string& length) {
    size_t index = IndexOf(id);
    if (index == rows_.size()) return false;
    rows_[index].length = length;
    Changed(index);
    return true;
}

void StreamList::SetName(size_t index, const std::string& name) {
    if (index >= rows_.size() || rows_[index].name == name) return;
    rows_[index].name = name;
    Changed(index);
}

size_t StreamList::IndexOf(RowId id) const {
    auto found = byId_.find(id);
    return found == byId_.end() ? rows_.size() : found->second;
}

size_t StreamList::IndexOfKey(const std::string& key) const {
    auto found = byKey_.find(key);
    return found == byKey_.end() ? rows_.size() : found->second;
}

// Setting the state a row already has raises no RowChanged, so the bulk calls below report just
// the rows that flip.
void StreamList::SetChecked(size_t index, bool checked) {
    if (index >= rows_.size() || rows_[index].checked == checked) return;
    rows_[index].checked = checked;
    Changed(index);
}

void StreamList::SetSelected(size_t index, bool selected) {
    if (index >= rows_.size() || rows_[index].selected == selected) return;
    rows_[index].selected = selected;
    Changed(index);
}

void StreamList::CheckAll() {
    for (size_t i = 0, n = rows_.size(); i < n; ++i) SetChecked(i, true);
}

void StreamList::CheckNone() {
    for (size_t i = 0, n = rows_.size(); i < n; ++i) SetChecked(i, false);
}

void StreamList::InvertChecks() {
    for (size_t i = 0, n = rows_.size(); i < n; ++i) SetChecked(i, !rows_[i].checked);
}

// Replaces the checks rather than adding to them: a checked row that is not selected loses its
// check.
void StreamList::CheckSelected() {
    for (size_t i = 0, n = rows_.size(); i < n; ++i) SetChecked(i, rows_[i].selected);
}

void StreamList::Clear() {
    rows_.clear();
    byKey_.clear();
    byId_.clear();
    // Ids are never reused, so a search holding a cleared row's id finds nothing to update.
    if (observer_ != nullptr) observer_->ListCleared();
}

void StreamList::Changed(size_t index) {
    if (observer_ != nullptr) observer_->RowChanged(index);
}

// The underscore keeps keys apart: sector 21, offset 0 gives "S21_0" and sector 2, offset 10 gives
// "S2_10", which would both be "S210" without it.
std::string StreamRowKey(int32_t sector, int32_t offset) {
    return "S" + std::to_string(sector) + "_" + std::to_string(offset);
}

// The chain stops at the first bad cell and leaves the later ones unparsed, so an unreadable
// offset comes with length 0.
StreamToCopy RowToCopy(const StreamRow& row) {
    StreamToCopy stream;
    int32_t length = 0;
    if (!ParseCellNumber(row.segment, stream.sector)) {
        stream.unreadable = UnreadableCell::Sector;
    } else if (!ParseCellNumber(row.offset, stream.offset)) {
        stream.unreadable = UnreadableCell::Offset;
    } else if (!ParseCellNumber(row.length, length)) {
        stream.unreadable = UnreadableCell::Length;
    }
    stream.length = length;
    return stream;
}

}  // namespace reelhound
