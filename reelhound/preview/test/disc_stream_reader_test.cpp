// A stream read from a disc in memory: across sector bounds from an odd offset, never past its
// length, and failing where the plugin fails a read or gives no data.

#include <gtest/gtest.h>

#include "reelhound/core/test/fakes.h"
#include "reelhound/preview/disc_stream_reader.h"

namespace {

using reelhound::preview::DiscStreamReader;

TEST(DiscStreamReader, ReadsTheRowsBytesAcrossSectorsAndStopsAtItsLength) {
    reelhound::test::FakeCdvd disc(16);
    std::vector<uint8_t> stream(5000);
    for (size_t i = 0; i < stream.size(); ++i) stream[i] = static_cast<uint8_t>(i * 7 + 3);
    disc.Put(3 * 2048 + 777, stream);
    DiscStreamReader reader(disc, 3, 777, 5000);
    struct Case {
        int64_t offset;
        size_t size;
        int64_t expected;
    } cases[] = {{0, 100, 100}, {1200, 2000, 2000}, {4990, 100, 10}, {5000, 10, 0}, {0, 5000, 5000}};
    for (const Case& c : cases) {
        std::vector<uint8_t> out(c.size, 0);
        ASSERT_EQ(reader.Read(c.offset, out.data(), c.size), c.expected) << c.offset;
        for (int64_t i = 0; i < c.expected; ++i) ASSERT_EQ(out[static_cast<size_t>(i)], stream[static_cast<size_t>(c.offset + i)]);
    }
    for (uint32_t sector : disc.reads) {
        EXPECT_GE(sector, 3u);
        EXPECT_LE(sector, 5u);  // 3 * 2048 + 777 + 5000 ends in sector 5
    }
    for (int32_t mode : disc.modes) EXPECT_EQ(mode, reelhound::kCdvdModeUserData);
}

TEST(DiscStreamReader, SectorsWithoutDataFailTheRead) {
    std::vector<uint8_t> out(4096);
    reelhound::test::FakeCdvd noBuffer(16);
    noBuffer.noBufferFrom = 5;
    DiscStreamReader a(noBuffer, 4, 0, 3 * 2048);
    EXPECT_EQ(a.Read(0, out.data(), 2048), 2048);
    EXPECT_EQ(a.Read(2048, out.data(), 2048), -1);

    reelhound::test::FakeCdvd shortImage(16);
    shortImage.knownSectors = 8;
    DiscStreamReader b(shortImage, 7, 0, 3 * 2048);
    EXPECT_EQ(b.Read(0, out.data(), 100), 100);
    EXPECT_EQ(b.Read(2048, out.data(), 100), -1);
    for (uint32_t sector : shortImage.reads) EXPECT_LT(sector, 8u);

    // The plugin answers a read past its last sector with a failure.
    reelhound::test::FakeCdvd small(16);
    DiscStreamReader c(small, 15, 0, 3 * 2048);
    EXPECT_EQ(c.Read(0, out.data(), 100), 100);
    EXPECT_EQ(c.Read(2048, out.data(), 100), -1);
}

}  // namespace
