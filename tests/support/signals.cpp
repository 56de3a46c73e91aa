/*
 * Builds repeatable 16-bit test sounds and measures how far a processed copy departs from its
 * source. Tone, Sweep, Noise and Square hand a per-sample function to Generate, which sizes the
 * buffer and interleaves the channels. StandardSignals bundles one sound of each kind under a
 * name, and SnrDb compares two sample buffers.
 */
#include "tests/support/signals.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace testsupport {

namespace {

int16_t ToSample(double v) {
    // Clamps after rounding, so an amplitude beyond the 16-bit range flattens at the limits
    // instead of wrapping to the opposite sign.
    return static_cast<int16_t>(std::clamp(std::lround(v), -32768L, 32767L));
}

template <typename Fn>
std::vector<int16_t> Generate(int rate, double seconds, int channels, Fn sampleAt) {
    // A partial frame is dropped. 44100 Hz for 3 seconds gives 132300 frames, twice as many
    // samples in stereo. sampleAt is called in frame order, channel 0 first, and Noise depends on
    // that order for repeatable output.
    const size_t frames = static_cast<size_t>(rate * seconds);
    std::vector<int16_t> pcm(frames * channels);
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) pcm[i * channels + c] = sampleAt(i, c);
    return pcm;
}

}  // namespace

std::vector<int16_t> Tone(double hz, int rate, double seconds, int channels, double amplitude) {
    return Generate(rate, seconds, channels, [&](size_t i, int c) {
        // The right channel is a fifth above, so a channel swap shows.
        double f = c == 0 ? hz : hz * 1.5;
        return ToSample(amplitude * std::sin(2 * std::numbers::pi * f * i / rate));
    });
}

std::vector<int16_t> Sweep(double fromHz, double toHz, int rate, double seconds, int channels,
                           double amplitude) {
    const double k = (toHz - fromHz) / seconds;
    return Generate(rate, seconds, channels, [&](size_t i, int c) {
        double t = static_cast<double>(i) / rate;
        // The phase is the integral of the rising frequency fromHz + k * t, hence the half.
        // Multiplying the momentary frequency by t instead would overshoot toHz.
        double phase = 2 * std::numbers::pi * (fromHz * t + k * t * t / 2);
        // Scaling the phase by 0.75 puts the other channel at three quarters of the frequency
        // throughout, so the channels differ.
        return ToSample(amplitude * std::sin(c == 0 ? phase : phase * 0.75));
    });
}

std::vector<int16_t> Noise(int rate, double seconds, int channels, uint32_t seed, double amplitude) {
    // Zero would stay zero through the shifts and xors below, so seed 0 is replaced by 1.
    uint32_t state = seed ? seed : 1;
    return Generate(rate, seconds, channels, [&](size_t, int) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Maps the 32-bit state onto -1 to 1 before scaling. Each sample draws a new state, so
        // stereo channels differ.
        return ToSample((static_cast<double>(state) / 4294967295.0 * 2 - 1) * amplitude);
    });
}

std::vector<int16_t> Silence(int rate, double seconds, int channels) {
    return std::vector<int16_t>(static_cast<size_t>(rate * seconds) * channels, 0);
}

std::vector<int16_t> Square(double hz, int rate, double seconds, int channels) {
    return Generate(rate, seconds, channels, [&](size_t i, int) {
        double cycles = hz * static_cast<double>(i) / rate;
        // The fractional part is the position within the cycle. At 220 Hz and 44100 Hz, sample 100
        // is at 0.499 and high, sample 101 at 0.504 and low.
        return static_cast<int16_t>(cycles - std::floor(cycles) < 0.5 ? 32767 : -32768);
    });
}

double SnrDb(const std::vector<int16_t>& reference, const std::vector<int16_t>& test) {
    const size_t n = std::min(reference.size(), test.size());
    double signal = 0, error = 0;
    for (size_t i = 0; i < n; ++i) {
        double r = reference[i], d = static_cast<double>(reference[i]) - test[i];
        signal += r * r;
        error += d * d;
    }
    // Checked before the signal, so two silent or two empty buffers count as identical. Silence
    // that came back with noise gives minus infinity.
    if (error == 0) return std::numeric_limits<double>::infinity();
    if (signal == 0) return -std::numeric_limits<double>::infinity();
    // A steady 1000 that comes back as 990 has an energy ratio of 1000000 / 100 = 10000, which is
    // 40 dB.
    return 10 * std::log10(signal / error);
}

std::vector<NamedSignal> StandardSignals(int rate, double seconds, int channels) {
    return {
        {"tone", Tone(440, rate, seconds, channels)},
        {"sweep", Sweep(50, rate / 2.5, rate, seconds, channels)},
        {"noise", Noise(rate, seconds, channels)},
        {"silence", Silence(rate, seconds, channels)},
        {"square", Square(220, rate, seconds, channels)},
    };
}

}  // namespace testsupport
