#include <algorithm>

#include "quavern/formats/byte_order.h"
#include "quavern/formats/header_formats.h"

namespace quavern {

namespace {
constexpr int64_t kVagiHeaderSize = 64;
}

// "VAGi" at 0, version at 4 (big-endian), the interleave at 8 (little-endian, unlike the rest),
// one channel's audio bytes at 12 and the frequency at 16 (big-endian), the channel count as a
// byte at 0x1E, the name at 0x20. The header is padded to a whole interleave, then left and right
// runs of one interleave each alternate.
ReadStatus ParseVagiHeader(AudioStreamDesc& desc, const uint8_t* bytes) {
    desc.format = FMT_VAGI;
    desc.frequency = static_cast<int32_t>(GetBe32(bytes + 16));
    desc.bitsPerSample = 16;
    uint8_t channels = bytes[0x1E];
    // The magic itself says stereo; a writer that leaves the byte zero means two channels. Other
    // counts stay as they are and meet the reader's channel check.
    desc.channels = channels == 0 ? 2 : channels;
    desc.interleave = GetLe32(bytes + 8);
    int64_t start = kVagiHeaderSize;
    if (desc.interleave != 0) {
        int64_t run = desc.interleave;
        start = (kVagiHeaderSize + run - 1) / run * run;
    }
    desc.dataOffset = start;
    desc.dataSize = static_cast<int64_t>(GetBe32(bytes + 12)) * std::max<int64_t>(1, desc.channels);
    return ReadStatus::Ok();
}

}  // namespace quavern
