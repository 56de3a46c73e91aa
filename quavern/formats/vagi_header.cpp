#include <algorithm>

#include "quavern/formats/byte_order.h"
#include "quavern/formats/header_formats.h"

namespace quavern {

namespace {
constexpr int64_t kVagiHeaderSize = 64;
}

// "VAGi" at 0, version at 4 (big-endian), the interleave at 8 (little-endian, unlike the rest),
// one channel's audio bytes at 12 and the frequency at 16 (big-endian), the channel count as a
// byte at 0x1E, the name at 0x20. The header is padded, then left and right runs of one
// interleave each alternate.
ReadStatus ParseVagiHeader(AudioStreamDesc& desc, const uint8_t* bytes, int64_t fileSize) {
    desc.format = FMT_VAGI;
    desc.frequency = static_cast<int32_t>(GetBe32(bytes + 16));
    desc.bitsPerSample = 16;
    uint8_t channels = bytes[0x1E];
    // The magic itself says stereo; a writer that leaves the byte zero means two channels. Other
    // counts stay as they are and meet the reader's channel check.
    desc.channels = channels == 0 ? 2 : channels;
    desc.interleave = GetLe32(bytes + 8);
    desc.dataSize = static_cast<int64_t>(GetBe32(bytes + 12)) * std::max<int64_t>(1, desc.channels);
    // The padding is the writer's own choice, not always the interleave: the audio fills the rest
    // of the file, so the file's size says where it starts. A cut or padded file falls back to a
    // header padded to a whole interleave.
    int64_t fromSize = fileSize - desc.dataSize;
    if (fileSize >= 0 && fromSize >= kVagiHeaderSize && fromSize % 16 == 0) {
        desc.dataOffset = fromSize;
        return ReadStatus::Ok();
    }
    int64_t start = kVagiHeaderSize;
    if (desc.interleave != 0) {
        int64_t run = desc.interleave;
        start = (kVagiHeaderSize + run - 1) / run * run;
    }
    desc.dataOffset = start;
    return ReadStatus::Ok();
}

}  // namespace quavern
