/*
 * Reads a block at a given offset and zeroes whatever part of the buffer the file could not fill.
 * Both functions return the count of bytes really read, so a caller can tell padding from data, or
 * -1 on failure, when the buffer's contents must not be used.
 */
#include "quavern/formats/file_access.h"

#include <algorithm>
#include <cstring>

namespace quavern {

namespace {
// Forward skips up to this size are read through instead of seeking, which would drop the buffer.
constexpr int64_t kSkipByReading = 16 * 1024;
}

int64_t ReadAt(platform::File& file, int64_t offset, void* dest, size_t size) {
    if (offset < 0) return -1;
    int64_t here = file.Position();
    if (offset != here) {
        // Going from 1000 to 5000 reads and drops 4000 bytes in steps of 1024, 1024, 1024 and 928.
        // Backward moves and longer skips seek.
        if (offset > here && offset - here <= kSkipByReading) {
            uint8_t scratch[1024];
            while (here < offset) {
                size_t step = static_cast<size_t>(std::min<int64_t>(offset - here, sizeof scratch));
                int64_t got = file.Read(scratch, step);
                if (got < 0) return -1;
                if (got == 0) break;  // past the end: nothing to read there anyway
                here += got;
            }
            if (here != offset && !file.Seek(offset)) return -1;
        } else if (!file.Seek(offset)) {
            return -1;
        }
    }
    auto* out = static_cast<uint8_t*>(dest);
    size_t done = 0;
    // One Read may deliver less than asked, so only a zero count is taken as the end of the file.
    while (done < size) {
        int64_t got = file.Read(out + done, size - done);
        if (got < 0) return -1;
        if (got == 0) break;
        done += static_cast<size_t>(got);
    }
    if (done < size) std::memset(out + done, 0, size - done);
    return static_cast<int64_t>(done);
}

int64_t ReadZeroFilled(platform::ByteSource& source, int64_t offset, void* dest, size_t size) {
    int64_t got = source.ReadAt(offset, dest, size);
    if (got < 0) return -1;
    if (static_cast<size_t>(got) < size) std::memset(static_cast<uint8_t*>(dest) + got, 0, size - static_cast<size_t>(got));
    return got;
}

}  // namespace quavern
