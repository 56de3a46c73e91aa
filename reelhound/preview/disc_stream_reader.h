#pragma once
// The bytes of one stream on a disc, read sector by sector (2048 bytes of user data each) through
// the CDVD entry points: from a row's sector and offset on, never past its length.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "reelhound/core/cdvd.h"

namespace reelhound::preview {

class DiscStreamReader {
public:
    // The disc is open; the reader only reads sectors.
    DiscStreamReader(Cdvd& cdvd, int64_t sector, int32_t offset, int64_t length)
        : cdvd_(cdvd), start_(sector * kUserDataSectorSize + offset), length_(length) {}

    // Up to size bytes at offset (from the stream's first byte) into out: the count, 0 past the
    // end, -1 when the plugin fails a sector's read or gives no data for it.
    int64_t Read(int64_t offset, uint8_t* out, size_t size);
    int64_t SectorsRead() const { return sectorsRead_; }

private:
    Cdvd& cdvd_;
    int64_t start_;
    int64_t length_;
    int64_t cached_ = -1;  // the sector in cache_
    std::vector<uint8_t> cache_;
    int64_t sectorsRead_ = 0;
};

}  // namespace reelhound::preview
