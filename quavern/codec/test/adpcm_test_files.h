#pragma once
// Whole-file helpers for codec tests: PCM in, the block stream a writer would produce out
// (chunk by chunk, ending with the end-block chunk), and back.

#include <cstdint>
#include <vector>

#include "quavern/codec/adpcm_encoder.h"

namespace quavern {

std::vector<uint8_t> EncodeAdpcmFile(const std::vector<int16_t>& pcm, int channels, uint32_t interleave,
                                     bool extendedFlags, AdpcmQuality quality = AdpcmQuality::Standard);
std::vector<int16_t> DecodeAdpcmFile(const std::vector<uint8_t>& blocks, int channels, uint32_t interleave);

}  // namespace quavern
