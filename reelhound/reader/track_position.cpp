/*
 * Packs position and type unconverted: 71, 59, 74, 0x01 stays the same.
 */
#include "reelhound/reader/track_position.h"

namespace reader {

std::array<uint8_t, 4> TrackRecordFrom(const ps2e::TrackDescriptor& descriptor) {
    return {descriptor.minute, descriptor.second, descriptor.frame, descriptor.type};
}

}  // namespace reader
