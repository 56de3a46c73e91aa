#include "quavern/codec/adpcm_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "quavern/codec/adpcm_block.h"
#include "quavern/codec/adpcm_decoder.h"
#include "quavern/codec/test/adpcm_test_files.h"
#include "tests/support/signals.h"

namespace quavern {
namespace {

using Block = std::array<uint8_t, 16>;

Block EncodeOne(std::array<int16_t, 28> samples, AdpcmEncoderState state = {}) {
    Block b {};
    EncodeAdpcmBlock(samples.data(), 1, state, 0, b.data());
    return b;
}

TEST(AdpcmEncoder, SilenceWithZeroHistoryIsFilterZeroShiftTwelve) {
    Block b = EncodeOne({});
    Block expected {};
    expected[0] = 0x0C;
    EXPECT_EQ(b, expected);
}

TEST(AdpcmEncoder, ShiftFollowsTheSmallestPeakResidual) {
    // One non-zero first sample: filters 0 and 1 both peak at m, and the tie keeps filter 0.
    struct Case {
        int m, shift;
    };
    const Case cases[] = {{0x4000, 0}, {0x3800, 0}, {0x37FF, 1}, {0x1000, 2}, {100, 8},
                          {8, 11},     {7, 11},     {6, 12},     {1, 12},     {0, 12}};
    for (const Case& c : cases) {
        std::array<int16_t, 28> x {};
        x[0] = static_cast<int16_t>(c.m);
        Block b = EncodeOne(x);
        EXPECT_EQ(b[0] & 0x0F, c.shift) << "m " << c.m;
        EXPECT_EQ(b[0] >> 4, 0) << "m " << c.m;
    }
}

TEST(AdpcmEncoder, LoudSamplesAreClampedBeforeAnalysisAndQuantisation) {
    std::array<int16_t, 28> loud, clamped;
    loud.fill(32767);
    clamped.fill(30719);
    EXPECT_EQ(EncodeOne(loud), EncodeOne(clamped));
    loud.fill(-32768);
    clamped.fill(-30720);
    EXPECT_EQ(EncodeOne(loud), EncodeOne(clamped));
}

TEST(AdpcmEncoder, AnalysisHistoryIsTheLastTwoClampedSamples) {
    AdpcmEncoderState state;
    std::array<int16_t, 28> x {};
    x[26] = 32000;
    x[27] = -32000;
    uint8_t out[16];
    EncodeAdpcmBlock(x.data(), 1, state, 0, out);
    EXPECT_EQ(state.a1, -30720.0);
    EXPECT_EQ(state.a2, 30719.0);
}

TEST(AdpcmEncoder, AnalysisPicksThePredictorThatFitsARamp) {
    // A slow linear ramp is predicted almost perfectly by the second-order filters.
    std::array<int16_t, 28> ramp;
    for (int j = 0; j < 28; ++j) ramp[j] = static_cast<int16_t>(1000 + 100 * j);
    AdpcmEncoderState state {900.0, 800.0, 0.0, 0.0};
    Block b = EncodeOne(ramp, state);
    EXPECT_NE(b[0] >> 4, 0);
    EXPECT_NE(b[0] >> 4, 1);
}

TEST(AdpcmEncoder, DecodingReproducesTheInputClosely) {
    std::array<int16_t, 28> x;
    for (int j = 0; j < 28; ++j) x[j] = static_cast<int16_t>((j * 997) % 4000 - 2000);
    Block b = EncodeOne(x);
    AdpcmDecoderState dec;
    std::array<int16_t, 28> y {};
    ASSERT_TRUE(DecodeAdpcmBlock(b.data(), dec, y.data(), 1));
    const int step = 1 << (12 - (b[0] & 15));
    for (int j = 0; j < 28; ++j) EXPECT_NEAR(y[j], x[j], step) << j;
}

struct EncodedFile {
    std::vector<Block> blocks;
};

// Drives the mono chunk encoder as the output writer does: full chunks, the short rest, the end.
EncodedFile EncodeMonoFile(size_t pcmBytes, bool extended) {
    AdpcmEncoder encoder;
    encoder.Reset(extended, 0);
    EncodedFile file;
    size_t left = pcmBytes;
    for (;;) {
        std::array<int16_t, 28> staging;
        staging.fill(1000);
        size_t filled = std::min<size_t>(left, 56);
        left -= filled;
        Block b;
        bool end = EncodeMonoChunk(encoder, staging.data(), filled, b.data());
        file.blocks.push_back(b);
        if (end) break;
        if (filled < 56) {
            staging.fill(0);
            EncodeMonoChunk(encoder, staging.data(), 0, b.data());
            file.blocks.push_back(b);
            break;
        }
    }
    return file;
}

TEST(AdpcmEncoder, MonoFlagBytes) {
    struct Case {
        size_t bytes;
        bool extended;
        std::vector<uint8_t> flags;
    };
    const Case cases[] = {
        {56, true, {4, 7}},
        {56, false, {0, 7}},
        {30, false, {1, 7}},
        {30, true, {5, 7}},
        {168, true, {4, 0, 0, 7}},
        {170, true, {4, 0, 0, 1, 7}},
        {0, true, {7}},
    };
    for (const Case& c : cases) {
        EncodedFile file = EncodeMonoFile(c.bytes, c.extended);
        std::vector<uint8_t> flags;
        for (const Block& b : file.blocks) flags.push_back(b[1]);
        EXPECT_EQ(flags, c.flags) << c.bytes << " bytes, extended " << c.extended;
        EXPECT_EQ(file.blocks.back(), Block(kEndBlock));
    }
}

TEST(AdpcmEncoder, MonoShortChunkIsPaddedWithWholeZeroSamples) {
    AdpcmEncoder encoder;
    encoder.Reset(false, 0);
    std::array<int16_t, 28> staging;
    staging.fill(5000);
    Block b;
    EXPECT_FALSE(EncodeMonoChunk(encoder, staging.data(), 31, b.data()));  // 15 whole samples
    for (int j = 0; j < 28; ++j) EXPECT_EQ(staging[j], j < 15 ? 5000 : 0) << j;
    EXPECT_EQ(b[1], 1);
}

TEST(AdpcmEncoder, StereoChunkWithFourPositionsAndTwoHundredFiftyBytes) {
    AdpcmEncoder encoder;
    encoder.Reset(true, 0x40);
    std::vector<int16_t> pcm(4 * 56, 700);
    std::vector<uint8_t> chunk(0x80, 0xAA);
    EXPECT_TRUE(EncodeStereoChunk(encoder, pcm.data(), 250, chunk.data()));
    const uint8_t expectedFlags[3] = {6, 2, 1};
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(chunk[16 * j + 1], expectedFlags[j]) << j;
        EXPECT_EQ(chunk[0x40 + 16 * j + 1], expectedFlags[j]) << j;
    }
    EXPECT_TRUE(std::equal(kEndBlock.begin(), kEndBlock.end(), chunk.begin() + 48));
    EXPECT_TRUE(std::equal(kEndBlock.begin(), kEndBlock.end(), chunk.begin() + 0x40 + 48));
    // Position 2 holds 26 bytes of audio (bytes 224..249); the rest of its 112 bytes is zeroed.
    const auto* bytes = reinterpret_cast<const uint8_t*>(pcm.data());
    EXPECT_EQ(bytes[249], 700 >> 8);
    for (int i = 250; i < 336; ++i) EXPECT_EQ(bytes[i], 0) << i;
}

TEST(AdpcmEncoder, StereoFlagsAcrossChunks) {
    for (bool extended : {true, false}) {
        AdpcmEncoder encoder;
        encoder.Reset(extended, 0x20);
        std::vector<int16_t> pcm(2 * 56, 300);
        std::vector<uint8_t> chunk(0x40);
        EXPECT_FALSE(EncodeStereoChunk(encoder, pcm.data(), 224, chunk.data()));
        EXPECT_EQ(chunk[1], extended ? 6 : 0);
        EXPECT_EQ(chunk[16 + 1], extended ? 2 : 0);
        EXPECT_EQ(chunk[0x20 + 1], extended ? 6 : 0);
        EXPECT_FALSE(EncodeStereoChunk(encoder, pcm.data(), 224, chunk.data()));
        EXPECT_EQ(chunk[1], extended ? 2 : 0);
        // An empty chunk: the end block first, then zero blocks.
        EXPECT_TRUE(EncodeStereoChunk(encoder, pcm.data(), 0, chunk.data()));
        EXPECT_TRUE(std::equal(kEndBlock.begin(), kEndBlock.end(), chunk.begin()));
        EXPECT_TRUE(std::all_of(chunk.begin() + 16, chunk.begin() + 32, [](uint8_t v) { return v == 0; }));
    }
}

TEST(AdpcmEncoder, StereoPartialFirstBlockCarriesFiveWithExtendedFlags) {
    AdpcmEncoder encoder;
    encoder.Reset(true, 0x10);
    std::vector<int16_t> pcm(56, 300);
    std::vector<uint8_t> chunk(0x20);
    EncodeStereoChunk(encoder, pcm.data(), 40, chunk.data());
    EXPECT_EQ(chunk[1], 5);
    EXPECT_EQ(chunk[0x10 + 1], 5);
}

TEST(AdpcmEncoder, StereoChannelsAreEncodedSeparately) {
    AdpcmEncoder encoder;
    encoder.Reset(false, 0x10);
    std::vector<int16_t> pcm(56);
    for (int i = 0; i < 28; ++i) {
        pcm[2 * i] = static_cast<int16_t>(i * 100);
        pcm[2 * i + 1] = static_cast<int16_t>(-i * 100);
    }
    std::vector<uint8_t> chunk(0x20);
    EncodeStereoChunk(encoder, pcm.data(), 112, chunk.data());
    AdpcmDecoder decoder;
    std::vector<int16_t> out(56);
    EXPECT_EQ(DecodeStereoChunk(decoder, chunk.data(), 0x10, out.data()), 112u);
    for (int i = 0; i < 28; ++i) {
        EXPECT_NEAR(out[2 * i], i * 100, 64) << i;
        EXPECT_NEAR(out[2 * i + 1], -i * 100, 64) << i;
    }
}

TEST(AdpcmEncoder, InterleaveBelowSixteenWritesNothing) {
    AdpcmEncoder encoder;
    encoder.Reset(true, 8);
    std::vector<int16_t> pcm(56, 1);
    std::vector<uint8_t> chunk(16, 0xAA);
    EXPECT_FALSE(EncodeStereoChunk(encoder, pcm.data(), 0, chunk.data()));
    EXPECT_TRUE(std::all_of(chunk.begin(), chunk.end(), [](uint8_t v) { return v == 0xAA; }));
}

// A history far out of range must not reach an undefined conversion (the sanitizer build traps it).
TEST(AdpcmEncoder, DivergingQuantiserHistorySaturates) {
    AdpcmEncoderState state {0.0, 0.0, 1e300, -1e300};
    std::array<int16_t, 28> x;
    for (int j = 0; j < 28; ++j) x[j] = static_cast<int16_t>(j % 2 ? 30000 : -30000);
    uint8_t out[16];
    for (int i = 0; i < 50; ++i) EncodeAdpcmBlock(x.data(), 1, state, 0, out);
    EXPECT_LE(out[0] >> 4, 4);
}

// The shift rule as first written: bit 14 of (peak + 0x800) tested with a mask.
int MaskedShift(int m) {
    int mask = 0x4000, shift = 0;
    while (shift < 12 && (mask & (m + mask / 8)) == 0) {
        ++shift;
        mask /= 2;
    }
    return shift;
}

// Below full scale the compared rule is the masked one; at 30720 (the clamped negative full scale)
// the mask saw 0x8000, bit 14 clear, and halved the range; the block's peak needs shift 0.
TEST(AdpcmEncoder, ShiftCoversThePeakUpToFullScale) {
    for (int m = 0; m < 30720; ++m) ASSERT_EQ(AdpcmShiftForPeak(m), MaskedShift(m)) << m;
    EXPECT_EQ(MaskedShift(30720), 1);
    EXPECT_EQ(AdpcmShiftForPeak(30720), 0);
    // Through the block encoder: one negative sample, the rest silent (filters 0 and 1 tie at m).
    // -30720 + 0x800 rounds down to nibble -7 at shift 0, decoding to -28671 as for -30719; the
    // masked rule coded it at shift 1 as -8 x 2048 = -16384.
    struct Case {
        int x0, error;
    };
    const Case cases[] = {{-30719, 2048}, {-30720, 2049}, {-32768, 4097}};
    for (const Case& c : cases) {
        std::array<int16_t, 28> x {};
        x[0] = static_cast<int16_t>(c.x0);
        Block b = EncodeOne(x);
        EXPECT_EQ(b[0], 0x00) << c.x0;
        EXPECT_EQ(b[2] & 0x0F, 0x9) << c.x0;
        AdpcmDecoderState dec;
        std::array<int16_t, 28> y {};
        DecodeAdpcmBlock(b.data(), dec, y.data(), 1);
        EXPECT_EQ(y[0] - c.x0, c.error) << c.x0;
    }
}

// The encoder of the written rules, step by step, with the masked shift: on signals that never
// reach full scale the encoder must still produce exactly its blocks.
std::vector<uint8_t> WrittenRulesMono(const std::vector<int16_t>& pcm) {
    const double t1[5] = {0.0, -0.9375, -1.796875, -1.53125, -1.90625};
    const double t2[5] = {0.0, 0.0, 0.8125, 0.859375, 0.9375};
    double a1 = 0, a2 = 0, q1 = 0, q2 = 0;
    std::vector<uint8_t> out;
    for (size_t at = 0; at + 28 <= pcm.size(); at += 28) {
        double c[28], r[5][28];
        for (int j = 0; j < 28; ++j) c[j] = std::clamp<int>(pcm[at + j], -30720, 30719);
        double min = 1e10;
        int p = 0;
        for (int f = 0; f < 5; ++f) {
            double h1 = a1, h2 = a2, m = 0;
            for (int j = 0; j < 28; ++j) {
                r[f][j] = (h2 * t2[f] + h1 * t1[f]) + c[j];
                m = std::max(m, std::fabs(r[f][j]));
                h2 = h1;
                h1 = c[j];
            }
            if (m < min) min = m, p = f;
            if (min <= 7) {
                p = 0;
                break;
            }
        }
        a1 = c[27];
        a2 = c[26];
        const int shift = MaskedShift(static_cast<int>(min));
        int16_t k[28];
        for (int j = 0; j < 28; ++j) {
            const double s0 = (q2 * t2[p] + q1 * t1[p]) + r[p][j];
            int v = static_cast<int>(std::ldexp(1.0, shift) * s0);
            v = (v + 0x800) & ~0xFFF;
            v = std::clamp(v, -32768, 32767);
            k[j] = static_cast<int16_t>(v);
            q2 = q1;
            q1 = (v >> shift) - s0;
        }
        out.push_back(static_cast<uint8_t>((p << 4) | shift));
        out.push_back(0);
        for (int j = 0; j < 28; j += 2)
            out.push_back(static_cast<uint8_t>(((k[j] >> 12) & 0x0F) | ((k[j + 1] >> 8) & 0xF0)));
    }
    return out;
}

TEST(AdpcmEncoder, OrdinarySignalsEncodeAsTheWrittenRules) {
    using namespace testsupport;
    const std::vector<int16_t> signals[] = {
        Tone(440, 44100, 1.0, 1, 30000), Sweep(20, 20000, 44100, 1.0, 1, 30700), Noise(44100, 1.0, 1, 3, 30000),
        Tone(3000, 44100, 0.5, 1, 8000), Silence(44100, 0.1),
    };
    for (const auto& pcm : signals) {
        const size_t whole = pcm.size() / 28 * 28;
        std::vector<int16_t> cut(pcm.begin(), pcm.begin() + static_cast<ptrdiff_t>(whole));
        auto ours = EncodeAdpcmFile(cut, 1, 0, false);
        ours.resize(ours.size() - 16);  // the end block
        EXPECT_EQ(ours, WrittenRulesMono(cut));
    }
}

// A full-scale square (+32767/-32768 at 441 Hz): the blocks holding the negative half reach the
// clamped peak 30720, which the masked rule coded at half range. Measured: 7.8 dB before, 19.5 after.
TEST(AdpcmEncoder, FullScaleSquareKeepsItsRange) {
    std::vector<int16_t> square(44100 / 2 / 28 * 28);
    for (size_t i = 0; i < square.size(); ++i) square[i] = (i % 100) < 50 ? 32767 : -32768;
    auto ours = EncodeAdpcmFile(square, 1, 0, false);
    auto written = WrittenRulesMono(square);
    const double snr = testsupport::SnrDb(square, DecodeAdpcmFile(ours, 1, 0));
    const double before = testsupport::SnrDb(square, DecodeAdpcmFile(written, 1, 0));
    EXPECT_LT(before, 10.0);
    EXPECT_GT(snr, 18.0);
    // The streams agree up to the first block that reaches the full-scale peak (after it the
    // quantiser histories differ): there the masked rule chose shift 1 and now it is 0.
    ASSERT_EQ(ours.size(), written.size() + 16);
    size_t first = 0;
    while (first < written.size() && std::equal(written.begin() + static_cast<ptrdiff_t>(first),
                                                written.begin() + static_cast<ptrdiff_t>(first + 16),
                                                ours.begin() + static_cast<ptrdiff_t>(first)))
        first += 16;
    ASSERT_LT(first, written.size());
    EXPECT_EQ(written[first], 0x01);
    EXPECT_EQ(ours[first], 0x00);
    EXPECT_TRUE(std::any_of(square.begin() + static_cast<ptrdiff_t>(first / 16 * 28),
                            square.begin() + static_cast<ptrdiff_t>(first / 16 * 28 + 28),
                            [](int16_t v) { return v == -32768; }));
}

}  // namespace
}  // namespace quavern
