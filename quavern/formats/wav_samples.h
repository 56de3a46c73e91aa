#pragma once
// WAV samples stored in other sizes than 16 bits, turned into 16-bit PCM: rounded to the nearest
// value and clamped, so that every consumer of the reader sees one sample format.

#include <cstddef>
#include <cstdint>

#include "quavern/formats/audio_stream_desc.h"

namespace quavern {

// One stored sample to 16 bits:
//  8-bit unsigned: (v - 128) x 256, exact;
//  24- and 32-bit signed: divided by 256 or 65536, halves rounded up, clamped to 32767;
//  32-bit float: v x 32767 (1.0 gives 32767), halves rounded away from zero, clamped to
//  -32768..32767; NaN gives 0.
int16_t StoredSampleTo16(StoredSample kind, const uint8_t* bytes);

// count samples from src (little-endian, StoredSampleBytes(kind) bytes each) into dest.
void ConvertStoredSamples(StoredSample kind, const uint8_t* src, size_t count, int16_t* dest);

}  // namespace quavern
