#pragma once
// The byte-pattern machine of both stream searches. Pure: it takes one sector's 2048 bytes and the
// state carried from the sector before, and reports what it meets through a listener.

#include <cstdint>

#include "media/program_stream.h"

namespace reelhound {

// What a stream's start is: the whole 8-byte start pattern (a pack header with a zero clock), or
// any pack start code followed by an MPEG-2 or MPEG-1 pack header. The window calls them method 1 and 2.
enum class SearchKind { WholeStartPattern, AnyPackStartCode };

inline constexpr const uint8_t (&kStartPattern)[8] = media::mpeg::kStreamStartPattern;
inline constexpr uint8_t kEndPattern[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0xB9};

struct ScanMark {
    int32_t sector = 0;
    int32_t offset = 0;
};

struct ScanState {
    int32_t state = 0;  // 0..7 start pattern, 8 inside a stream, 9..15 end pattern
    ScanMark mark;
    // 64 bits: a stream left open over a whole DVD runs past 2^31 bytes.
    int64_t streamLength = 0;
};

enum class ScanEventKind { PossibleMpeg2, PossibleMpeg1, InvalidMpeg1, StreamFound, StreamEnd };

struct ScanEvent {
    ScanEventKind kind;
    ScanMark mark;
    int64_t streamLength;  // StreamEnd: the final length
};

class ScanListener {
public:
    virtual ~ScanListener() = default;
    virtual void OnScanEvent(const ScanEvent& event) = 0;
};

struct ScanOutcome {
    // A failed match whose mark lies in the sector before: read that sector again and go on
    // scanning it at resumeOffset (which may be 2048: nothing left in it).
    bool resumeInPreviousSector = false;
    int32_t resumeOffset = 0;
};

// One byte at a time, exactly as the state tables read: the reference.
ScanOutcome ScanSectorReference(SearchKind kind, ScanState& state, const uint8_t* sector,
                                int32_t sectorNumber, int32_t start, ScanListener& listener);
// The same results, skipping with memchr in states 0 and 8 to where a pattern can begin.
ScanOutcome ScanSectorFast(SearchKind kind, ScanState& state, const uint8_t* sector,
                           int32_t sectorNumber, int32_t start, ScanListener& listener);

}  // namespace reelhound
