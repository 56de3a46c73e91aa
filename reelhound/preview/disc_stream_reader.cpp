/*
 * Serves byte ranges from whole-sector reads and keeps the last sector, so that small reads in a
 * row need not go back to the plugin. Read clips the range to the stream, then copies sector by
 * piece of sector. cache_ and cached_ change only after a successful read, and a failure makes the
 * whole call return -1, even when earlier bytes already stand in out.
 */
#include "reelhound/preview/disc_stream_reader.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace reelhound::preview {

int64_t DiscStreamReader::Read(int64_t offset, uint8_t* out, size_t size) {
    if (offset < 0) return -1;
    if (offset >= length_) return 0;
    const int64_t want = std::min<int64_t>(static_cast<int64_t>(size), length_ - offset);
    const int64_t known = cdvd_.KnownSectorCount();
    int64_t done = 0;
    while (done < want) {
        // With start_ 2058 and offset 2000, at is 4058: sector 1, byte 2010. The first pass copies
        // at most 38 bytes and the next begins at byte 0 of sector 2.
        const int64_t at = start_ + offset + done;
        const int64_t sector = at / kUserDataSectorSize;
        const int64_t within = at % kUserDataSectorSize;
        if (sector != cached_) {
            if (sector > std::numeric_limits<uint32_t>::max() || (known >= 0 && sector >= known)) return -1;
            // Unlike the jobs, which copy what the buffer holds whatever the plugin answered, a
            // picture made from a failed read's leftovers would mislead.
            if (cdvd_.ReadTrack(static_cast<uint32_t>(sector), kCdvdModeUserData) != 0) return -1;
            const uint8_t* data = cdvd_.GetBuffer();
            if (!cdvd_.BufferGiven() || data == nullptr) return -1;
            cache_.assign(data, data + kUserDataSectorSize);
            cached_ = sector;
            ++sectorsRead_;
        }
        const int64_t n = std::min<int64_t>(want - done, kUserDataSectorSize - within);
        std::memcpy(out + done, cache_.data() + within, static_cast<size_t>(n));
        done += n;
    }
    return done;
}

}  // namespace reelhound::preview
