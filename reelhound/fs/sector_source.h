#pragma once
// Where the file-system reader gets its sectors: 2048 bytes of user data by sector number. The
// disc's Cdvd (any image the backend opens, or a plugin) and plain memory (tests, fuzzing) both
// answer it.

#include <cstdint>
#include <vector>

#include "reelhound/core/cdvd.h"

namespace reelhound::fs {

inline constexpr int kSectorSize = 2048;

class SectorSource {
public:
    virtual ~SectorSource() = default;
    // Sectors that exist, or -1 when the source cannot tell (a plugin).
    virtual int64_t SectorCount() const = 0;
    // False when the sector cannot be read (past the end, a read error).
    virtual bool ReadSector(uint32_t sector, uint8_t* out) = 0;
};

// Sectors of an open Cdvd, read in mode 3.
class CdvdSectors : public SectorSource {
public:
    CdvdSectors(Cdvd& cdvd, int64_t sectorCount) : cdvd_(cdvd), sectorCount_(sectorCount) {}
    int64_t SectorCount() const override { return sectorCount_; }
    bool ReadSector(uint32_t sector, uint8_t* out) override;

private:
    Cdvd& cdvd_;
    int64_t sectorCount_;
};

// A disc image held in memory: whole 2048-byte sectors; a trailing partial sector is not a sector.
class MemorySectors : public SectorSource {
public:
    MemorySectors(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    explicit MemorySectors(const std::vector<uint8_t>& bytes) : MemorySectors(bytes.data(), bytes.size()) {}
    int64_t SectorCount() const override { return static_cast<int64_t>(size_ / kSectorSize); }
    bool ReadSector(uint32_t sector, uint8_t* out) override;

private:
    const uint8_t* data_;
    size_t size_;
};

}  // namespace reelhound::fs
