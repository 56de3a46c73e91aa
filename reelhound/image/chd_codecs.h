#pragma once
// Decoders of the CHD hunk codecs: zlib (raw deflate), lzma (raw LZMA), huff (8-bit Huffman),
// flac (16-bit stereo FLAC frames), zstd (a zstd frame) and the CD codecs cdzl, cdlz, cdfl and
// cdzs, which code the 2352 data bytes and the 96 subcode bytes of each frame apart and leave out
// ECC that can be rebuilt.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace reelhound {

constexpr uint32_t ChdTag(const char (&text)[5]) {
    return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 8 | static_cast<uint32_t>(static_cast<uint8_t>(text[3]));
}

inline constexpr int kCdFrameBytes = 2448;  // 2352 sector bytes and 96 subcode bytes
inline constexpr int kCdSectorBytes = 2352;
inline constexpr int kCdSubcodeBytes = 96;

class ChdCodec {
public:
    virtual ~ChdCodec() = default;
    // Decodes one compressed hunk into exactly destSize bytes; false when the data is damaged.
    virtual bool Decode(const uint8_t* src, size_t srcSize, uint8_t* dest, size_t destSize) = 0;
    // Sectors whose sync and ECC were rebuilt rather than stored (CD codecs).
    virtual uint64_t RebuiltSectors() const { return 0; }
};

// A decoder for hunks of hunkBytes in the codec tag names; nullptr when this build has none.
std::unique_ptr<ChdCodec> MakeChdCodec(uint32_t tag, uint32_t hunkBytes);

}  // namespace reelhound
