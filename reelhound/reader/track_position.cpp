#include "reelhound/reader/track_position.h"

#include <algorithm>

namespace reader {

std::array<uint8_t, 4> TrackRecordFrom(uint32_t lsn, uint8_t type) {
    constexpr uint64_t kLeadIn = 150, kFramesPerSecond = 75, kSecondsPerMinute = 60;
    const uint64_t frames = uint64_t {lsn} + kLeadIn;
    const uint64_t minutes = frames / (kFramesPerSecond * kSecondsPerMinute);
    const uint64_t seconds = (frames / kFramesPerSecond) % kSecondsPerMinute;
    const uint64_t frame = frames % kFramesPerSecond;
    return {static_cast<uint8_t>(std::min<uint64_t>(minutes, 255)), static_cast<uint8_t>(seconds),
            static_cast<uint8_t>(frame), type};
}

}  // namespace reader
