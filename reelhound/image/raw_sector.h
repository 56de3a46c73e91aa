#pragma once
// Raw CD sectors around 2048 bytes of user data, and the disc's minute:second:frame addresses.

#include <cstddef>
#include <cstdint>

namespace reelhound {

inline constexpr int64_t kSectorsPerSecond = 75;
// Sector 0 of a disc's data sits two seconds in (00:02:00).
inline constexpr int64_t kLeadInSectors = 150;

struct DiscTime {
    int minute = 0;
    int second = 0;
    int frame = 0;
};

// The time of sector (sector 0 = 00:02:00); minutes wrap at 100 as the BCD header field does.
DiscTime SectorTime(int64_t sector);

// The error detection code of a raw sector: CRC-32 with the reversed polynomial 0xD8018001.
uint32_t SectorEdc(const uint8_t* data, size_t size);

// A mode 1 sector: sync, header (the sector's address in BCD, mode 1), the user data and its
// EDC; the error correction bytes stay zero.
void BuildRawSector(int64_t sector, const uint8_t* userData, uint8_t* raw);

}  // namespace reelhound
