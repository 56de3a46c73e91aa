#include "reelhound/reader/track_position.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(TrackTime, PositionIsMinutesSecondsFramesAfterTheLeadIn) {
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
        const ps2e::TrackDescriptor time = ps2e::TrackTimeOf(c.lsn, c.type);
        const std::array<uint8_t, 4> bytes = {time.minute, time.second, time.frame, time.type};
        EXPECT_EQ(bytes, c.expected) << "lsn " << c.lsn;
    }
}

TEST(TrackRecord, TakesTheFourBytesOfAnInterfaceThreeDescriptor) {
    struct Case {
        uint8_t written[ps2e::kTrackDescriptorRoom];
        std::array<uint8_t, 4> expected;
    };
    const Case cases[] = {
        {{0, 2, 0, 0x41, 0, 0}, {0, 2, 0, 0x41}},        // data mode 1 from sector 0
        {{3, 25, 17, 0x61, 0, 0}, {3, 25, 17, 0x61}},    // data mode 2
        {{71, 59, 74, 0x01, 0, 0}, {71, 59, 74, 0x01}},  // audio near the end of a CD
        {{0, 2, 16, 0x61, 0xDE, 0xAD}, {0, 2, 16, 0x61}},  // the two further bytes a plugin may write
        {{255, 0, 0, 0, 0, 0}, {255, 0, 0, 0}},          // an unknown type is passed on as it is
    };
    for (const Case& c : cases) {
        ps2e::TrackDescriptor room[2] = {};
        std::memcpy(room, c.written, sizeof c.written);
        EXPECT_EQ(reader::TrackRecordFrom(room[0]), c.expected) << int {c.written[0]};
    }
}

}  // namespace
