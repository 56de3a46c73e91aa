#include "quavern/formats/pss_units.h"

#include <algorithm>

#include "quavern/formats/containers.h"

namespace quavern {

namespace {

// A unit's head holds at most the MPEG-2 packet header with 255 bytes of header data and the
// sub-stream header.
constexpr size_t kUnitHeadBytes = 9 + 255 + 4;
// Fewer bytes than a packet's start code and length end the walk, as the end of the file does.
constexpr int64_t kShortestUnitStart = 6;
// The first read takes 14 bytes: a whole MPEG-2 pack header, and less than any packet games
// write holds before its payload. A shorter unit (an MPEG-1 pack, a packet with almost no
// header) costs a step back, not a wrong reading.
constexpr size_t kFirstRead = 14;
// An MPEG-1 packet header: up to 16 stuffing bytes, the buffer size and two time stamps.
constexpr size_t kMpeg1PacketHead = 6 + 16 + 2 + 10;

// How much of the unit's start the step needs to tell its size and (for private stream 1)
// its payload, from what was read so far. Reads stop there so that the walk only moves
// forward: a step back would drop the file's read buffer.
size_t HeadNeeded(const uint8_t* head, size_t have) {
    const uint8_t code = head[3];
    if (code == media::mpeg::kPackHeader) return (head[4] & 0xF0) == 0x20 ? 12 : 14;
    if (code != media::mpeg::kPrivateStream1) return kShortestUnitStart;
    const size_t packetEnd = 6 + (static_cast<size_t>(head[4]) << 8 | head[5]);
    size_t needed = 9;
    if (have >= 9) {
        needed = (head[6] & 0xC0) == 0x80 ? 9 + head[8] + kPssSubStreamHeaderBytes
                                          : kMpeg1PacketHead + kPssSubStreamHeaderBytes;
    }
    return std::min(needed, std::max<size_t>(packetEnd, kShortestUnitStart));
}

// The walker's reading of one unit from its head, the common forms worked out here: the walk
// of a PSS steps over every unit of the file while the audio is read, and a walker made per
// unit costs more than the copying of the audio. Packet headers of the MPEG-1 form, which games
// do not write, go to the walker itself. False when the head starts no unit.
bool StepOver(const uint8_t* head, size_t have, PssUnit& unit) {
    if (head[0] != 0 || head[1] != 0 || head[2] != 1 || head[3] < media::mpeg::kProgramEnd) return false;
    unit.code = head[3];
    if (unit.code == media::mpeg::kProgramEnd) {
        unit.kind = media::mpeg::UnitKind::ProgramEnd;
        unit.size = 4;
        return true;
    }
    if (unit.code == media::mpeg::kPackHeader) {
        if (!media::mpeg::IsPackStart(head)) return false;
        unit.kind = media::mpeg::UnitKind::Pack;
        const bool mpeg2 = (head[4] & 0xC0) == 0x40;
        unit.size = !mpeg2 ? 12 : have >= 14 ? 14 + (head[13] & 7) : 14;
        return true;
    }
    unit.size = 6 + (static_cast<int64_t>(head[4]) << 8 | head[5]);
    unit.payloadOffset = unit.offset + 6;
    if (unit.code == media::mpeg::kSystemHeader) {
        unit.kind = media::mpeg::UnitKind::SystemHeader;
        return true;
    }
    unit.kind = media::mpeg::UnitKind::Packet;
    if (unit.code != media::mpeg::kPrivateStream1) return true;  // only its size matters
    if (have >= 9 && (head[6] & 0xC0) == 0x80) {
        const int64_t at = 9 + head[8];
        if (at <= unit.size) {
            unit.payloadOffset = unit.offset + at;
            unit.payloadSize = unit.size - at;
        }
        return true;
    }
    media::mpeg::ProgramStreamWalker walker(head, have);
    media::mpeg::Unit found;
    if (!walker.Next(found) || found.skipped != 0) return false;
    unit.payloadOffset = unit.offset + found.payloadOffset;
    unit.payloadSize = found.payloadSize;
    return true;
}

}  // namespace

bool IsPssAudioPacket(uint8_t type, uint8_t number) {
    return type == 0xA0 || type == 0xA1 || (type == 0x90 && number == 1);
}

PssUnitRead ReadPssUnit(platform::ByteSource& source, int64_t position, PssUnit& unit) {
    uint8_t head[kUnitHeadBytes];
    int64_t got = source.ReadAt(position, head, kFirstRead);
    if (got < 0) return PssUnitRead::Failed;
    if (got < kShortestUnitStart) return PssUnitRead::End;
    // At most one more read for a pack's rest or a packet's header data and sub-stream header.
    for (size_t needed = HeadNeeded(head, static_cast<size_t>(got)); static_cast<size_t>(got) < needed;
         needed = HeadNeeded(head, static_cast<size_t>(got))) {
        const int64_t more = source.ReadAt(position + got, head + got, needed - static_cast<size_t>(got));
        if (more < 0) return PssUnitRead::Failed;
        if (more == 0) break;  // the file ends inside the header
        got += more;
    }
    // Field by field, not a whole new record: its byte fields written one by one and read back
    // as wide copies stalled every unit of the walk.
    unit.offset = position;
    unit.payloadOffset = position;
    unit.payloadSize = 0;
    unit.sonyAudio = false;
    unit.streamNumber = 0;
    if (!StepOver(head, static_cast<size_t>(got), unit)) return PssUnitRead::NotAUnit;
    const int64_t sub = unit.payloadOffset - position;
    if (unit.code != media::mpeg::kPrivateStream1 || unit.payloadSize < kPssSubStreamHeaderBytes ||
        sub + kPssSubStreamHeaderBytes > got)
        return PssUnitRead::Unit;
    unit.sonyAudio = IsPssAudioPacket(head[sub], head[sub + 2]);
    unit.streamNumber = head[sub + 2];
    return PssUnitRead::Unit;
}

}  // namespace quavern
