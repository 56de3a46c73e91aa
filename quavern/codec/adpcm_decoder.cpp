#include "quavern/codec/adpcm_decoder.h"

#include <cmath>

#include "media/adpcm_filters.h"
#include "quavern/codec/adpcm_block.h"

namespace quavern {

namespace {

// Sixty-fourths, exact in binary. Indices 5..15 predict nothing.
constexpr auto kC1 = media::AdpcmWeightTable<16>(&media::AdpcmFilter::previous);
constexpr auto kC2 = media::AdpcmWeightTable<16>(&media::AdpcmFilter::beforePrevious);

// Adds 0.5, truncates toward zero and clamps to 16 bits: a loud stream whose prediction overshoots
// full scale must not wrap into a click. The history keeps the unclamped value.
inline int16_t RoundToSample(double d) {
    const double t = d + 0.5;
    if (t >= 32767.0) return 32767;
    if (t <= -32768.0) return -32768;
    if (std::isnan(t)) [[unlikely]] return 0;
    return static_cast<int16_t>(static_cast<int32_t>(t));
}

}  // namespace

bool DecodeAdpcmBlock(const uint8_t* block, AdpcmDecoderState& state, int16_t* out, ptrdiff_t stride) {
    if (block[1] == kEndBlockFlag) return false;
    const int shift = block[0] & 0x0F;
    const int filter = block[0] >> 4;
    const double c1 = kC1[filter];
    const double c2 = kC2[filter];

    double v[kSamplesPerBlock];
    for (size_t k = 0; k < kSamplesPerBlock; k += 2) {
        const uint8_t byte = block[2 + k / 2];
        // The nibble sits in bits 12..15 of a signed 16-bit word, then shifts right arithmetically.
        v[k] = static_cast<int16_t>(static_cast<uint16_t>((byte & 0x0F) << 12)) >> shift;
        v[k + 1] = static_cast<int16_t>(static_cast<uint16_t>((byte & 0xF0) << 8)) >> shift;
    }

    double s1 = state.s1;
    double s2 = state.s2;
    for (size_t k = 0; k < kSamplesPerBlock; ++k) {
        const double d = (s2 * c2 + s1 * c1) + v[k];
        out[static_cast<ptrdiff_t>(k) * stride] = RoundToSample(d);
        s2 = s1;
        s1 = d;
    }
    state.s1 = s1;
    state.s2 = s2;
    return true;
}

size_t DecodeMonoChunk(AdpcmDecoder& decoder, const uint8_t* chunk, int16_t* out) {
    return DecodeAdpcmBlock(chunk, decoder.mono, out, 1) ? kPcmBytesPerBlock : 0;
}

size_t DecodeStereoChunk(AdpcmDecoder& decoder, const uint8_t* chunk, uint32_t interleave, int16_t* out) {
    const size_t blocks = interleave / kAdpcmBlockSize;
    size_t counted = 0;
    // Blocks after a channel's first end block still decode (and move its history) but count nothing.
    auto decodeChannel = [&](const uint8_t* channel, AdpcmDecoderState& state, int16_t* slots) {
        bool ended = false;
        for (size_t j = 0; j < blocks; ++j) {
            bool decoded = DecodeAdpcmBlock(channel + kAdpcmBlockSize * j, state,
                                            slots + 2 * kSamplesPerBlock * j, 2);
            if (!decoded) ended = true;
            if (!ended) counted += kPcmBytesPerBlock;
        }
    };
    decodeChannel(chunk, decoder.left, out);
    decodeChannel(chunk + interleave, decoder.right, out + 1);
    return counted;
}

}  // namespace quavern
