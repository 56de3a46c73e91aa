/*
 * Builds a raw mode 1 sector around user data: the sector number becomes a time, the time a BCD
 * header, and the EDC is computed last because it covers all the bytes before it.
 */
#include "reelhound/image/raw_sector.h"

#include <array>
#include <cstring>

#include "reelhound/core/cdvd.h"

namespace reelhound {

namespace {

// Holds for 0 to 99 only: 59 becomes 0x59.
uint8_t Bcd(int value) { return static_cast<uint8_t>((value / 10) << 4 | (value % 10)); }

}  // namespace

DiscTime SectorTime(int64_t sector) {
    // Sector 16 has address 166, which is 00:02:16. Sectors before -150 are held at 00:00:00.
    int64_t address = sector + kLeadInSectors;
    if (address < 0) address = 0;
    DiscTime time;
    time.minute = static_cast<int>(address / (60 * kSectorsPerSecond) % 100);
    time.second = static_cast<int>(address / kSectorsPerSecond % 60);
    time.frame = static_cast<int>(address % kSectorsPerSecond);
    return time;
}

uint32_t SectorEdc(const uint8_t* data, size_t size) {
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t v = i;
            for (int k = 0; k < 8; ++k) v = (v >> 1) ^ ((v & 1) ? 0xD8018001u : 0u);
            t[i] = v;
        }
        return t;
    }();
    uint32_t edc = 0;
    for (size_t i = 0; i < size; ++i) edc = (edc >> 8) ^ table[(edc ^ data[i]) & 0xFF];
    return edc;
}

void BuildRawSector(int64_t sector, const uint8_t* userData, uint8_t* raw) {
    std::memset(raw, 0, kRawSectorSize);
    // Bytes 0 and 11 stay zero on either side of the ten 0xFF bytes, completing the sync pattern.
    std::memset(raw + 1, 0xFF, 10);
    DiscTime time = SectorTime(sector);
    raw[12] = Bcd(time.minute);
    raw[13] = Bcd(time.second);
    raw[14] = Bcd(time.frame);
    raw[15] = 1;
    std::memcpy(raw + 16, userData, kUserDataSectorSize);
    uint32_t edc = SectorEdc(raw, 16 + kUserDataSectorSize);
    // Lowest byte first, straight after the 2064 bytes covered.
    for (int i = 0; i < 4; ++i) raw[2064 + i] = static_cast<uint8_t>(edc >> (8 * i));
}

}  // namespace reelhound
