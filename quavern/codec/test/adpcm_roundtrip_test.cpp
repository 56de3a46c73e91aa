// Encode then decode generated signals through the chunk functions, as a file would pass them.

#include <gtest/gtest.h>

#include <cmath>

#include "quavern/codec/test/adpcm_test_files.h"
#include "tests/support/signals.h"

namespace quavern {
namespace {

struct Threshold {
    const char* signal;
    double minimumSnrDb;
};

// Minimums a few dB below what the encoder measures (tone 55-59, sweep 25, noise 18, square 10),
// so a broken predictor or quantiser fails. Full scale is poor by design: the analysis clamps to
// 30719 and a positive nibble tops out at 7 x 4096 = 28672.
constexpr Threshold kRoundTrip[] = {
    {"tone", 50.0}, {"sweep", 22.0}, {"noise", 15.0}, {"square", 8.0},
};

double MinimumFor(const std::string& name) {
    for (const Threshold& t : kRoundTrip)
        if (name == t.signal) return t.minimumSnrDb;
    return 0;
}

TEST(AdpcmRoundTrip, SignalToNoisePerSignal) {
    for (int channels : {1, 2}) {
        for (const auto& signal : testsupport::StandardSignals(44100, 2.0, channels)) {
            auto blocks = EncodeAdpcmFile(signal.pcm, channels, 0x800, true);
            auto decoded = DecodeAdpcmFile(blocks, channels, 0x800);
            ASSERT_GE(decoded.size(), signal.pcm.size()) << signal.name;
            decoded.resize(signal.pcm.size());
            const double snr = testsupport::SnrDb(signal.pcm, decoded);
            std::printf("round trip %-7s %d ch: %.1f dB\n", signal.name.c_str(), channels, snr);
            if (signal.name == "silence") {
                EXPECT_TRUE(std::isinf(snr) && snr > 0) << "silence must stay silent";
            } else {
                EXPECT_GE(snr, MinimumFor(signal.name)) << signal.name << ", " << channels << " ch";
            }
        }
    }
}

TEST(AdpcmRoundTrip, DecodedLengthIsWholeBlocksOfTheInput) {
    for (size_t samples : {size_t{1}, size_t{27}, size_t{28}, size_t{29}, size_t{1000}}) {
        std::vector<int16_t> pcm(samples, 500);
        auto blocks = EncodeAdpcmFile(pcm, 1, 0, false);
        EXPECT_EQ(blocks.size(), ((samples + 27) / 28 + 1) * 16) << samples;
        EXPECT_EQ(DecodeAdpcmFile(blocks, 1, 0).size(), (samples + 27) / 28 * 28) << samples;
    }
}

}  // namespace
}  // namespace quavern
