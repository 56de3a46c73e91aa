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

// The name at 0x20: printable characters up to the first zero, at most 16 (32 from version 3 on,
// where nothing else lies there).
std::string VagName(const uint8_t* bytes, uint32_t version) {
    const size_t longest = version >= 3 && version != 0x20 ? 32 : 16;
    std::string name;
    for (size_t i = 0; i < longest && bytes[0x20 + i] != 0; ++i) {
        uint8_t c = bytes[0x20 + i];
        name.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
    }
    return name;
}

}  // namespace

// The catalogues' versions (0, 2, 3, 4, 6, 0x20) share the fields read here: the body's size at
// 12 and the rate at 16, big-endian, or little-endian behind the reversed magic "pGAV". A
// channel byte of 2 at 0x1E marks two channels, in runs of the interleave at 8 (little-endian).
ReadStatus ParseVagHeader(AudioStreamDesc& desc, const uint8_t* bytes) {
    const bool little = HasTag(bytes, "pGAV");
    auto number = [&](size_t at) { return little ? GetLe32(bytes + at) : GetBe32(bytes + at); };
    desc.format = FMT_VAG;
    desc.frequency = static_cast<int32_t>(number(16));
    desc.bitsPerSample = 16;
    desc.channels = 1;
    desc.name = VagName(bytes, number(4));
    if (bytes[0x1E] == 2) {
        desc.channels = 2;
        desc.interleave = GetLe32(bytes + 8);
        if (desc.interleave == 0 || desc.interleave % 16 != 0) return ReadStatus::Refused(msg::kVagStereoInterleave);
    }
    uint32_t size = number(12);
    if (desc.channels == 2) {
        // Both channels' runs follow the header, the size counting them together.
        desc.dataOffset = kVagHeaderSize;
        desc.dataSize = size < 16 ? 0 : static_cast<int64_t>(size - 16);
        return ReadStatus::Ok();
    }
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
