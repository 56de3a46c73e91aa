#pragma once
// Channel-count and sample-rate conversion of 16-bit PCM, one buffer at a time. Nothing is kept
// between calls: every buffer (normally one second) is converted on its own.

#include <cstddef>
#include <cstdint>

namespace quavern {

// Mono to stereo (each sample to both sides) or stereo to mono (left/2 + right/2, each halved
// toward zero). Other channel pairs write nothing. Never writes past destBytes.
// Returns the bytes written.
size_t ConvertChannels(const int16_t* source, size_t sourceBytes, int16_t* dest, size_t destBytes,
                       int inputChannels, int outputChannels);

// Linear interpolation from inputFrequency to outputFrequency over frames of the given channel
// count (1 or 2). Fills every whole frame of dest; returns the bytes written. With no source
// frame, a non-positive frequency or another channel count, the frames are filled with silence.
size_t ResampleLinear(const int16_t* source, size_t sourceBytes, int16_t* dest, size_t destBytes,
                      int channels, int32_t inputFrequency, int32_t outputFrequency);

}  // namespace quavern
