#include "media/cd_sector.h"

#include <cstring>

#include "media/byte_order.h"

namespace media::cd {

namespace {

uint8_t Bcd(int value) { return static_cast<uint8_t>((value / 10) << 4 | (value % 10)); }

// -1 for a byte that is not two BCD digits.
int FromBcd(uint8_t v) { return (v >> 4) <= 9 && (v & 0x0F) <= 9 ? (v >> 4) * 10 + (v & 0x0F) : -1; }

// Eight tables so that eight bytes are taken per step (table k: a byte followed by k zero
// bytes), not one after the other in a chain of dependent look-ups.
using EdcTables = std::array<std::array<uint32_t, 256>, 8>;

constexpr EdcTables MakeEdcTables() {
    EdcTables t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t crc = i;
        for (int k = 0; k < 8; ++k) crc = (crc & 1) ? (crc >> 1) ^ 0xD8018001u : crc >> 1;
        t[0][i] = crc;
    }
    for (size_t k = 1; k < t.size(); ++k) {
        for (uint32_t i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    }
    return t;
}
constexpr EdcTables kEdc = MakeEdcTables();

// GF(2^8) with the polynomial x^8 + x^4 + x^3 + x^2 + 1: multiplying by x, and its inverse of
// (x + 1) times, used by the Reed-Solomon product code of ECMA-130.
struct ParityTables {
    std::array<uint8_t, 256> forward{};
    std::array<uint8_t, 256> backward{};
};

constexpr ParityTables MakeParityTables() {
    ParityTables t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t j = (i << 1) ^ ((i & 0x80) ? 0x11D : 0);
        t.forward[i] = static_cast<uint8_t>(j);
        t.backward[i ^ j] = static_cast<uint8_t>(i);
    }
    return t;
}
constexpr ParityTables kGf = MakeParityTables();

// P parity: 86 vectors of 24 bytes, the bytes of vector m at m + 86 * k. Q parity: 52
// vectors of 43 bytes running diagonally (step 88, wrapping within the 2236 bytes it covers).
// The low and high bytes of the sector's 16-bit words form separate vectors.
constexpr int kPVectors = 86, kPLength = 24, kQVectors = 52, kQLength = 43;
constexpr int kPOffset = 0x81C, kQOffset = 0x8C8;

constexpr std::array<uint16_t, kQVectors * kQLength> MakeQIndex() {
    std::array<uint16_t, kQVectors * kQLength> index{};
    for (int minor = 0; minor < kQLength; ++minor) {
        for (int major = 0; major < kQVectors; ++major) {
            int at = (major >> 1) * 86 + (major & 1) + minor * 88;
            index[static_cast<size_t>(minor * kQVectors + major)] = static_cast<uint16_t>(at % (kQVectors * kQLength));
        }
    }
    return index;
}
constexpr std::array<uint16_t, kQVectors * kQLength> kQIndex = MakeQIndex();

// Each vector's two parity bytes; the vectors are stepped side by side, so their table
// look-ups do not wait on each other.
template <int Vectors>
void FinishParity(const uint8_t (&a)[Vectors], const uint8_t (&b)[Vectors], uint8_t* dest) {
    for (int major = 0; major < Vectors; ++major) {
        uint8_t first = kGf.backward[kGf.forward[a[major]] ^ b[major]];
        dest[major] = first;
        dest[major + Vectors] = static_cast<uint8_t>(first ^ b[major]);
    }
}

// P covers the header, data and EDC (bytes 12..2075); Q covers those and P.
void WriteParityOver(uint8_t* sector) {
    const uint8_t* src = sector + 12;
    uint8_t a[kPVectors] = {};
    uint8_t b[kPVectors] = {};
    for (int minor = 0; minor < kPLength; ++minor) {
        const uint8_t* row = src + minor * kPVectors;
        for (int major = 0; major < kPVectors; ++major) {
            a[major] = kGf.forward[a[major] ^ row[major]];
            b[major] ^= row[major];
        }
    }
    FinishParity(a, b, sector + kPOffset);

    uint8_t qa[kQVectors] = {};
    uint8_t qb[kQVectors] = {};
    for (int minor = 0; minor < kQLength; ++minor) {
        const uint16_t* index = kQIndex.data() + minor * kQVectors;
        for (int major = 0; major < kQVectors; ++major) {
            uint8_t value = src[index[major]];
            qa[major] = kGf.forward[qa[major] ^ value];
            qb[major] ^= value;
        }
    }
    FinishParity(qa, qb, sector + kQOffset);
}

void PutEdc(const uint8_t* data, size_t size, uint8_t* out) {
    uint32_t edc = SectorEdc(data, size);
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(edc >> (8 * i));
}

}  // namespace

int UserDataBytes(SectorKind kind) { return kind == SectorKind::Mode2Form2 ? 2324 : 2048; }

int StoredSectorBytes(TrackMode mode) {
    switch (mode) {
        case TrackMode::Mode1Cooked:
        case TrackMode::Mode2Form1Cooked: return 2048;
        case TrackMode::Mode2Cooked: return 2336;
        default: return kRawSectorBytes;
    }
}

DiscTime SectorTime(int64_t sector) {
    int64_t address = sector + kLeadInSectors;
    if (address < 0) address = 0;
    DiscTime time;
    time.minute = static_cast<int>(address / (60 * kSectorsPerSecond) % 100);
    time.second = static_cast<int>(address / kSectorsPerSecond % 60);
    time.frame = static_cast<int>(address % kSectorsPerSecond);
    return time;
}

uint32_t SectorEdc(const uint8_t* data, size_t size) {
    uint32_t crc = 0;
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        const uint32_t one = crc ^ GetLe32(data + i);
        const uint32_t two = GetLe32(data + i + 4);
        crc = kEdc[7][one & 0xFF] ^ kEdc[6][(one >> 8) & 0xFF] ^ kEdc[5][(one >> 16) & 0xFF] ^ kEdc[4][one >> 24] ^
              kEdc[3][two & 0xFF] ^ kEdc[2][(two >> 8) & 0xFF] ^ kEdc[1][(two >> 16) & 0xFF] ^ kEdc[0][two >> 24];
    }
    for (; i < size; ++i) crc = (crc >> 8) ^ kEdc[0][(crc ^ data[i]) & 0xFF];
    return crc;
}

void WriteSyncAndHeader(int64_t sector, uint8_t mode, uint8_t* raw) {
    std::memcpy(raw, kSync.data(), kSync.size());
    DiscTime time = SectorTime(sector);
    raw[12] = Bcd(time.minute);
    raw[13] = Bcd(time.second);
    raw[14] = Bcd(time.frame);
    raw[15] = mode;
}

bool SectorFromHeader(const uint8_t* raw, int64_t& sector) {
    const int minute = FromBcd(raw[12]), second = FromBcd(raw[13]), frame = FromBcd(raw[14]);
    if (minute < 0 || second < 0 || frame < 0) return false;
    sector = (static_cast<int64_t>(minute) * 60 + second) * kSectorsPerSecond + frame - kLeadInSectors;
    return true;
}

void WriteParity(uint8_t* raw) {
    if (raw[15] != 2) {
        WriteParityOver(raw);
        return;
    }
    uint8_t header[4];
    std::memcpy(header, raw + 12, 4);
    std::memset(raw + 12, 0, 4);
    WriteParityOver(raw);
    std::memcpy(raw + 12, header, 4);
}

void BuildSector(SectorKind kind, int64_t sector, const uint8_t* userData, uint8_t* raw, const uint8_t* subheader) {
    switch (kind) {
        case SectorKind::Mode1:
            WriteSyncAndHeader(sector, 1, raw);
            std::memcpy(raw + 16, userData, 2048);
            PutEdc(raw, 2064, raw + 2064);
            std::memset(raw + 2068, 0, 8);
            WriteParity(raw);
            return;
        case SectorKind::Mode2Form1:
            WriteSyncAndHeader(sector, 2, raw);
            std::memcpy(raw + 16, subheader ? subheader : kForm1Subheader.data(), 8);
            std::memcpy(raw + 24, userData, 2048);
            PutEdc(raw + 16, 2056, raw + 2072);
            WriteParity(raw);
            return;
        case SectorKind::Mode2Form2:
            WriteSyncAndHeader(sector, 2, raw);
            std::memcpy(raw + 16, subheader ? subheader : kForm2Subheader.data(), 8);
            std::memcpy(raw + 24, userData, 2324);
            PutEdc(raw + 16, 2332, raw + 2348);
            return;
    }
}

void RawSectorFromStored(TrackMode mode, int64_t sector, const uint8_t* stored, uint8_t* raw) {
    switch (mode) {
        case TrackMode::Audio:
        case TrackMode::Mode1Raw:
        case TrackMode::Mode2Raw: std::memcpy(raw, stored, kRawSectorBytes); return;
        case TrackMode::Mode1Cooked: BuildSector(SectorKind::Mode1, sector, stored, raw); return;
        case TrackMode::Mode2Form1Cooked: BuildSector(SectorKind::Mode2Form1, sector, stored, raw); return;
        case TrackMode::Mode2Cooked:
            // Subheader, data and codes are all stored: only sync and header are missing.
            WriteSyncAndHeader(sector, 2, raw);
            std::memcpy(raw + 16, stored, 2336);
            return;
    }
}

}  // namespace media::cd
