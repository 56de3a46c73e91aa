#pragma once
// The wrapper's 4-byte track record from a plugin's track descriptor.

#include <array>
#include <cstdint>

namespace reader {

// Minutes, seconds and frames of the track's start (75 frames a second, with the 2-second lead-in
// of 150 frames that CD addresses count), then the track type. Minutes beyond 255 (long DVDs) stay
// at 255 rather than wrap to a smaller, wrong time.
std::array<uint8_t, 4> TrackRecordFrom(uint32_t lsn, uint8_t type);

}  // namespace reader
