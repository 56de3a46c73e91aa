#include "quavern/codec/adpcm_encoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "media/adpcm_filters.h"
#include "quavern/codec/adpcm_block.h"
#include "quavern/codec/adpcm_encoder_hq.h"

namespace quavern {

namespace {

constexpr int kFilters = media::kAdpcmFilterCount;
// The filters' weights negated: the residual is the sample minus the prediction.
constexpr auto kT1 = media::AdpcmWeightTable(&media::AdpcmFilter::previous, -1);
constexpr auto kT2 = media::AdpcmWeightTable(&media::AdpcmFilter::beforePrevious, -1);

// Truncation toward zero to 32 bits. Out-of-range values saturate instead of being undefined:
// a diverging quantiser history then still yields the clamped extreme of the right sign.
inline int64_t TruncateTo32(double x) {
    if (x >= 2147483647.0) return 2147483647;
    if (x <= -2147483648.0) return -2147483648LL;
    if (std::isnan(x)) return 0;
    return static_cast<int32_t>(x);
}

void WriteEndBlock(uint8_t* dest) { std::memcpy(dest, kEndBlock.data(), kAdpcmBlockSize); }

}  // namespace

int AdpcmShiftForPeak(int peak) {
    // Compared, not masked: a peak of 30720 (a full-scale negative sample) plus the 0x800 carries
    // past bit 14, and the bit test alone would halve the range of exactly the loudest blocks.
    int mask = 0x4000;
    int shift = 0;
    while (shift < 12 && peak + mask / 8 < mask) {
        ++shift;
        mask /= 2;
    }
    return shift;
}

void EncodeAdpcmBlock(const int16_t* samples, ptrdiff_t stride, AdpcmEncoderState& state,
                      uint8_t flagByte, uint8_t* dest) {
    double clamped[kSamplesPerBlock];
    for (size_t j = 0; j < kSamplesPerBlock; ++j) {
        const int x = samples[static_cast<ptrdiff_t>(j) * stride];
        clamped[j] = std::clamp(x, -30720, 30719);
    }

    // Predictor choice on the clamped input; a near-perfect fit (<= 7) settles on filter 0.
    double residual[kFilters][kSamplesPerBlock];
    double minimum = 1e10;
    int filter = 0;
    for (int f = 0; f < kFilters; ++f) {
        double h1 = state.a1, h2 = state.a2, peak = 0.0;
        for (size_t j = 0; j < kSamplesPerBlock; ++j) {
            const double r = (h2 * kT2[f] + h1 * kT1[f]) + clamped[j];
            residual[f][j] = r;
            peak = std::max(peak, std::fabs(r));
            h2 = h1;
            h1 = clamped[j];
        }
        if (peak < minimum) {
            minimum = peak;
            filter = f;
        }
        if (minimum <= 7) {
            filter = 0;
            break;
        }
    }
    state.a1 = clamped[27];
    state.a2 = clamped[26];

    // The shift still comes from the minimum, even when filter 0 was forced above.
    const int shift = AdpcmShiftForPeak(static_cast<int>(minimum));

    const double scale = static_cast<double>(1 << shift);
    int16_t coded[kSamplesPerBlock];
    double q1 = state.q1, q2 = state.q2;
    for (size_t j = 0; j < kSamplesPerBlock; ++j) {
        const double s0 = (q2 * kT2[filter] + q1 * kT1[filter]) + residual[filter][j];
        int64_t v = TruncateTo32(scale * s0);
        v = (v + 0x800) & ~int64_t{0xFFF};  // rounds; negative values toward minus infinity
        v = std::clamp<int64_t>(v, -32768, 32767);
        coded[j] = static_cast<int16_t>(v);
        const int d = static_cast<int>(v) >> shift;
        q2 = q1;
        q1 = d - s0;
    }
    state.q1 = q1;
    state.q2 = q2;

    dest[0] = static_cast<uint8_t>((filter << 4) | shift);
    dest[1] = flagByte;
    for (size_t j = 0; j < kSamplesPerBlock; j += 2) {
        dest[2 + j / 2] = static_cast<uint8_t>(((coded[j] >> 12) & 0x0F) | ((coded[j + 1] >> 8) & 0xF0));
    }
}

void EncodeAdpcmBlockWith(AdpcmQuality quality, const int16_t* samples, ptrdiff_t stride, AdpcmEncoderState& state,
                          uint8_t flagByte, uint8_t* dest) {
    if (quality == AdpcmQuality::High) EncodeAdpcmBlockHq(samples, stride, state, flagByte, dest);
    else EncodeAdpcmBlock(samples, stride, state, flagByte, dest);
}

namespace {

// The loop's flags for the next block of each channel; counts the block.
uint8_t NextLoopFlags(AdpcmEncoder& encoder) {
    const int64_t k = encoder.blockIndex++;
    uint8_t flags = 0;
    if (k == encoder.loopStartBlock) flags |= 6;
    if (k == encoder.loopEndBlock) flags |= 3;
    return flags;
}

}  // namespace

bool EncodeMonoChunk(AdpcmEncoder& encoder, int16_t* pcm, size_t filled, uint8_t* chunk) {
    encoder.flagByte = 0;
    if (filled == 0) {
        WriteEndBlock(chunk);
        return true;
    }
    if (filled < kPcmBytesPerBlock) {
        std::fill(pcm + filled / 2, pcm + kSamplesPerBlock, int16_t{0});
        encoder.flagByte = 1;
    }
    if (encoder.extendedFlags && encoder.firstBlock) {
        encoder.flagByte |= 4;
        encoder.firstBlock = false;
    }
    EncodeAdpcmBlockWith(encoder.quality, pcm, 1, encoder.mono, encoder.flagByte | NextLoopFlags(encoder), chunk);
    return false;
}

bool EncodeStereoChunk(AdpcmEncoder& encoder, int16_t* pcm, size_t filled, uint8_t* chunk) {
    constexpr size_t kPositionBytes = 2 * kPcmBytesPerBlock;  // 28 stereo frames
    const uint32_t interleave = encoder.interleave;
    const size_t positions = interleave / kAdpcmBlockSize;
    encoder.flagByte = encoder.extendedFlags ? 2 : 0;
    bool endWritten = false;
    for (size_t j = 0; j < positions; ++j) {
        uint8_t* left = chunk + kAdpcmBlockSize * j;
        uint8_t* right = chunk + interleave + kAdpcmBlockSize * j;
        if (filled == 0) {
            if (!endWritten) {
                WriteEndBlock(left);
                WriteEndBlock(right);
                endWritten = true;
            } else {
                std::memset(left, 0, kAdpcmBlockSize);
                std::memset(right, 0, kAdpcmBlockSize);
            }
            continue;
        }
        int16_t* frames = pcm + 2 * kSamplesPerBlock * j;
        if (filled < kPositionBytes) {
            auto* bytes = reinterpret_cast<unsigned char*>(frames);
            std::memset(bytes + filled, 0, kPositionBytes - filled);
            encoder.flagByte = 1;
            filled = kPositionBytes;
        }
        const bool flagFirst = encoder.extendedFlags && encoder.firstBlock;
        if (flagFirst) encoder.flagByte |= 4;
        const uint8_t flag = encoder.flagByte | NextLoopFlags(encoder);
        EncodeAdpcmBlockWith(encoder.quality, frames, 2, encoder.left, flag, left);
        EncodeAdpcmBlockWith(encoder.quality, frames + 1, 2, encoder.right, flag, right);
        if (flagFirst) {
            encoder.flagByte &= static_cast<uint8_t>(~4);
            encoder.firstBlock = false;
        }
        filled -= kPositionBytes;
    }
    return endWritten;
}

}  // namespace quavern
