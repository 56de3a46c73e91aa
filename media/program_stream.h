#pragma once
// MPEG program streams (MPEG-1 and MPEG-2 systems layer): the start codes both programs look
// for, and a walker that steps from one pack header, system header or PES packet to the next,
// reading each packet's header for its time stamps and payload. A walk survives truncation and
// garbage: bytes that start no unit are skipped up to the next start code, and counted.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace media::mpeg {

inline constexpr uint8_t kPackHeader = 0xBA;
inline constexpr uint8_t kSystemHeader = 0xBB;
inline constexpr uint8_t kProgramEnd = 0xB9;
inline constexpr uint8_t kPrivateStream1 = 0xBD;
inline constexpr uint8_t kPaddingStream = 0xBE;
inline constexpr uint8_t kPrivateStream2 = 0xBF;

inline constexpr uint8_t kPackStartCode[4] = {0x00, 0x00, 0x01, kPackHeader};
// The first 8 bytes of the MPEG-2 pack that opens a stream as game discs write it (system clock
// reference 0), which the whole-pattern search looks for.
inline constexpr uint8_t kStreamStartPattern[8] = {0x00, 0x00, 0x01, kPackHeader, 0x44, 0x00, 0x04, 0x00};

// A pack start code followed by the first bits of an MPEG-2 ('01') or MPEG-1 ('0010') pack
// header; bytes holds at least 5 bytes.
inline bool IsPackStart(const uint8_t* bytes) {
    return bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 1 && bytes[3] == kPackHeader &&
           ((bytes[4] & 0xC0) == 0x40 || (bytes[4] & 0xF0) == 0x20);
}

inline constexpr int64_t kNoTimeStamp = -1;

enum class UnitKind { Pack, SystemHeader, Packet, ProgramEnd };

struct Unit {
    UnitKind kind = UnitKind::Packet;
    uint8_t code = 0;        // the start code's last byte: the stream id of a packet
    int64_t offset = 0;      // of the start code in the stream
    int64_t size = 0;        // the whole unit, start code included
    int64_t skipped = 0;     // bytes before it that started no unit
    bool mpeg2 = false;      // pack or packet header in the MPEG-2 form
    bool truncated = false;  // the stream ends inside the unit
    // Packets: where the payload starts in the stream and its length (0 when the header does
    // not fit the packet), the time stamps in 90 kHz ticks.
    int64_t payloadOffset = 0;
    int64_t payloadSize = 0;
    int64_t pts = kNoTimeStamp;
    int64_t dts = kNoTimeStamp;
    // The unit's first bytes as read (up to kHeadBytes; fewer at the end of the stream).
    const uint8_t* head = nullptr;
    size_t headSize = 0;
};

// A 33-bit time stamp from its 5-byte field (marker bits skipped).
int64_t ReadTimeStamp(const uint8_t* field);

class ProgramStreamWalker {
public:
    static constexpr size_t kHeadBytes = 64;
    // Reads up to size bytes at offset into out; the count read, or a negative value on failure.
    using ReadAt = std::function<int64_t(int64_t offset, uint8_t* out, size_t size)>;

    ProgramStreamWalker(ReadAt read, int64_t streamSize);
    ProgramStreamWalker(const uint8_t* data, size_t size);

    // The next unit; false at the end of the stream, after a truncated unit, or when a read
    // failed (ReadFailed()).
    bool Next(Unit& unit);
    bool ReadFailed() const { return readFailed_; }
    // Where the walk goes on.
    int64_t Position() const { return pos_; }

private:
    bool Read(int64_t offset, uint8_t* out, size_t size, size_t& got);
    // The next offset from pos_ on holding 00 00 01 and a code of a unit; false at the end.
    bool FindStartCode(int64_t& found);
    void ParsePacketHeader(Unit& unit) const;

    ReadAt read_;
    int64_t size_;
    int64_t pos_ = 0;
    bool done_ = false;
    bool readFailed_ = false;
    uint8_t head_[kHeadBytes] = {};
    std::vector<uint8_t> scan_;
};

}  // namespace media::mpeg
