#include "quavern/formats/wav_samples.h"

#include <cmath>
#include <cstring>

#include "quavern/formats/byte_order.h"

namespace quavern {

namespace {

int16_t Clamp16(int64_t v) {
    return static_cast<int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
}

}  // namespace

int16_t StoredSampleTo16(StoredSample kind, const uint8_t* p) {
    switch (kind) {
        case SAMPLE_U8: return static_cast<int16_t>((static_cast<int>(p[0]) - 128) * 256);
        case SAMPLE_S24: {
            // Sign-extend from bit 23, then round to the nearest multiple of 256.
            int32_t v = static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                             (static_cast<uint32_t>(p[2]) << 16));
            if (v & 0x800000) v -= 0x1000000;
            return Clamp16((static_cast<int64_t>(v) + 128) >> 8);
        }
        case SAMPLE_S32: {
            int64_t v = static_cast<int32_t>(GetLe32(p));
            return Clamp16((v + 32768) >> 16);
        }
        case SAMPLE_F32: {
            uint32_t bits = GetLe32(p);
            float f;
            std::memcpy(&f, &bits, sizeof f);
            if (std::isnan(f)) return 0;
            // As the common converters do (and ffmpeg's): 1.0 is 32768, halves go to the even
            // neighbour, then clamped; scaling by 32767 put 1.8% of the samples one step away.
            double scaled = static_cast<double>(f) * 32768.0;
            if (scaled >= 32767.0) return 32767;
            if (scaled <= -32768.0) return -32768;
            return static_cast<int16_t>(std::nearbyint(scaled));
        }
        case SAMPLE_S16:
        default: return static_cast<int16_t>(GetLe16(p));
    }
}

void ConvertStoredSamples(StoredSample kind, const uint8_t* src, size_t count, int16_t* dest) {
    const size_t step = StoredSampleBytes(kind);
    for (size_t k = 0; k < count; ++k) dest[k] = StoredSampleTo16(kind, src + k * step);
}

}  // namespace quavern
