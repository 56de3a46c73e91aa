#include "quavern/codec/adpcm_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "quavern/codec/adpcm_block.h"

namespace quavern {
namespace {

using Block = std::array<uint8_t, 16>;

Block MakeBlock(int filter, int shift, uint8_t flag, std::array<int, 28> nibbles) {
    Block b {};
    b[0] = static_cast<uint8_t>((filter << 4) | shift);
    b[1] = flag;
    for (int k = 0; k < 28; k += 2)
        b[2 + k / 2] = static_cast<uint8_t>((nibbles[k] & 0xF) | ((nibbles[k + 1] & 0xF) << 4));
    return b;
}

Block Uniform(int filter, int shift, int nibble, uint8_t flag = 0) {
    std::array<int, 28> n;
    n.fill(nibble);
    return MakeBlock(filter, shift, flag, n);
}

TEST(AdpcmDecoder, EndBlockYieldsNothingAndKeepsHistory) {
    AdpcmDecoderState state {12.25, -3.5};
    std::array<int16_t, 28> out;
    out.fill(1234);
    EXPECT_FALSE(DecodeAdpcmBlock(kEndBlock.data(), state, out.data(), 1));
    EXPECT_EQ(state.s1, 12.25);
    EXPECT_EQ(state.s2, -3.5);
    for (int16_t s : out) EXPECT_EQ(s, 1234);

    AdpcmDecoder decoder;
    EXPECT_EQ(DecodeMonoChunk(decoder, kEndBlock.data(), out.data()), 0u);
}

TEST(AdpcmDecoder, FlagsOtherThanSevenAreIgnored) {
    Block b = Uniform(0, 0, 7);  // 00 00 77 ... 77
    for (uint8_t flag : {0, 1, 2, 3, 4, 5, 6, 8, 0x77, 0xFF}) {
        b[1] = flag;
        AdpcmDecoder decoder;
        std::array<int16_t, 28> out {};
        ASSERT_EQ(DecodeMonoChunk(decoder, b.data(), out.data()), 56u) << int(flag);
        for (int16_t s : out) EXPECT_EQ(s, 28672);
    }
}

// v is the nibble read as a signed 16-bit word's top four bits, shifted right arithmetically.
// The history takes v exactly; the output adds 0.5 and truncates toward zero, so a negative
// whole value comes out one higher (-8 gives -7, and -1 at shift 15 gives 0).
TEST(AdpcmDecoder, NibblesAreSignedAndShifted) {
    struct Case {
        int shift, nibble;
        double v;
        int output;
    };
    const Case cases[] = {
        {12, 0, 0, 0},     {12, 1, 1, 1},   {12, 7, 7, 7},         {12, 8, -8, -7},
        {12, 9, -7, -6},   {12, 15, -1, 0}, {0, 7, 28672, 28672},  {0, 8, -32768, -32767},
        {4, 3, 768, 768},  {11, 15, -2, -1}, {15, 8, -1, 0},       {15, 7, 0, 0},
        {13, 8, -4, -3},   {14, 15, -1, 0}, {15, 1, 0, 0},
    };
    for (const Case& c : cases) {
        AdpcmDecoderState state;
        std::array<int16_t, 28> out {};
        Block b = Uniform(0, c.shift, c.nibble);
        ASSERT_TRUE(DecodeAdpcmBlock(b.data(), state, out.data(), 1));
        EXPECT_EQ(state.s1, c.v) << "shift " << c.shift << " nibble " << c.nibble;
        EXPECT_EQ(out[0], c.output) << "shift " << c.shift << " nibble " << c.nibble;
        EXPECT_EQ(out[27], c.output);
    }
}

TEST(AdpcmDecoder, NibbleOrderIsLowFirst) {
    std::array<int, 28> n {};
    for (int k = 0; k < 28; ++k) n[k] = k % 8;
    Block b = MakeBlock(0, 12, 0, n);
    EXPECT_EQ(b[2], 0x10);
    AdpcmDecoderState state;
    std::array<int16_t, 28> out {};
    DecodeAdpcmBlock(b.data(), state, out.data(), 1);
    for (int k = 0; k < 28; ++k) EXPECT_EQ(out[k], k % 8);
}

// Rounding adds 0.5 and truncates toward zero; values beyond 16 bits clamp to full scale (a wrap
// would turn a loud overshoot into a full-scale click of the other sign).
TEST(AdpcmDecoder, RoundsHalfUpTruncatesTowardZeroAndClamps) {
    struct Case {
        double s1;   // history before the block (filter 1 weighs it by 0.9375)
        int nibble;  // shift 12, so the nibble is added as it is
        int expected;
    };
    const Case cases[] = {
        {8.0, -5, 3},                   // 7.5 - 5 = 2.5 -> 3
        {-8.0, 5, -2},                  // -2.5 -> -2
        {-1.4 / 0.9375, 0, 0},          // -1.4 -> 0
        {-1.6 / 0.9375, 0, -1},         // -1.6 -> -1
        {8.0, -8, 0},                   // -0.5 -> 0
        {32766.4 / 0.9375, 0, 32766},   // last values inside the range
        {32766.6 / 0.9375, 0, 32767},
        {-32767.6 / 0.9375, 0, -32767},
        {-32768.4 / 0.9375, 0, -32767},  // -32767.9 truncates toward zero
        {-32768.6 / 0.9375, 0, -32768},
        {32767.6 / 0.9375, 0, 32767},   // 32768 clamps
        {-32768.7 / 0.9375, 0, -32768},
        {-32769.7 / 0.9375, 0, -32768}, // -32769 clamps
        {70000.0 / 0.9375, 0, 32767},
        {-70000.0 / 0.9375, 0, -32768},
        {1e300, 0, 32767},
        {-1e300, 0, -32768},
    };
    for (const Case& c : cases) {
        AdpcmDecoderState state {c.s1, 0.0};
        std::array<int16_t, 28> out {};
        Block b = Uniform(1, 12, c.nibble & 0xF);
        DecodeAdpcmBlock(b.data(), state, out.data(), 1);
        EXPECT_EQ(out[0], c.expected) << "s1 " << c.s1;
    }
}

// The clamp touches the output only: a held overshoot keeps predicting from the unclamped value.
TEST(AdpcmDecoder, ClampLeavesTheHistoryUnclamped) {
    AdpcmDecoderState state {40000.0, 0.0};
    std::array<int16_t, 28> out {};
    Block b = Uniform(1, 3, 1);  // nibble 1 at shift 3 adds 512 to 0.9375 x the last value
    ASSERT_TRUE(DecodeAdpcmBlock(b.data(), state, out.data(), 1));
    double d = 40000.0;
    for (int k = 0; k < 28; ++k) {
        d = d * 0.9375 + 512;
        const int expected = d + 0.5 >= 32767 ? 32767 : static_cast<int>(std::trunc(d + 0.5));
        EXPECT_EQ(out[k], expected) << k;
    }
    EXPECT_EQ(out[0], 32767);  // 38012
    EXPECT_LT(out[27], 32767);  // decays toward 8192
    EXPECT_EQ(state.s1, d);
}

TEST(AdpcmDecoder, HistoryStaysUnrounded) {
    AdpcmDecoderState state {100.4, 0.0};
    std::array<int16_t, 28> out {};
    Block b = Uniform(1, 12, 0);
    DecodeAdpcmBlock(b.data(), state, out.data(), 1);
    double expected = 100.4, before = 0;
    for (int k = 0; k < 28; ++k) {
        before = expected;
        expected = expected * 0.9375;
        EXPECT_EQ(out[k], static_cast<int16_t>(std::trunc(expected + 0.5)));
    }
    EXPECT_EQ(state.s1, expected);
    EXPECT_EQ(state.s2, before);
    EXPECT_EQ(out[0], 94);  // 94.125: a rounded history of 100 would predict 93.75
}

TEST(AdpcmDecoder, FiltersUseTheirCoefficients) {
    const double c1[] = {0.0, 0.9375, 1.796875, 1.53125, 1.90625};
    const double c2[] = {0.0, 0.0, -0.8125, -0.859375, -0.9375};
    for (int f = 0; f < 5; ++f) {
        AdpcmDecoderState state {1000.0, 600.0};
        std::array<int16_t, 28> out {};
        Block b = Uniform(f, 12, 3);
        DecodeAdpcmBlock(b.data(), state, out.data(), 1);
        const double d = 600.0 * c2[f] + 1000.0 * c1[f] + 3;
        EXPECT_EQ(out[0], static_cast<int16_t>(std::trunc(d + 0.5))) << "filter " << f;
    }
}

// Indices 5..15 are not defined by the format: they decode without prediction, like filter 0.
TEST(AdpcmDecoder, UndefinedFiltersPredictNothing) {
    for (int f = 5; f < 16; ++f) {
        AdpcmDecoderState state {5000.0, -4000.0};
        std::array<int16_t, 28> out {};
        Block b = Uniform(f, 10, 5);
        ASSERT_TRUE(DecodeAdpcmBlock(b.data(), state, out.data(), 1));
        for (int16_t s : out) EXPECT_EQ(s, 20) << "filter " << f;
        EXPECT_EQ(state.s1, 20.0);
    }
}

TEST(AdpcmDecoder, StereoChunkPlacesChannelsInFrames) {
    AdpcmDecoder decoder;
    std::array<uint8_t, 32> chunk {};
    Block left = Uniform(0, 12, 3), right = Uniform(0, 12, 13);
    std::copy(left.begin(), left.end(), chunk.begin());
    std::copy(right.begin(), right.end(), chunk.begin() + 16);
    std::array<int16_t, 56> out {};
    EXPECT_EQ(DecodeStereoChunk(decoder, chunk.data(), 0x10, out.data()), 112u);
    for (int i = 0; i < 28; ++i) {
        EXPECT_EQ(out[2 * i], 3);
        EXPECT_EQ(out[2 * i + 1], -2);  // -3 + 0.5 truncates to -2
    }
}

TEST(AdpcmDecoder, StereoCountsEachChannelUpToItsFirstEndBlock) {
    struct Case {
        int leftEnd, rightEnd;  // block index of the end block, -1 for none
        size_t counted;
    };
    const Case cases[] = {{2, -1, 2 * 56 + 4 * 56}, {-1, -1, 8 * 56}, {0, 0, 0}, {3, 1, 3 * 56 + 56}};
    for (const Case& c : cases) {
        AdpcmDecoder decoder;
        std::array<uint8_t, 128> chunk {};
        for (int j = 0; j < 4; ++j) {
            Block l = j == c.leftEnd ? Block(kEndBlock) : Uniform(0, 12, 1);
            Block r = j == c.rightEnd ? Block(kEndBlock) : Uniform(0, 12, 2);
            std::copy(l.begin(), l.end(), chunk.begin() + 16 * j);
            std::copy(r.begin(), r.end(), chunk.begin() + 64 + 16 * j);
        }
        std::array<int16_t, 224> out {};
        EXPECT_EQ(DecodeStereoChunk(decoder, chunk.data(), 0x40, out.data()), c.counted);
    }
}

TEST(AdpcmDecoder, BlocksAfterAnEndBlockStillMoveTheHistory) {
    AdpcmDecoder decoder;
    std::array<uint8_t, 64> chunk {};
    Block l0 = Block(kEndBlock), l1 = Uniform(0, 12, 4), r = Uniform(0, 12, 1);
    std::copy(l0.begin(), l0.end(), chunk.begin());
    std::copy(l1.begin(), l1.end(), chunk.begin() + 16);
    std::copy(r.begin(), r.end(), chunk.begin() + 32);
    std::copy(r.begin(), r.end(), chunk.begin() + 48);
    std::array<int16_t, 112> out {};
    EXPECT_EQ(DecodeStereoChunk(decoder, chunk.data(), 0x20, out.data()), 2u * 56);
    EXPECT_EQ(decoder.left.s1, 4.0);
    EXPECT_EQ(out[56], 4);  // frame 28, left: decoded though not counted
}

// Five samples of each filter from a given history, worked out in exact fractions (every value
// here is exact in a double, so the figures hold for any correct order of operations): d = s1 *
// w1/64 + s2 * w2/64 + v, output d + 1/2 truncated toward zero and clamped, d the next history.
// A: 100 * 60/64 + 1 = 94.75 -> 95; D: 31000 * 122/64 - 30000 * 60/64 + 8 = 30976.75 -> 30977.
TEST(AdpcmDecoder, HandCheckedSamplesOfEveryFilter) {
    struct Case {
        int filter, shift;
        std::array<int, 5> nibbles;
        double s1, s2;
        std::array<int16_t, 5> output;
    };
    const Case cases[] = {
        {1, 12, {1, 15, 7, 0, 8}, 100.0, -37.0, {95, 88, 89, 84, 71}},
        {2, 8, {3, 12, 0, 5, 9}, 1000.5, -200.25, {2008, 2732, 3277, 3749, 3962}},
        {3, 0, {0, 1, 0, 0, 15}, -3000.0, 2999.75, {-7171, -4306, -432, 3039, 930}},
        {4, 10, {2, 14, 6, 10, 4}, 31000.0, 30000.0, {30977, 29979, 28131, 25495, 22243}},
        {4, 0, {7, 7, 0, 0, 0}, 20000.0, 20000.0, {32767, 32767, 32767, 32767, 32767}},
    };
    for (const Case& c : cases) {
        std::array<int, 28> nibbles {};
        std::copy(c.nibbles.begin(), c.nibbles.end(), nibbles.begin());
        Block b = MakeBlock(c.filter, c.shift, 0, nibbles);
        AdpcmDecoderState state {c.s1, c.s2};
        std::array<int16_t, 28> out {};
        ASSERT_TRUE(DecodeAdpcmBlock(b.data(), state, out.data(), 1));
        for (int k = 0; k < 5; ++k) EXPECT_EQ(out[k], c.output[k]) << "filter " << c.filter << " sample " << k;
    }
}

// A long stream of pseudo-random blocks (every filter, shifts 0..12, many samples clamped) against
// figures from an independent decoding of the format in Python's doubles, each product and sum
// rounded on its own (decoder_reference.py beside this file). Fused multiply-adds or any other
// change of the order of operations move the history and, over 560000 samples, the hash.
TEST(AdpcmDecoder, LongStreamMatchesAnIndependentDecoding) {
    uint32_t x = 7;
    auto next = [&x] { return x = x * 1664525u + 1013904223u; };
    AdpcmDecoderState state;
    uint64_t hash = 0xCBF29CE484222325ull;
    std::vector<int16_t> first;
    int clampedOrNear = 0;
    for (int blockIndex = 0; blockIndex < 20000; ++blockIndex) {
        Block b {};
        const uint32_t head = next();
        b[0] = static_cast<uint8_t>(((head >> 8) % 5) << 4 | ((head >> 16) % 13));
        for (int i = 2; i < 16; ++i) b[static_cast<size_t>(i)] = static_cast<uint8_t>(next() >> 24);
        std::array<int16_t, 28> out {};
        ASSERT_TRUE(DecodeAdpcmBlock(b.data(), state, out.data(), 1));
        for (int16_t sample : out) {
            for (uint8_t byte : {static_cast<uint8_t>(sample), static_cast<uint8_t>(static_cast<uint16_t>(sample) >> 8)}) {
                hash = (hash ^ byte) * 0x100000001B3ull;
            }
            if (first.size() < 6) first.push_back(sample);
            clampedOrNear += std::abs(sample) > 30000;
        }
    }
    EXPECT_EQ(first, (std::vector<int16_t>{-55, -116, -195, -313, -427, -529}));
    EXPECT_EQ(clampedOrNear, 91808);
    EXPECT_EQ(hash, 0xE31E0DA77FCAC2E0ull);
    EXPECT_EQ(state.s1, 0x1.a2eefe67351b2p+9);
    EXPECT_EQ(state.s2, 0x1.5f29a5d5dd5cep+10);
}

}  // namespace
}  // namespace quavern
