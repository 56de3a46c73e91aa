/*
 * Converts interleaved 16-bit PCM between mono and stereo and between sample rates, with two
 * independent functions that share no state. The channel conversion stops at the shorter of the
 * two buffers. The resampler takes its output length from the destination alone and repeats the
 * last source frame once the source runs out.
 */
#include "quavern/codec/pcm_convert.h"

#include <algorithm>
#include <cmath>

namespace quavern {

namespace {
constexpr size_t kSampleBytes = 2;
}

size_t ConvertChannels(const int16_t* source, size_t sourceBytes, int16_t* dest, size_t destBytes,
                       int inputChannels, int outputChannels) {
    const bool monoToStereo = inputChannels == 1 && outputChannels == 2;
    const bool stereoToMono = inputChannels == 2 && outputChannels == 1;
    if (!monoToStereo && !stereoToMono) return 0;
    // Whole frames that fit both buffers: 10 mono source bytes hold 5 frames, 12 stereo
    // destination bytes hold 3, so 3 are converted.
    const size_t frames = std::min(sourceBytes / (kSampleBytes * inputChannels),
                                   destBytes / (kSampleBytes * outputChannels));
    if (monoToStereo) {
        for (size_t i = 0; i < frames; ++i) {
            dest[2 * i] = source[i];
            dest[2 * i + 1] = source[i];
        }
    } else {
        for (size_t i = 0; i < frames; ++i) {
            // Each half rounds toward zero on its own: -3 and -3 give -1 + -1.
            dest[i] = static_cast<int16_t>(source[2 * i] / 2 + source[2 * i + 1] / 2);
        }
    }
    return frames * kSampleBytes * outputChannels;
}

size_t ResampleLinear(const int16_t* source, size_t sourceBytes, int16_t* dest, size_t destBytes,
                      int channels, int32_t inputFrequency, int32_t outputFrequency) {
    if (channels != 1 && channels != 2) return 0;
    const size_t c = static_cast<size_t>(channels);
    const size_t outFrames = destBytes / kSampleBytes / c;
    const size_t inFrames = sourceBytes / (kSampleBytes * c);
    // Must come before the code below, which divides by outputFrequency and needs last to be at
    // least 0.
    if (inFrames == 0 || inputFrequency <= 0 || outputFrequency <= 0) {
        std::fill(dest, dest + outFrames * c, int16_t{0});
        return outFrames * c * kSampleBytes;
    }
    const int64_t last = static_cast<int64_t>(inFrames) - 1;
    const double fin = inputFrequency;
    const double fout = outputFrequency;
    for (size_t i = 0; i < outFrames; ++i) {
        // Output frame i sits at source position (i + 1) * fin / fout - 1, evaluated in this order.
        const double t = (static_cast<double>(i + 1) / fout) * fin - 1.0;
        int64_t lo = static_cast<int64_t>(std::floor(t));
        int64_t hi = static_cast<int64_t>(std::ceil(t));
        // Upsampling starts before the first frame: 22050 to 44100 puts output 0 at -0.5, so both
        // neighbours become frame 0.
        if (lo < 0) {
            lo = 0;
            if (hi < 0) hi = 0;
        } else if (hi > last) {
            hi = last;
            if (lo > hi) lo = hi;
        }
        // Where clamping made lo and hi equal, frac may be negative or above 1, but the weights
        // still sum to 1: at -0.5 they are 1.5 and -0.5.
        const double frac = t - static_cast<double>(lo);
        for (size_t ch = 0; ch < c; ++ch) {
            const double value = source[static_cast<size_t>(lo) * c + ch] * (1.0 - frac) +
                                 source[static_cast<size_t>(hi) * c + ch] * frac;
            // The cast drops the fraction toward zero, so -2.5 becomes -2.
            dest[i * c + ch] = static_cast<int16_t>(static_cast<int32_t>(value));
        }
    }
    return outFrames * c * kSampleBytes;
}

}  // namespace quavern
