/*
 * Converts between a stream descriptor and the SS2 header, an "SShd" block of format fields
 * followed by "SSbd", the audio size and the audio. For output, WriteSs2Header goes first with a
 * size of 0, and FinishSs2File fills in the size once the audio has been counted.
 */
#include <algorithm>
#include "quavern/formats/byte_order.h"
#include "quavern/formats/header_formats.h"
#include "quavern/formats/header_io.h"

namespace quavern {

// Reads from a buffer of at least kHeaderProbeSize bytes. A refusal can leave desc partly filled.
ReadStatus ParseSs2Header(AudioStreamDesc& desc, const uint8_t* bytes) {
    uint16_t type = GetLe16(bytes + 8);
    if (type != 1 && type != 16) return ReadStatus::Refused(msg::kSs2UnknownType);
    desc.format = type == 16 ? FMT_SS2_ADPCM : FMT_SS2_PCM;
    desc.frequency = static_cast<int32_t>(GetLe32(bytes + 12));
    desc.channels = GetLe16(bytes + 16);
    desc.bitsPerSample = 16;
    desc.interleave = GetLe32(bytes + 20);
    uint32_t h = GetLe32(bytes + 4);
    // "SSbd" and its size field must lie within the bytes given.
    if (h > kHeaderProbeSize - 16 || !HasTag(bytes + 8 + h, "SSbd")) return ReadStatus::Refused(msg::kInvalidSs2);
    desc.dataSize = GetLe32(bytes + 12 + h);
    // The block length h counts from byte 8. With h = 24, "SSbd" stands at 32, its size at 36 and
    // the audio at 40.
    desc.dataOffset = 16 + static_cast<int64_t>(h);
    return ReadStatus::Ok();
}

std::array<uint8_t, kSs2HeaderSize> MakeSs2Header(const AudioStreamDesc& out) {
    std::array<uint8_t, kSs2HeaderSize> h{};
    PutTag(&h[0], "SShd");
    // Six 4-byte fields, bytes 8 to 31, follow this length.
    PutLe32(&h[4], 24);
    PutLe32(&h[8], out.format == FMT_SS2_ADPCM ? 16 : 1);
    PutLe32(&h[12], static_cast<uint32_t>(out.frequency));
    PutLe32(&h[16], out.channels);
    // Mono has no runs to interleave, but readers refuse a field of 0.
    uint32_t interleave = out.channels == 2 ? out.interleave : std::max<uint32_t>(out.interleave, kMonoSs2Interleave);
    PutLe32(&h[20], interleave);
    PutLe32(&h[24], 0xFFFFFFFFu);
    PutLe32(&h[28], 0xFFFFFFFFu);
    PutTag(&h[32], "SSbd");
    return h;
}

bool WriteSs2Header(platform::File& file, const AudioStreamDesc& out, UserServices& services) {
    auto h = MakeSs2Header(out);
    return WriteHeaderBytes(file, 0, h.data(), h.size(), services);
}

bool FinishSs2File(platform::File& file, const AudioStreamDesc& out, UserServices& services) {
    uint8_t field[4];
    PutLe32(field, static_cast<uint32_t>(out.dataSize));
    return WriteHeaderBytes(file, 36, field, 4, services);
}

}  // namespace quavern
