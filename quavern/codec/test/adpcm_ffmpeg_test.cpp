// Independent check of the block format: our blocks, wrapped in a minimal SS2 container, must
// decode with ffmpeg's own Sony ADPCM decoder to what our decoder gives.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "quavern/codec/test/adpcm_test_files.h"
#include "tests/support/run_command.h"
#include "tests/support/signals.h"
#include "tests/support/temp_dir.h"

namespace quavern {
namespace {

using namespace testsupport;

void PutLe32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

std::vector<uint8_t> Ss2Container(const std::vector<uint8_t>& blocks, int rate, int channels,
                                  uint32_t interleave) {
    std::vector<uint8_t> file = {'S', 'S', 'h', 'd'};
    PutLe32(file, 24);
    PutLe32(file, 16);  // ADPCM
    PutLe32(file, static_cast<uint32_t>(rate));
    PutLe32(file, static_cast<uint32_t>(channels));
    PutLe32(file, interleave);
    PutLe32(file, 0xFFFFFFFF);
    PutLe32(file, 0xFFFFFFFF);
    file.insert(file.end(), {'S', 'S', 'b', 'd'});
    PutLe32(file, static_cast<uint32_t>(blocks.size()));
    file.insert(file.end(), blocks.begin(), blocks.end());
    return file;
}

std::vector<int16_t> FfmpegDecode(const std::string& input, const std::string& output) {
    auto result = RunCommand("ffmpeg -nostdin -v error -y -i " + ShellQuote(input) +
                             " -f s16le -acodec pcm_s16le " + ShellQuote(output) + " 2>&1");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    auto bytes = ReadWholeFile(output);
    std::vector<int16_t> pcm(bytes.size() / 2);
    std::memcpy(pcm.data(), bytes.data(), pcm.size() * 2);
    return pcm;
}

// ffmpeg rounds its predictions to integers at every sample; ours keeps the history unrounded.
// Both clamp the output. Measured agreement: tone 50 dB, sweep 59, square 60, noise 77. Any real
// format error (nibble order, filter table, shift, channel layout) drops this below 15 dB, so
// 45 dB separates rounding differences from faults with a margin on both sides.
constexpr double kAgreementFloorDb = 45.0;

TEST(AdpcmAgainstFfmpeg, BothDecodersAgreeOnOurBlocks) {
    if (!ToolAvailable("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
    TempDir dir;
    for (int channels : {1, 2}) {
        const uint32_t interleave = 0x800;
        for (const auto& signal : StandardSignals(44100, 3.0, channels)) {
            auto blocks = EncodeAdpcmFile(signal.pcm, channels, interleave, true);
            auto ours = DecodeAdpcmFile(blocks, channels, interleave);
            // ffmpeg reads whole interleave units only; pad the mono stream with silent blocks.
            blocks.resize((blocks.size() + interleave * channels - 1) / (interleave * channels) *
                          (interleave * channels));
            auto container = Ss2Container(blocks, 44100, channels, interleave);
            const std::string in = dir.File(signal.name + ".ss2"), out = dir.File(signal.name + ".raw");
            WriteWholeFile(in, container.data(), container.size());
            auto theirs = FfmpegDecode(in, out);
            ASSERT_GE(theirs.size(), signal.pcm.size()) << signal.name;
            ours.resize(signal.pcm.size());
            theirs.resize(signal.pcm.size());
            const double snr = SnrDb(theirs, ours);
            std::printf("ffmpeg vs ours %-7s %d ch: %.1f dB; ffmpeg vs input %.1f dB\n",
                        signal.name.c_str(), channels, snr, SnrDb(signal.pcm, theirs));
            if (signal.name == "silence") {
                EXPECT_EQ(ours, theirs);
            } else {
                EXPECT_GE(snr, kAgreementFloorDb) << signal.name << ", " << channels << " ch";
            }
        }
    }
}

// The high-quality encoder puts both decoders' arithmetic in its loop; ffmpeg's decode of its
// stream must keep what ours keeps. Floors under the figures measured with ffmpeg (mono / stereo):
// tone 54.2 / 53.8 dB, sweep 25.5 / 26.1, noise 23.5, square 31.1; silence exact. The written
// encoder: tone 49.6 / 49.2, sweep 25.2 / 25.7, noise 17.9, square 21.1.
TEST(AdpcmAgainstFfmpeg, HighQualityHoldsUpUnderFfmpegsDecoder) {
    if (!ToolAvailable("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
    struct Floor {
        const char* name;
        double minimumDb;
    };
    const Floor floors[] = {{"tone", 52.5}, {"sweep", 25.0}, {"noise", 22.5}, {"square", 29.5}};
    TempDir dir;
    for (int channels : {1, 2}) {
        const uint32_t interleave = 0x800;
        for (const auto& signal : StandardSignals(44100, 2.0, channels)) {
            auto blocks = EncodeAdpcmFile(signal.pcm, channels, interleave, true, AdpcmQuality::High);
            blocks.resize((blocks.size() + interleave * channels - 1) / (interleave * channels) *
                          (interleave * channels));
            auto container = Ss2Container(blocks, 44100, channels, interleave);
            const std::string in = dir.File(signal.name + "_hq.ss2"), out = dir.File(signal.name + "_hq.raw");
            WriteWholeFile(in, container.data(), container.size());
            auto theirs = FfmpegDecode(in, out);
            ASSERT_GE(theirs.size(), signal.pcm.size()) << signal.name;
            theirs.resize(signal.pcm.size());
            const double snr = SnrDb(signal.pcm, theirs);
            std::printf("high quality, ffmpeg's decode %-7s %d ch: %.1f dB\n", signal.name.c_str(), channels, snr);
            if (signal.name == "silence") {
                EXPECT_EQ(theirs, signal.pcm);
                continue;
            }
            for (const Floor& f : floors) {
                if (signal.name != f.name) continue;
                EXPECT_GE(snr, f.minimumDb) << f.name << ", " << channels << " ch";
            }
        }
    }
}

}  // namespace
}  // namespace quavern
