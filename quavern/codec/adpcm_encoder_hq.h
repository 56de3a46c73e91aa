#pragma once
// 16-bit PCM to Sony ADPCM, high quality: closed loop with the decoders in it. Tonal blocks go
// through a greedy pass: every filter with the shift that covers its open-loop residual and the
// next finer one (and the next coarser for the filter that fits best); each sample takes the
// nibble that puts the decoded output nearest the input. Blocks coded at under 36 dB SNR go
// through a trellis over their nibbles instead (noise-like blocks, recognised from their residual,
// without the greedy pass; the rest with the greedy pass's two cheapest choices), which finds the
// nibbles that cost more now and less later, several filters and shifts at once in SIMD lanes.
// The block keeps the choice with the least squared error. The error counts both our decoder
// (unrounded history) and the integer decoders of the console and of other players (prediction
// rounded toward zero), so the stream suits either; both see the output clamp to 16 bits. A block
// at full scale whose error shows a missed step is searched instead with a beam of paths that
// lets the clamped-away history swing ahead of the step.

#include <cstddef>
#include <cstdint>

#include "quavern/codec/adpcm_encoder.h"

namespace quavern {

// Same block layout and flag byte as EncodeAdpcmBlock; uses and updates the decoder histories
// d1/d2 and i1/i2 of state (the written encoder's histories are left alone).
void EncodeAdpcmBlockHq(const int16_t* samples, ptrdiff_t stride, AdpcmEncoderState& state, uint8_t flagByte,
                        uint8_t* dest);

// The same with the trellis in plain code, one lane at a time, as targets without SSE2 build it:
// the blocks are the same. For the tests that hold the two to that.
void EncodeAdpcmBlockHqPlain(const int16_t* samples, ptrdiff_t stride, AdpcmEncoderState& state, uint8_t flagByte,
                             uint8_t* dest);

}  // namespace quavern
