#pragma once
// Raw 2352-byte CD sectors as ECMA-130 lays them out: sync, header (the sector's address in
// BCD and its mode), the data, and for the data forms that carry them the EDC (a CRC-32) and
// the P and Q parity (a Reed-Solomon product code over GF(2^8)).

#include <array>
#include <cstddef>
#include <cstdint>

namespace media::cd {

inline constexpr int kRawSectorBytes = 2352;
inline constexpr int kSectorsPerSecond = 75;
// Sector 0 of a disc's data sits two seconds in (00:02:00).
inline constexpr int64_t kLeadInSectors = 150;
inline constexpr std::array<uint8_t, 12> kSync = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

// The data forms of a sector: how much user data it carries and what protects it.
enum class SectorKind {
    Mode1,       // 2048 bytes, EDC, P and Q parity
    Mode2Form1,  // subheader, 2048 bytes, EDC, P and Q parity (taken with the header as zeros)
    Mode2Form2,  // subheader, 2324 bytes, EDC, no parity
};

int UserDataBytes(SectorKind kind);

// How a track stores each of its sectors in an image file: the whole raw sector, or only part
// of it from which the rest is built.
enum class TrackMode {
    Audio,             // 2352 bytes of samples
    Mode1Raw,          // 2352: the raw sector as it is
    Mode2Raw,          // 2352
    Mode1Cooked,       // 2048: the user data of a Mode 1 sector
    Mode2Form1Cooked,  // 2048: the user data of a Mode 2 Form 1 sector
    Mode2Cooked,       // 2336: everything after the header
};

int StoredSectorBytes(TrackMode mode);

struct DiscTime {
    int minute = 0;
    int second = 0;
    int frame = 0;
};

// The time of sector (sector 0 = 00:02:00); minutes wrap at 100 as the BCD header field does.
DiscTime SectorTime(int64_t sector);

// The error detection code: CRC-32 with the reversed polynomial 0xD8018001, no inversion.
uint32_t SectorEdc(const uint8_t* data, size_t size);

// Sync and header (address of sector, mode) in the first 16 bytes of raw.
void WriteSyncAndHeader(int64_t sector, uint8_t mode, uint8_t* raw);

// The sector a raw header names (the inverse of WriteSyncAndHeader); false when its address
// is not BCD.
bool SectorFromHeader(const uint8_t* raw, int64_t& sector);

// P and Q parity of a sector whose header, data and EDC are in place; a Mode 2 sector's parity
// is taken with its header counted as zeros, as ECMA-130 asks for Form 1.
void WriteParity(uint8_t* raw);

// The subheader that marks a plain data sector of each Mode 2 form (file 0, channel 0, the
// submode's data bit, and Form 2's form bit), written twice as the standard repeats it.
inline constexpr std::array<uint8_t, 8> kForm1Subheader = {0, 0, 0x08, 0, 0, 0, 0x08, 0};
inline constexpr std::array<uint8_t, 8> kForm2Subheader = {0, 0, 0x20, 0, 0, 0, 0x20, 0};

// A whole raw sector of kind around userData (UserDataBytes(kind) bytes); subheader (8 bytes)
// is used by the Mode 2 kinds, nullptr giving the plain one of its form.
void BuildSector(SectorKind kind, int64_t sector, const uint8_t* userData, uint8_t* raw,
                 const uint8_t* subheader = nullptr);

// The raw sector of a track of mode from the StoredSectorBytes(mode) bytes the track stores of
// it: a raw or audio sector as it is, the rest built around the stored part.
void RawSectorFromStored(TrackMode mode, int64_t sector, const uint8_t* stored, uint8_t* raw);

}  // namespace media::cd
