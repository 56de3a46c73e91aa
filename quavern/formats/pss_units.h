#pragma once
// One unit of a PSS movie (pack header, system header, packet or program end) at a position
// where a unit must begin, read as the shared program-stream walker reads it: MPEG-2 packs of
// 14 bytes and their stuffing, MPEG-1 packs of 12, a packet's payload after its PES header. A
// PSS holds its units back to back, so bytes that start no unit there are refused, not skipped
// to the next start code as a walk of a whole disc does. The scan and the reader's packet walk
// both step with it. Sony's audio rides in private-stream-1 packets whose payload
// opens with a 4-byte sub-stream header: its type, a byte, the stream number, a byte.

#include <cstdint>

#include "media/program_stream.h"
#include "platform/byte_source.h"

namespace quavern {

inline constexpr int64_t kPssSubStreamHeaderBytes = 4;

struct PssUnit {
    media::mpeg::UnitKind kind = media::mpeg::UnitKind::Packet;
    uint8_t code = 0;
    int64_t offset = 0;
    int64_t size = 0;            // the whole unit, start code included
    int64_t payloadOffset = 0;   // packets: where the payload starts in the file
    int64_t payloadSize = 0;     // and its length as the packet declares it
    bool sonyAudio = false;      // a private-stream-1 packet whose sub-stream header marks audio
    uint8_t streamNumber = 0;    // of that audio
};

enum class PssUnitRead {
    Unit,      // unit holds it
    NotAUnit,  // the bytes at the position start no unit
    End,       // the input ends before a unit could start
    Failed,    // a read failed
};

PssUnitRead ReadPssUnit(platform::ByteSource& source, int64_t position, PssUnit& unit);

}  // namespace quavern
