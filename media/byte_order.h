/*
 * Builds integers from single bytes by shifting and takes them apart the same way, so neither the
 * host's byte order nor the pointer's alignment matters. The 64-bit readers join two 32-bit reads.
 * No function knows the buffer's length: the caller must provide as many bytes as the field is
 * wide.
 */
#pragma once
// Little- and big-endian fields of the headers both programs read and write.

#include <cstdint>

namespace media {

inline uint16_t GetLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t GetLe32(const uint8_t* p) {
    // The casts come before the shifts because a byte promotes to int, where a top byte of 0x80 or
    // more would reach the sign bit.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t GetLe64(const uint8_t* p) { return GetLe32(p) | static_cast<uint64_t>(GetLe32(p + 4)) << 32; }
inline uint16_t GetBe16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
inline uint32_t GetBe32(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}
inline uint64_t GetBe64(const uint8_t* p) { return static_cast<uint64_t>(GetBe32(p)) << 32 | GetBe32(p + 4); }
// A big-endian field of 1 to 8 bytes (CHD maps hold 24- and 48-bit ones).
inline uint64_t GetBeBytes(const uint8_t* p, int bytes) {
    uint64_t value = 0;
    // Bytes 01 02 03 gather as 0x01, 0x0102, 0x010203.
    for (int i = 0; i < bytes; ++i) value = value << 8 | p[i];
    return value;
}

inline void PutLe16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void PutBe16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}
inline void PutBe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

}  // namespace media
