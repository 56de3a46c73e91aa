#pragma once
// The CHD (version 5) header and hunk map: where each hunk of the image is stored and how.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/byte_source.h"

namespace reelhound {

inline constexpr size_t kChdHeaderBytes = 124;
inline constexpr uint32_t kChdMaxHunkBytes = 1u << 20;

struct ChdHeader {
    std::array<uint32_t, 4> compressors{};  // four-character codec tags, 0 where unused
    uint64_t logicalBytes = 0;
    uint64_t mapOffset = 0;
    uint64_t metaOffset = 0;
    uint32_t hunkBytes = 0;
    uint32_t unitBytes = 0;
    uint64_t hunkCount = 0;
    bool needsParent = false;
    std::array<uint8_t, 20> rawSha1{};  // SHA-1 of the logical data
    std::array<uint8_t, 20> sha1{};     // SHA-1 of rawSha1 and the metadata marked for it
    bool compressed() const { return compressors[0] != 0; }
};

// How a hunk is stored.
enum class ChdHunkKind : uint8_t {
    Codec0, Codec1, Codec2, Codec3,  // compressed by compressors[n]
    Uncompressed,                    // stored as it is
    Self,                            // a copy of an earlier hunk (offset is its number)
    Parent,                          // held by the parent image
    Zero,                            // not stored: zeros (uncompressed images only)
};

struct ChdMapEntry {
    uint64_t offset = 0;
    uint32_t length = 0;
    uint16_t crc = 0;
    ChdHunkKind kind = ChdHunkKind::Zero;
    bool hasCrc = false;
};

std::string ChdTagText(uint32_t tag);

// Reads and checks the header; false and a message when it is not a usable version 5 header.
bool ReadChdHeader(platform::ByteSource& source, ChdHeader& header, std::string& error);

// Reads the map (compressed or plain), checking its own CRC.
bool ReadChdMap(platform::ByteSource& source, const ChdHeader& header, std::vector<ChdMapEntry>& map,
                std::string& error);

// CRC-16 (polynomial 0x1021, start 0xFFFF) as CHD uses for its map and hunks.
uint16_t ChdCrc16(const uint8_t* data, size_t size, uint16_t crc = 0xFFFF);

}  // namespace reelhound
