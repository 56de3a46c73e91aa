/*
 * Pins down the exact arithmetic of the PCM channel and rate conversion with small buffers worked
 * out by hand. Buffer sizes go in as bytes while the vectors count 16-bit samples, so a size of 8
 * means four samples. Several tests make the destination larger than the size they declare and
 * check that the samples behind it keep their old value. The expected numbers depend on truncation
 * toward zero, so rounding to nearest in the converter would fail them.
 */
#include "quavern/codec/pcm_convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace quavern {
namespace {

TEST(ConvertChannels, MonoToStereoDuplicates) {
    std::vector<int16_t> in = {1, -2};
    std::vector<int16_t> out(4);
    EXPECT_EQ(ConvertChannels(in.data(), 4, out.data(), 8, 1, 2), 8u);
    EXPECT_EQ(out, (std::vector<int16_t>{1, 1, -2, -2}));
}

TEST(ConvertChannels, StereoToMonoHalvesEachSideTowardZero) {
    struct Case {
        int16_t left, right, mono;
    };
    // Each side is halved and truncated before the sum: 32767 gives 16383 twice, hence 32766, and
    // -1 with 3 gives 0 + 1. Adding first would turn {1, 1} into 1 instead of 0.
    const Case cases[] = {{32767, 32767, 32766}, {-32768, -32768, -32768}, {1, 1, 0},
                          {-1, 3, 1},            {-3, -3, -2},             {5, -5, 0}};
    for (const Case& c : cases) {
        std::vector<int16_t> in = {c.left, c.right};
        int16_t out = 99;
        EXPECT_EQ(ConvertChannels(in.data(), 4, &out, 2, 2, 1), 2u);
        EXPECT_EQ(out, c.mono) << c.left << "," << c.right;
    }
}

TEST(ConvertChannels, NeverWritesPastTheDestination) {
    std::vector<int16_t> in(10, 7);
    std::vector<int16_t> out(7, -1);
    EXPECT_EQ(ConvertChannels(in.data(), 20, out.data(), 10, 1, 2), 8u);  // two whole frames fit
    // The declared 10 bytes hold two and a half stereo frames. out[3] ends the second frame;
    // out[4] lies inside the declared size but could only take half a frame, so it stays
    // untouched.
    EXPECT_EQ(out[3], 7);
    EXPECT_EQ(out[4], -1);
}

TEST(ConvertChannels, OtherChannelPairsWriteNothing) {
    std::vector<int16_t> in(12, 7);
    std::vector<int16_t> out(12, -1);
    // Equal channel counts are refused as well, so a plain copy has to be made by the caller, as
    // RunConversion does for CONV_COPY.
    for (auto [a, b] : {std::pair{1, 1}, {2, 2}, {6, 2}, {2, 6}, {0, 2}, {2, 0}}) {
        EXPECT_EQ(ConvertChannels(in.data(), 24, out.data(), 24, a, b), 0u);
    }
    for (int16_t s : out) EXPECT_EQ(s, -1);
}

TEST(ResampleLinear, DownsamplingPositions) {
    std::vector<int16_t> in(48000);
    // The modulo keeps the ramp within 16 bits; below 20000 a sample's value equals its index.
    for (int i = 0; i < 48000; ++i) in[i] = static_cast<int16_t>(i % 20000);
    std::vector<int16_t> out(44100);
    EXPECT_EQ(ResampleLinear(in.data(), 96000, out.data(), 88200, 1, 48000, 44100), 88200u);
    // Output frame i is taken at t = (i + 1) * inRate / outRate - 1, which puts the last output
    // frame exactly on the last input frame: i = 44099 gives 47999.
    const double t0 = (1.0 / 44100) * 48000 - 1;  // 0.088435...
    EXPECT_NEAR(t0, 0.088435, 1e-6);
    EXPECT_EQ(out[0], static_cast<int16_t>(0 * (1 - t0) + 1 * t0));
    EXPECT_EQ(out[44099], 47999 % 20000);
    const double t1000 = (1001.0 / 44100) * 48000 - 1;
    const int lo = static_cast<int>(std::floor(t1000));
    EXPECT_EQ(out[1000], static_cast<int16_t>(lo * (1 - (t1000 - lo)) + (lo + 1) * (t1000 - lo)));
}

TEST(ResampleLinear, UpsamplingRepeatsTheFirstFrameAndInterpolates) {
    std::vector<int16_t> in = {100, 201, -50, -51};
    std::vector<int16_t> out(8);
    ResampleLinear(in.data(), 8, out.data(), 16, 1, 22050, 44100);
    EXPECT_EQ(out[0], 100);                 // t = -0.5
    EXPECT_EQ(out[1], 100);                 // t = 0
    EXPECT_EQ(out[2], 150);                 // t = 0.5, 150.5 truncated
    EXPECT_EQ(out[4], static_cast<int16_t>(201 * 0.5 + -50 * 0.5));  // 75.5 -> 75
    EXPECT_EQ(out[6], -50);                 // truncation toward zero of -50.5
    EXPECT_EQ(out[7], -51);                 // t = 3, the last frame
}

TEST(ResampleLinear, StereoInterpolatesBothChannels) {
    std::vector<int16_t> in = {0, 1000, 100, -1000};
    std::vector<int16_t> out(8);
    ResampleLinear(in.data(), 8, out.data(), 16, 2, 1, 2);
    // The frames sit at t = -0.5, 0, 0.5 and 1. At 0.5 the left side is halfway from 0 to 100 and
    // the right side halfway from 1000 to -1000.
    EXPECT_EQ(out, (std::vector<int16_t>{0, 1000, 0, 1000, 50, 0, 100, -1000}));
}

TEST(ResampleLinear, EqualFrequenciesCopy) {
    std::vector<int16_t> in = {5, -6, 7, -8, 32767, -32768};
    std::vector<int16_t> out(6);
    ResampleLinear(in.data(), 12, out.data(), 12, 2, 44100, 44100);
    EXPECT_EQ(out, in);
}

TEST(ResampleLinear, ShortSourceClampsToItsLastFrame) {
    std::vector<int16_t> in = {10, 20};
    std::vector<int16_t> out(3, 0);
    ResampleLinear(in.data(), 4, out.data(), 6, 1, 44100, 22050);  // t = 1, 3, 5
    EXPECT_EQ(out, (std::vector<int16_t>{20, 20, 20}));
}

TEST(ResampleLinear, DegenerateInputsGiveSilenceWithinTheDestination) {
    std::vector<int16_t> in = {10, 20};
    std::vector<int16_t> out(5, 9);
    ResampleLinear(in.data(), 0, out.data(), 8, 1, 44100, 22050);
    // A declared size of 8 bytes covers four samples, so the fifth keeps its 9.
    EXPECT_EQ(out, (std::vector<int16_t>{0, 0, 0, 0, 9}));
    out.assign(5, 9);
    ResampleLinear(in.data(), 4, out.data(), 8, 1, 44100, 0);
    EXPECT_EQ(out, (std::vector<int16_t>{0, 0, 0, 0, 9}));
}

}  // namespace
}  // namespace quavern
