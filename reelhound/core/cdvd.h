#pragma once
// The disc as a job sees it: the CDVD entry points of a PS2E plugin, reached through reader.dll
// on Windows, through the image backend on any system, or through a test double.

#include <cstdint>

namespace reelhound {

// Read modes of ReadTrack.
inline constexpr int32_t kCdvdModeRaw = 0;       // 2352-byte raw sector
inline constexpr int32_t kCdvdModeUserData = 3;  // 2048 bytes of user data

inline constexpr int kUserDataSectorSize = 2048;
inline constexpr int kRawSectorSize = 2352;

// CDVDgetTN: first and last track number.
struct CdvdTrackCount {
    uint8_t first = 0;
    uint8_t last = 0;
};

// CDVDgetTD: bytes 0..2 are a time-like position, byte 3 the track type (0x01 audio, 0x41 data
// mode 1, 0x61 data mode 2). A plugin may write up to 6 bytes, so the record has room for them.
struct CdvdTrackRecord {
    uint8_t bytes[6] = {};
};

class Cdvd {
public:
    virtual ~Cdvd() = default;
    virtual int32_t Open() = 0;                                   // 0: the disc is open
    virtual void Close() = 0;
    virtual int32_t GetType() = 0;                                // disc type code
    virtual int32_t GetTrackCount(CdvdTrackCount& count) = 0;     // result is only printed
    virtual int32_t GetTrack(uint8_t track, CdvdTrackRecord& record) = 0;
    virtual int32_t ReadTrack(uint32_t sector, int32_t mode) = 0;  // result is not examined
    // The last sector read: at least 2048 (mode 3) or 2352 (mode 0) bytes, valid until the
    // next read. Never null.
    virtual const uint8_t* GetBuffer() = 0;
    // False when the last GetBuffer found no buffer (a plugin whose CDVDgetBuffer gave none): the
    // zeros GetBuffer points at then are not the disc's data.
    virtual bool BufferGiven() { return true; }
    // Sectors the disc really holds when the backend can tell (a disc image), else -1. Jobs
    // never read past them, whatever the volume descriptor says.
    virtual int64_t KnownSectorCount() { return -1; }
};

}  // namespace reelhound
