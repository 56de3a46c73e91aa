#pragma once
// Generated test sounds and a signal-to-noise measure, for codec and format tests.

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// Interleaved 16-bit PCM. Every generator is deterministic.
std::vector<int16_t> Tone(double hz, int rate, double seconds, int channels = 1, double amplitude = 12000);
std::vector<int16_t> Sweep(double fromHz, double toHz, int rate, double seconds, int channels = 1,
                           double amplitude = 12000);
std::vector<int16_t> Noise(int rate, double seconds, int channels = 1, uint32_t seed = 1,
                           double amplitude = 8000);
std::vector<int16_t> Silence(int rate, double seconds, int channels = 1);
std::vector<int16_t> Square(double hz, int rate, double seconds, int channels = 1);

// 10 log10(signal energy / error energy) over the common length; +inf when identical.
double SnrDb(const std::vector<int16_t>& reference, const std::vector<int16_t>& test);

struct NamedSignal {
    std::string name;
    std::vector<int16_t> pcm;
};
// The standard set: tone, sweep, noise, silence and full-scale square.
std::vector<NamedSignal> StandardSignals(int rate, double seconds, int channels);

}  // namespace testsupport
