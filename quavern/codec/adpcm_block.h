#pragma once
// The 16-byte Sony ADPCM block: byte 0 holds the filter (high nibble) and the shift (low nibble),
// byte 1 the flag byte, bytes 2..15 the 28 four-bit samples, low nibble first.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little,
              "PCM buffers are handled as host 16-bit samples, which must be little-endian");

namespace quavern {

inline constexpr size_t kAdpcmBlockSize = 16;
inline constexpr size_t kSamplesPerBlock = 28;
inline constexpr size_t kPcmBytesPerBlock = kSamplesPerBlock * 2;  // 56
inline constexpr uint8_t kEndBlockFlag = 7;

// Filter 0, shift 0, flag 7, then fourteen 0x77 bytes.
inline constexpr std::array<uint8_t, kAdpcmBlockSize> kEndBlock = {
    0x00, 0x07, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77};

}  // namespace quavern
