#pragma once
// The wrapper's 4-byte track record from a plugin's track descriptor.

#include <array>
#include <cstdint>

#include "reelhound/ps2e/ps2e_cdvd.h"

namespace reader {

// Minutes, seconds and frames of the track's start, then the track type: an interface-3 plugin
// gives them in this order already, so the record takes its first four bytes; whatever a plugin
// writes after them (it may write 6) stays out.
std::array<uint8_t, 4> TrackRecordFrom(const ps2e::TrackDescriptor& descriptor);

}  // namespace reader
