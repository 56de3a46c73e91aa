/*
 * Checks the little- and big-endian readers and writers against byte patterns whose values differ
 * in each order.
 */
#include "media/byte_order.h"

#include <gtest/gtest.h>

namespace media {
namespace {

TEST(ByteOrder, ReadsBothOrdersOfTheSameBytes) {
    const uint8_t bytes[8] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0xF8};
    EXPECT_EQ(GetLe16(bytes), 0x0201);
    EXPECT_EQ(GetBe16(bytes), 0x0102);
    EXPECT_EQ(GetLe32(bytes), 0x04030201u);
    EXPECT_EQ(GetBe32(bytes), 0x01020304u);
    EXPECT_EQ(GetLe64(bytes), 0xF807060504030201ull);
    EXPECT_EQ(GetBe64(bytes), 0x01020304050607F8ull);
    // The top byte counts as unsigned: no sign spreads into the result.
    EXPECT_EQ(GetLe32(bytes + 4), 0xF8070605u);
    EXPECT_EQ(GetBe16(bytes + 6), 0x07F8);
    EXPECT_EQ(GetBeBytes(bytes, 3), 0x010203u);
    // The six bytes 03 to 07 and F8 make 0x0304050607F8; the sum swaps the last byte 08 for F8.
    EXPECT_EQ(GetBeBytes(bytes + 2, 6), 0x030405060708ull - 0x08 + 0xF8);
    EXPECT_EQ(GetBeBytes(bytes, 8), GetBe64(bytes));
}

// Values with the top bit set would expose a sign extension. Reading each 32-bit value back also
// covers the middle bytes, which are not compared one by one.
TEST(ByteOrder, WritesWhatItReads) {
    uint8_t out[4] = {};
    PutLe16(out, 0xBEEF);
    EXPECT_EQ(out[0], 0xEF);
    EXPECT_EQ(out[1], 0xBE);
    PutBe16(out, 0xBEEF);
    EXPECT_EQ(out[0], 0xBE);
    EXPECT_EQ(out[1], 0xEF);
    PutLe32(out, 0x89ABCDEF);
    EXPECT_EQ(out[0], 0xEF);
    EXPECT_EQ(out[3], 0x89);
    EXPECT_EQ(GetLe32(out), 0x89ABCDEFu);
    PutBe32(out, 0x89ABCDEF);
    EXPECT_EQ(out[0], 0x89);
    EXPECT_EQ(out[3], 0xEF);
    EXPECT_EQ(GetBe32(out), 0x89ABCDEFu);
}

}  // namespace
}  // namespace media
