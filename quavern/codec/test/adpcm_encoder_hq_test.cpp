#include "quavern/codec/adpcm_encoder_hq.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "quavern/codec/adpcm_block.h"
#include "quavern/codec/adpcm_decoder.h"
#include "quavern/codec/adpcm_encoder.h"
#include "quavern/codec/test/adpcm_test_files.h"
#include "tests/support/signals.h"

namespace quavern {
namespace {

using testsupport::SnrDb;

constexpr int64_t kI1[5] = {0, 60, 115, 98, 122};
constexpr int64_t kI2[5] = {0, 0, -52, -55, -60};

// An integer decoder written from its rule, as the console and other players decode: the
// prediction in sixty-fourths divided toward zero, plus the nibble; the output clamped, the
// history not. Decodes one channel's block, moving its history.
void IntegerDecodeBlock(const uint8_t* block, int64_t& i1, int64_t& i2, int16_t* out, ptrdiff_t stride) {
    const int f = std::min(block[0] >> 4, 4), shift = block[0] & 15;
    for (int k = 0; k < 28; ++k) {
        const int nibble = (block[2 + k / 2] >> (k % 2 ? 4 : 0)) & 0xF;
        const int64_t v = static_cast<int16_t>(static_cast<uint16_t>(nibble << 12)) >> shift;
        const int64_t x = v + (i1 * kI1[f] + i2 * kI2[f]) / 64;
        out[k * stride] = static_cast<int16_t>(std::clamp<int64_t>(x, -32768, 32767));
        i2 = i1;
        i1 = x;
    }
}

// Whole streams as EncodeAdpcmFile writes them (interleave 0x800 when stereo), up to the end block.
std::vector<int16_t> IntegerDecodeFile(const std::vector<uint8_t>& blocks, int channels) {
    const size_t chunk = channels == 1 ? 16 : 2 * 0x800;
    std::vector<int16_t> out;
    int64_t h[2][2] = {};
    for (size_t at = 0; at + chunk <= blocks.size(); at += chunk) {
        const size_t positions = chunk / 16 / static_cast<size_t>(channels);
        for (size_t j = 0; j < positions; ++j) {
            int16_t frames[56];
            for (int c = 0; c < channels; ++c) {
                const uint8_t* block = blocks.data() + at + static_cast<size_t>(c) * 0x800 + 16 * j;
                if (block[1] == kEndBlockFlag) return out;
                IntegerDecodeBlock(block, h[c][0], h[c][1], frames + c, channels);
            }
            out.insert(out.end(), frames, frames + 28 * channels);
        }
    }
    return out;
}

struct BothSnr {
    double ours, integer;
    double Worse() const { return std::min(ours, integer); }
};

BothSnr RoundTrip(const std::vector<int16_t>& pcm, int channels, AdpcmQuality quality,
                  std::vector<int16_t>* decodedOut = nullptr) {
    auto blocks = EncodeAdpcmFile(pcm, channels, 0x800, true, quality);
    auto ours = DecodeAdpcmFile(blocks, channels, 0x800);
    auto integer = IntegerDecodeFile(blocks, channels);
    EXPECT_GE(ours.size(), pcm.size());
    EXPECT_GE(integer.size(), pcm.size());
    ours.resize(pcm.size());
    integer.resize(pcm.size());
    if (decodedOut) *decodedOut = ours;
    return {SnrDb(pcm, ours), SnrDb(pcm, integer)};
}

// The signals of bench/codec/snr_table.py, made here sample for sample as that script makes them
// (Python's generator and arithmetic, in the same order), so the floors below are the figures of
// its table. Python's random.Random(seed): the Mersenne Twister seeded from the array {seed}, each
// uniform(a, b) from two 32-bit draws.
class PythonRandom {
public:
    explicit PythonRandom(uint32_t seed) {
        state_[0] = 19650218u;
        for (int i = 1; i < 624; ++i)
            state_[i] = 1812433253u * (state_[i - 1] ^ (state_[i - 1] >> 30)) + static_cast<uint32_t>(i);
        int i = 1;
        for (int k = 624; k > 0; --k) {  // key of one word: j stays 0
            state_[i] = (state_[i] ^ ((state_[i - 1] ^ (state_[i - 1] >> 30)) * 1664525u)) + seed;
            if (++i >= 624) {
                state_[0] = state_[623];
                i = 1;
            }
        }
        for (int k = 623; k > 0; --k) {
            state_[i] = (state_[i] ^ ((state_[i - 1] ^ (state_[i - 1] >> 30)) * 1566083941u)) - static_cast<uint32_t>(i);
            if (++i >= 624) {
                state_[0] = state_[623];
                i = 1;
            }
        }
        state_[0] = 0x80000000u;
    }
    double Uniform(double a, double b) {
        const uint32_t hi = Next() >> 5, lo = Next() >> 6;
        return a + (b - a) * ((hi * 67108864.0 + lo) * (1.0 / 9007199254740992.0));
    }

private:
    uint32_t Next() {
        if (index_ >= 624) {
            for (int k = 0; k < 624; ++k) {
                const uint32_t y = (state_[k] & 0x80000000u) | (state_[(k + 1) % 624] & 0x7FFFFFFFu);
                state_[k] = state_[(k + 397) % 624] ^ (y >> 1) ^ (y & 1 ? 0x9908B0DFu : 0u);
            }
            index_ = 0;
        }
        uint32_t y = state_[index_++];
        y ^= y >> 11;
        y ^= (y << 7) & 0x9D2C5680u;
        y ^= (y << 15) & 0xEFC60000u;
        return y ^ (y >> 18);
    }
    std::array<uint32_t, 624> state_ {};
    int index_ = 624;
};

// Python's int(round(v)), clamped: halves go to the even neighbour.
std::vector<int16_t> ToPcm(const std::vector<double>& values) {
    std::vector<int16_t> pcm;
    for (double v : values) pcm.push_back(static_cast<int16_t>(std::clamp(std::nearbyint(v), -32768.0, 32767.0)));
    return pcm;
}

std::vector<int16_t> BenchPink(size_t n) {
    PythonRandom rng(1234);
    double b[7] = {};
    std::vector<double> out;
    for (size_t i = 0; i < n; ++i) {
        const double white = rng.Uniform(-1, 1);
        b[0] = 0.99886 * b[0] + white * 0.0555179;
        b[1] = 0.99332 * b[1] + white * 0.0750759;
        b[2] = 0.96900 * b[2] + white * 0.1538520;
        b[3] = 0.86650 * b[3] + white * 0.3104856;
        b[4] = 0.55000 * b[4] + white * 0.5329522;
        b[5] = -0.7616 * b[5] - white * 0.0168980;
        out.push_back(b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + white * 0.5362);
        b[6] = white * 0.115926;
    }
    double energy = 0;
    for (double v : out) energy += v * v;
    const double rms = std::sqrt(energy / static_cast<double>(n));
    const double target = 32767.0 * std::pow(10.0, -18.0 / 20);
    for (double& v : out) v = v * target / rms;
    return ToPcm(out);
}

std::vector<int16_t> BenchSweep(int rate, size_t n) {
    const double f0 = 20.0, f1 = 20000.0, seconds = static_cast<double>(n) / rate, k = std::log(f1 / f0);
    std::vector<double> out;
    for (size_t i = 0; i < n; ++i)
        out.push_back(0.7 * 32767.0 *
                      std::sin(2 * std::numbers::pi * f0 * seconds / k *
                               (std::exp(static_cast<double>(i) / rate / seconds * k) - 1)));
    return ToPcm(out);
}

// On the bench table's noise-like signals the high-quality encoder reaches the other public
// encoder's figures there, with both decoders: five seconds of mono 44.1 kHz pink noise (25.6 dB
// after ffmpeg's decoder, which is the integer one) and sweep (30.7 dB), and the pink noise of
// the 48 kHz stereo set (26.0 dB). A channel's blocks are coded from its own samples alone, so
// that channel coded as mono gives the same blocks. The greedy search alone fell short on all
// three (25.45, 30.69 and 25.46 dB); a four-path beam over its two cheapest choices reached the
// first two but not the third (25.78 dB).
TEST(AdpcmEncoderHq, ReachesTheOtherEncodersFiguresOnPinkNoiseAndTheSweep) {
    struct Case {
        const char* name;
        std::vector<int16_t> pcm;
        double floorDb;
    };
    const size_t n = 5 * 44100;
    const Case cases[] = {
        {"pink", BenchPink(n), 25.6}, {"sweep", BenchSweep(44100, n), 30.7}, {"pink 48k", BenchPink(5 * 48000), 26.0}};
    for (const Case& c : cases) {
        const BothSnr high = RoundTrip(c.pcm, 1, AdpcmQuality::High);
        std::printf("bench %-8s: ours %.2f, integer %.2f dB\n", c.name, high.ours, high.integer);
        EXPECT_GE(high.integer, c.floorDb) << c.name;
        EXPECT_GE(high.ours, c.floorDb) << c.name;
    }
}

// The trellis runs in SIMD lanes where the target has them and in plain code elsewhere; the two
// give the same blocks and histories, on noise (every block through the trellis), on a sweep
// and quiet noise (some through it after the greedy pass) and at full scale (none).
TEST(AdpcmEncoderHq, PlainTrellisGivesTheSameBlocksAsTheLanes) {
    struct Case {
        const char* name;
        std::vector<int16_t> pcm;
    };
    const Case cases[] = {
        {"pink", BenchPink(48000)},
        {"sweep", BenchSweep(44100, 44100)},
        {"quiet noise", testsupport::Noise(44100, 0.5, 1, 5, 300)},
        {"square", testsupport::Square(441, 44100, 0.2)},
    };
    for (const Case& c : cases) {
        AdpcmEncoderState lanes, plain;
        size_t differing = 0;
        for (size_t at = 0; at + 28 <= c.pcm.size(); at += 28) {
            uint8_t a[16], b[16];
            EncodeAdpcmBlockHq(c.pcm.data() + at, 1, lanes, 0, a);
            EncodeAdpcmBlockHqPlain(c.pcm.data() + at, 1, plain, 0, b);
            differing += !std::equal(a, a + 16, b) || lanes.d1 != plain.d1 || lanes.i1 != plain.i1;
        }
        EXPECT_EQ(differing, 0u) << c.name;
    }
}

// The high-quality encoder serves both decoders: its worse SNR of the two beats the written
// encoder's worse one. Measured (worse of the two, mono / stereo): tone 54.2 / 53.8 dB (written
// 49.6 / 49.2), sweep 25.6 / 26.3 (25.2 / 25.7), noise 23.5 (17.9), full-scale square 31.1 (21.1).
TEST(AdpcmEncoderHq, SignalToNoiseAboveTheWrittenEncoderForBothDecoders) {
    struct Floor {
        const char* name;
        double minimumDb, gainDb;  // gainDb: at least this much above the written encoder
    };
    const Floor floors[] = {{"tone", 52.0, 3.0}, {"sweep", 25.0, 0.2}, {"noise", 22.5, 4.0}, {"square", 29.5, 8.0}};
    for (int channels : {1, 2}) {
        for (const auto& signal : testsupport::StandardSignals(44100, 2.0, channels)) {
            std::vector<int16_t> decoded;
            const BothSnr high = RoundTrip(signal.pcm, channels, AdpcmQuality::High, &decoded);
            const BothSnr standard = RoundTrip(signal.pcm, channels, AdpcmQuality::Standard);
            std::printf("high quality %-7s %d ch: ours %.1f, integer %.1f dB (standard %.1f, %.1f)\n",
                        signal.name.c_str(), channels, high.ours, high.integer, standard.ours, standard.integer);
            if (signal.name == "silence") {
                EXPECT_EQ(decoded, signal.pcm) << "silence must stay silent";
                EXPECT_TRUE(std::isinf(high.integer) && high.integer > 0);
                continue;
            }
            for (const Floor& f : floors) {
                if (signal.name != f.name) continue;
                EXPECT_GE(high.Worse(), f.minimumDb) << f.name << ", " << channels << " ch";
                EXPECT_GE(high.Worse(), standard.Worse() + f.gainDb) << f.name << ", " << channels << " ch";
            }
        }
    }
}

TEST(AdpcmEncoderHq, SilenceIsExactAfterSound) {
    auto pcm = testsupport::Tone(1000, 44100, 0.1, 1, 20000);
    pcm.resize(pcm.size() + 28 * 20, 0);  // silence after a loud tone: the history must die out
    std::vector<int16_t> decoded;
    RoundTrip(pcm, 1, AdpcmQuality::High, &decoded);
    EXPECT_TRUE(std::all_of(decoded.end() - 28 * 10, decoded.end(), [](int16_t v) { return v == 0; }));
}

// The chunk encoders own flags, padding and end blocks; the quality changes only the coding.
TEST(AdpcmEncoderHq, BlockLayoutAndFlagsAreTheWrittenEncoders) {
    struct Case {
        int channels;
        uint32_t interleave;
        size_t samples;
        bool extended;
    };
    const Case cases[] = {
        {1, 0, 28, true}, {1, 0, 15, false}, {1, 0, 85, true}, {1, 0, 2000, false},
        {2, 0x40, 125, true},  // 250 bytes: two full positions, a padded one, the end block
        {2, 0x10, 28, true},   {2, 0x800, 3000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " ch, " << c.samples << " frames");
        auto pcm = testsupport::Sweep(100, 9000, 44100, static_cast<double>(c.samples) / 44100, c.channels, 25000);
        pcm.resize(c.samples * static_cast<size_t>(c.channels));
        auto standard = EncodeAdpcmFile(pcm, c.channels, c.interleave, c.extended, AdpcmQuality::Standard);
        auto high = EncodeAdpcmFile(pcm, c.channels, c.interleave, c.extended, AdpcmQuality::High);
        ASSERT_EQ(high.size(), standard.size());
        for (size_t at = 0; at < high.size(); at += 16) {
            EXPECT_EQ(high[at + 1], standard[at + 1]) << "flag of block " << at / 16;
            const bool audio = standard[at + 1] != kEndBlockFlag &&
                               !std::all_of(standard.begin() + static_cast<ptrdiff_t>(at),
                                            standard.begin() + static_cast<ptrdiff_t>(at + 16),
                                            [](uint8_t v) { return v == 0; });
            if (!audio) {  // end blocks and the zero blocks after them
                EXPECT_TRUE(std::equal(high.begin() + static_cast<ptrdiff_t>(at),
                                       high.begin() + static_cast<ptrdiff_t>(at + 16),
                                       standard.begin() + static_cast<ptrdiff_t>(at)))
                    << "block " << at / 16;
                continue;
            }
            EXPECT_LE(high[at] >> 4, 4) << "filter of block " << at / 16;
            EXPECT_LE(high[at] & 0x0F, 12) << "shift of block " << at / 16;
        }
        EXPECT_EQ(DecodeAdpcmFile(high, c.channels, c.interleave).size(),
                  DecodeAdpcmFile(standard, c.channels, c.interleave).size());
    }
}

// The encoder's own copies of the histories are the decoders' real ones: ours, and an integer
// decoder written here from its rule (prediction in sixty-fourths, divided toward zero, added
// to the nibble; output clamped, history not).
TEST(AdpcmEncoderHq, TracksBothDecodersExactly) {
    std::vector<int16_t> pcm = testsupport::Noise(44100, 0.2, 1, 9, 30000);
    auto square = testsupport::Square(300, 44100, 0.2);
    pcm.insert(pcm.end(), square.begin(), square.end());
    AdpcmEncoderState state;
    AdpcmDecoderState ours;
    int64_t i1 = 0, i2 = 0;
    size_t clamped = 0;
    for (size_t at = 0; at + 28 <= pcm.size(); at += 28) {
        uint8_t block[16];
        EncodeAdpcmBlockHq(pcm.data() + at, 1, state, 0, block);
        int16_t out[28];
        ASSERT_TRUE(DecodeAdpcmBlock(block, ours, out, 1));
        ASSERT_EQ(state.d1, ours.s1) << "block " << at / 28;
        ASSERT_EQ(state.d2, ours.s2);
        const int f = block[0] >> 4, shift = block[0] & 15;
        for (int k = 0; k < 28; ++k) {
            const int nibble = (block[2 + k / 2] >> (k % 2 ? 4 : 0)) & 0xF;
            const int64_t v = static_cast<int16_t>(static_cast<uint16_t>(nibble << 12)) >> shift;
            const int64_t x = v + (i1 * kI1[f] + i2 * kI2[f]) / 64;
            clamped += x > 32767 || x < -32768;
            i2 = i1;
            i1 = x;
        }
        ASSERT_EQ(state.i1, i1) << "block " << at / 28;
        ASSERT_EQ(state.i2, i2);
    }
    EXPECT_GT(clamped, 0u);  // the square drives the hidden history past full scale
}

// A full-scale square: blocks that hold the level of the block before are coded with an overshoot
// that the decoders clamp, so they come out at full scale (ours rounds an exact -32768 to -32767).
// The steps themselves go through the full-scale search, which swings the hidden history ahead
// of a step while the output stays clamped (measured 27.0 dB; per block alone 23.3).
TEST(AdpcmEncoderHq, FullScaleSquareHoldsItsLevelsThroughTheClamp) {
    auto square = testsupport::Square(441, 44100, 0.5);
    std::vector<int16_t> decoded;
    const BothSnr snr = RoundTrip(square, 1, AdpcmQuality::High, &decoded);
    size_t heldBlocks = 0;
    for (size_t at = 28; at + 28 <= square.size(); at += 28) {
        if (square[at - 1] != square[at] ||
            !std::all_of(square.begin() + static_cast<ptrdiff_t>(at), square.begin() + static_cast<ptrdiff_t>(at + 28),
                         [&](int16_t v) { return v == square[at]; }))
            continue;
        ++heldBlocks;
        for (size_t i = at; i < at + 28; ++i) ASSERT_LE(std::abs(decoded[i] - square[i]), 1) << i;
    }
    EXPECT_GT(heldBlocks, 100u);
    EXPECT_GE(snr.Worse(), 26.0);
}

// Signals at and past full scale. Whatever the search tries there, both decoders come out near the
// input (no sample wraps or runs off toward the other rail for long), the histories the encoder
// leaves stay within reach of 16 bits, and silence after the sound decodes exact. The high-quality
// encoder is no worse than the written one on any of them.
TEST(AdpcmEncoderHq, HardSignalsDecodeBackWithinRange) {
    struct Case {
        const char* name;
        std::vector<int16_t> pcm;
    };
    std::vector<int16_t> clippedSine, nyquist, steps;
    for (size_t i = 0; i < 11025; ++i) {
        // Twice full scale at 1 kHz: flat tops of some 0.3 ms at each rail.
        const double v = 2 * 32767.0 * std::sin(2 * std::numbers::pi * 1000 * static_cast<double>(i) / 44100);
        clippedSine.push_back(static_cast<int16_t>(std::clamp(std::round(v), -32768.0, 32767.0)));
        nyquist.push_back(i % 2 ? -32768 : 32767);
        // Full-scale steps at uneven spacing, some inside a block, some on its edge.
        steps.push_back((i / 28 + i / 97) % 2 ? 32767 : -32768);
    }
    const Case cases[] = {
        {"square 441 Hz", testsupport::Square(441, 44100, 0.25)},
        {"square 3 kHz", testsupport::Square(3000, 44100, 0.25)},
        {"clipped sine", clippedSine},
        {"alternating rails", nyquist},
        {"uneven steps", steps},
        {"full-scale noise", testsupport::Noise(44100, 0.25, 1, 3, 32767)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int16_t> pcm = c.pcm;
        const size_t sound = pcm.size();
        pcm.resize(sound + 28 * 40, 0);
        auto blocks = EncodeAdpcmFile(pcm, 1, 0, true, AdpcmQuality::High);
        auto ours = DecodeAdpcmFile(blocks, 1, 0);
        auto integer = IntegerDecodeFile(blocks, 1);
        ASSERT_GE(ours.size(), pcm.size());
        ASSERT_GE(integer.size(), pcm.size());
        for (const auto* decoded : {&ours, &integer}) {
            // The last 20 blocks of the silence are silent.
            for (size_t i = pcm.size() - 28 * 20; i < pcm.size(); ++i) ASSERT_EQ((*decoded)[i], 0) << i;
            // A run of samples on the wrong side of zero, where the input sits at a rail, would be a
            // history gone out of reach; a block's length of them is the most a step can take.
            size_t run = 0, longest = 0;
            for (size_t i = 0; i < sound; ++i) {
                const bool wrong = (pcm[i] == 32767 && (*decoded)[i] < 0) || (pcm[i] == -32768 && (*decoded)[i] > 0);
                run = wrong ? run + 1 : 0;
                longest = std::max(longest, run);
            }
            EXPECT_LE(longest, 28u);
        }
        // The integer decoder's unclamped history, replayed, never strays past twice full scale.
        int64_t i1 = 0, i2 = 0, widest = 0;
        for (size_t at = 0; at + 16 <= blocks.size() && blocks[at + 1] != kEndBlockFlag; at += 16) {
            int16_t out[28];
            IntegerDecodeBlock(blocks.data() + at, i1, i2, out, 1);
            widest = std::max({widest, std::abs(i1), std::abs(i2)});
        }
        EXPECT_LE(widest, 65536);
        std::vector<int16_t> source(pcm.begin(), pcm.begin() + static_cast<ptrdiff_t>(sound));
        const BothSnr standard = RoundTrip(source, 1, AdpcmQuality::Standard);
        const BothSnr high = RoundTrip(source, 1, AdpcmQuality::High);
        std::printf("%-17s: high %.1f / %.1f dB, standard %.1f / %.1f dB, widest history %lld\n", c.name, high.ours,
                    high.integer, standard.ours, standard.integer, static_cast<long long>(widest));
        EXPECT_GE(high.Worse(), standard.Worse()) << c.name;
    }
}

}  // namespace
}  // namespace quavern
