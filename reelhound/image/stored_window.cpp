#include "reelhound/image/stored_window.h"

#include <algorithm>

namespace reelhound {

const uint8_t* StoredWindow::Bytes(uint64_t offset, size_t size) {
    if (offset > fileSize_ || size > fileSize_ - offset) return nullptr;
    if (offset >= start_ && offset - start_ <= filled_ && size <= filled_ - (offset - start_)) {
        return bytes_.data() + (offset - start_);
    }
    // The bytes asked for and those after them, as far as the window and the file go.
    const size_t want = static_cast<size_t>(std::min<uint64_t>(std::max(size, windowBytes_), fileSize_ - offset));
    if (bytes_.size() < want) bytes_.resize(want);
    filled_ = 0;
    if (!read_(offset, bytes_.data(), want)) return nullptr;
    start_ = offset;
    filled_ = want;
    return bytes_.data();
}

}  // namespace reelhound
