#include <algorithm>
#include <cstring>
#include <string>

#include "quavern/formats/byte_order.h"
#include "quavern/formats/header_formats.h"
#include "quavern/formats/header_io.h"

namespace quavern {

namespace {

constexpr int64_t kVagBodyStart = 48;  // the size field counts the body from here

// Most writers start the body with a block of zeros that only resets the decoder; some put audio
// there, and skipping it would lose its 28 samples.
bool StartsWithSilentBlock(const uint8_t* bytes) {
    return std::all_of(bytes + kVagBodyStart, bytes + kVagBodyStart + 16, [](uint8_t b) { return b == 0; });
}

}  // namespace

ReadStatus ParseVagHeader(AudioStreamDesc& desc, const uint8_t* bytes) {
    desc.format = FMT_VAG;
    desc.frequency = static_cast<int32_t>(GetBe32(bytes + 16));
    desc.bitsPerSample = 16;
    desc.channels = 1;
    uint32_t size = GetBe32(bytes + 12);
    if (!StartsWithSilentBlock(bytes)) {
        desc.dataOffset = kVagBodyStart;
        desc.dataSize = size;
        return ReadStatus::Ok();
    }
    desc.dataOffset = kVagHeaderSize;
    // The size counts 16 bytes the audio does not have; a smaller field would wrap to about 4 GB
    // of invented audio, so such a file carries no audio at all.
    desc.dataSize = size < 16 ? 0 : static_cast<int64_t>(size - 16);
    return ReadStatus::Ok();
}

std::array<uint8_t, kVagHeaderSize> MakeVagHeader(const AudioStreamDesc& out, uint32_t vagVersion) {
    std::array<uint8_t, kVagHeaderSize> h{};
    PutTag(&h[0], "VAGp");
    PutBe32(&h[4], vagVersion);
    PutBe32(&h[16], static_cast<uint32_t>(out.frequency));
    std::string title = out.fileTitle;
    size_t dot = title.rfind('.');
    if (dot != std::string::npos) title.resize(dot);
    // Sixteen characters at most, then no terminator.
    std::memcpy(&h[32], title.data(), std::min<size_t>(title.size(), 16));
    return h;
}

bool WriteVagHeader(platform::File& file, const AudioStreamDesc& out, const PlayerSettings& settings,
                    UserServices& services) {
    auto h = MakeVagHeader(out, settings.VagVersion);
    return WriteHeaderBytes(file, 0, h.data(), h.size(), services);
}

bool FinishVagFile(platform::File& file, const AudioStreamDesc& out, UserServices& services) {
    uint8_t field[4];
    // A VAG's size counts its body from offset 48: the header's silent block, then the audio and
    // the end block. Every reader, ours included, takes the audio as that size minus 16 from 64.
    PutBe32(field, static_cast<uint32_t>(out.dataSize + 16));
    return WriteHeaderBytes(file, 12, field, 4, services);
}

}  // namespace quavern
