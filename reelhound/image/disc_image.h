#pragma once
// One disc image format behind the image backend (ImageCdvd): .iso, .bin/.cue, .cso, .zso, .chd,
// each in a file of its own and chosen by content. A format answers how the sectors of the disc
// are stored, how many there are, what tracks the disc has, and reads whole sectors; a
// compressed format keeps its own cache of decompressed blocks.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/byte_source.h"

namespace reelhound {

// How ReadSectors delivers a sector: 2048 bytes of user data, or the 2352 raw bytes of a CD
// sector (sync, header, subheader, data, EDC/ECC).
enum class SectorFormat { UserData2048, Raw2352 };

inline constexpr uint8_t kTrackTypeAudio = 0x01;
inline constexpr uint8_t kTrackTypeMode1 = 0x41;
inline constexpr uint8_t kTrackTypeMode2 = 0x61;

struct ImageTrack {
    uint8_t number = 1;
    uint8_t type = kTrackTypeMode1;  // kTrackType...
    int64_t startSector = 0;         // first sector on the disc (sector 0 = 00:02:00)
    int64_t sectorCount = 0;
};

class DiscImage {
public:
    virtual ~DiscImage() = default;
    // Layout of the sectors of the disc as ReadSectors hands them out.
    virtual SectorFormat Format() const = 0;
    // Sectors on the disc (all tracks), from its real stored size: never more than are there.
    virtual int64_t SectorCount() const = 0;
    virtual std::vector<ImageTrack> Tracks() const = 0;
    // Reads count whole sectors starting at first into out (count * sector size bytes). False on
    // a read or decode error, or past the end; ErrorText() then says what went wrong.
    virtual bool ReadSectors(int64_t first, int64_t count, uint8_t* out) = 0;
    virtual std::string ErrorText() const = 0;
    // Short name of the format for logs: "ISO", "BIN/CUE", "CSO", "ZSO", "CHD".
    virtual const char* FormatName() const = 0;
    // The system's error code behind the last failed read, 0 when it was not a system failure.
    virtual uint32_t SystemError() const { return 0; }
};

inline int SectorBytes(SectorFormat format) { return format == SectorFormat::Raw2352 ? 2352 : 2048; }

}  // namespace reelhound
