#include "reelhound/reader/track_position.h"

#include <gtest/gtest.h>

namespace {

TEST(TrackRecord, PositionIsMinutesSecondsFramesAfterTheLeadIn) {
    struct Case {
        uint32_t lsn;
        uint8_t type;
        std::array<uint8_t, 4> expected;
    };
    // Worked by hand: frames = lsn + 150; 4500 frames a minute, 75 a second.
    const Case cases[] = {
        {0, 0x61, {0, 2, 0, 0x61}},              // 150 frames = 00:02:00
        {16, 0x41, {0, 2, 16, 0x41}},
        {75, 0x01, {0, 3, 0, 0x01}},  // 225 frames = 00:03:00
        {4350, 0x61, {1, 0, 0, 0x61}},           // 4500 frames = 01:00:00
        {4500 * 3 + 75 * 7 + 9 - 150, 0x41, {3, 7, 9, 0x41}},
        {2295104, 0x61, {255, 3, 29, 0x61}},     // a dual-layer DVD's size: minutes held at 255
    };
    for (const Case& c : cases) {
        EXPECT_EQ(reader::TrackRecordFrom(c.lsn, c.type), c.expected) << "lsn " << c.lsn;
    }
}

}  // namespace
