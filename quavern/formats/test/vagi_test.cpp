// Stereo interleaved VAG ("VAGi"): its header, its layout against the same blocks in an SS2
// file, and files from a third-party encoder against their source WAVs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "quavern/formats/byte_order.h"
#include "quavern/formats/detection.h"
#include "quavern/formats/format_table.h"
#include "quavern/formats/header_formats.h"
#include "quavern/formats/show_status.h"
#include "quavern/formats/test/format_test_util.h"
#include "tests/support/signals.h"
#include "tests/support/temp_dir.h"

namespace quavern {
namespace {

using test::RecordingServices;

// Mixes byte orders: the interleave at 8 is little-endian, while version, size and rate are
// big-endian. perChannel is the byte count of one channel, so a stereo body of 0x4000 bytes is
// passed as 0x2000. Callers grow the result with zeros when the audio has to start after byte 64.
std::vector<uint8_t> VagiHeader(uint32_t interleave, uint32_t perChannel, uint32_t rate, uint8_t channels) {
    std::vector<uint8_t> h(64, 0);
    PutTag(&h[0], "VAGi");
    PutBe32(&h[4], 0x20);
    PutLe32(&h[8], interleave);
    PutBe32(&h[12], perChannel);
    PutBe32(&h[16], rate);
    h[0x1E] = channels;
    std::memcpy(&h[0x20], "name", 4);
    return h;
}

TEST(ParseVagiHeader, FieldsAndTheAudioStartPaddedToAWholeInterleave) {
    struct Case {
        uint32_t interleave;
        uint8_t channelByte;
        int64_t dataOffset;
        uint16_t channels;
    };
    // The expected start is the 64 header bytes rounded up to a multiple of the interleave: 0x30
    // needs two runs and gives 0x60, while 0x10 already divides 0x40. A channel byte of 0 reads as
    // two channels; 6 is taken as it stands.
    const Case cases[] = {
        {0x800, 2, 0x800, 2}, {0x200, 2, 0x200, 2}, {0x10, 2, 0x40, 2},
        {0x30, 2, 0x60, 2},   {0x40, 0, 0x40, 2},  {0x100, 6, 0x100, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interleave);
        auto head = VagiHeader(c.interleave, 0xD800, 48000, c.channelByte);
        // Zeros up to the probe size mean no audio bytes follow the header here, so the expected
        // start depends on the interleave alone.
        head.resize(kHeaderProbeSize, 0);
        AudioStreamDesc d{};
        RecordingServices services;
        ASSERT_TRUE(ShowStatus(ParseVagiHeader(d, head.data()), services));
        EXPECT_EQ(d.format, FMT_VAGI);
        EXPECT_EQ(d.frequency, 48000);
        EXPECT_EQ(d.bitsPerSample, 16);
        EXPECT_EQ(d.channels, c.channels);
        EXPECT_EQ(d.interleave, c.interleave);
        EXPECT_EQ(d.dataOffset, c.dataOffset);
        // The header's size covers one channel and dataSize covers them all: 0xD800 becomes
        // 0x1B000 for two channels and 0x51000 for six.
        EXPECT_EQ(d.dataSize, 0xD800 * static_cast<int64_t>(c.channels));
    }
    // VAGi can be read but not written, so SS2 stands in for it where a writable format is needed.
    EXPECT_FALSE(FormatTable[FMT_VAGI].output);
    EXPECT_TRUE(FormatTable[FMT_VAGI].input);
    EXPECT_TRUE(IsAdpcmFormat(FMT_VAGI));
    EXPECT_EQ(WritableFormatFor(FMT_VAGI), FMT_SS2_ADPCM);
}

// The blocks of a stereo SS2 file put behind a VAGi header read as the same PCM.
// The header's padding is the writer's choice: 0x800 before runs of 0x1000 (another encoder's
// default padding with a wider interleave) reads from 0x800, not from the next whole run.
TEST(VagiFile, ReadsLikeTheSameBlocksInAnSs2File) {
    testsupport::TempDir dir;
    RecordingServices services;
    struct Case {
        uint32_t interleave, padding;
    };
    // In the last two cases rounding 64 up to the interleave would give 0x1000 and 0x200, yet the
    // audio starts at 0x800 in both, so the interleave alone cannot tell the start.
    for (Case c : {Case{0x10, 0x40}, Case{0x200, 0x200}, Case{0x800, 0x800}, Case{0x1000, 0x800}, Case{0x200, 0x800}}) {
        const uint32_t interleave = c.interleave;
        SCOPED_TRACE(interleave);
        AudioStreamDesc ss2 = test::Desc(FMT_SS2_ADPCM, 32000, 2, interleave, dir.File("a.ss2"));
        auto pcm = testsupport::Sweep(200, 4000, 32000, 0.7, 2);
        ASSERT_TRUE(test::WriteStream(ss2, test::AsBytes(pcm), 9000, services));
        auto ss2Bytes = test::ReadBytes(dir.File("a.ss2"));
        // The first 40 bytes are the SS2 header; the interleaved blocks after it move over
        // unchanged.
        std::vector<uint8_t> body(ss2Bytes.begin() + 40, ss2Bytes.end());
        // Whole runs for both channels are what make body.size() / 2 the size of one channel.
        ASSERT_EQ(body.size() % (2 * interleave), 0u);
        auto vagi = VagiHeader(interleave, static_cast<uint32_t>(body.size() / 2), 32000, 2);
        vagi.resize(c.padding, 0);
        vagi.insert(vagi.end(), body.begin(), body.end());
        test::WriteBytes(dir.File("b.vag"), vagi);

        auto list = std::make_unique<StreamList>();
        PlayerSettings settings;
        AudioStreamDesc a{}, b{};
        ASSERT_TRUE(IdentifyInputFile(a, *list, dir.File("a.ss2"), "a.ss2", settings, services));
        ASSERT_TRUE(IdentifyInputFile(b, *list, dir.File("b.vag"), "b.vag", settings, services));
        EXPECT_EQ(b.format, FMT_VAGI);
        EXPECT_EQ(b.dataOffset, c.padding);
        auto fromSs2 = test::ReadStream(a, 5000, services);
        auto fromVagi = test::ReadStream(b, 5000, services);
        // Two bytes per sample. The decoded stream may be longer than the source because the last
        // ADPCM block is filled up, and this check keeps two empty streams from passing as equal.
        EXPECT_GE(fromSs2.size(), pcm.size() * 2);
        EXPECT_EQ(fromVagi, fromSs2);
    }
    EXPECT_TRUE(services.errors.empty());
}

using test::ThirdPartyFolder;

// Clears and refills in, so the caller can check format, rate and channels afterwards. The samples
// come back interleaved. A failed identification marks the test as failed but does not stop the
// read.
std::vector<int16_t> ReadWhole(const std::string& path, AudioStreamDesc& in, RecordingServices& services) {
    auto list = std::make_unique<StreamList>();
    PlayerSettings settings;
    in = AudioStreamDesc{};
    EXPECT_TRUE(IdentifyInputFile(in, *list, path, std::filesystem::path(path).filename().string(), settings, services));
    return test::AsSamples(test::ReadStream(in, 8192, services));
}

// Picks one channel out of interleaved samples: channel 1 of 2 after 28 skipped frames takes
// indices 57, 59, 61 and so on. Skipping past the end gives an empty vector.
std::vector<int16_t> Channel(const std::vector<int16_t>& frames, int channel, int channels, size_t skipFrames) {
    std::vector<int16_t> out;
    for (size_t k = skipFrames * channels + static_cast<size_t>(channel); k < frames.size(); k += static_cast<size_t>(channels))
        out.push_back(frames[k]);
    return out;
}

TEST(VagiFile, ThirdPartyFilesMatchTheirSourceAfterTheResetBlock) {
    std::string folder = ThirdPartyFolder();
    if (folder.empty()) GTEST_SKIP() << "third-party fixtures not found beside the repository";
    RecordingServices services;
    AudioStreamDesc source{}, in{};
    auto wav = ReadWhole(folder + "/stereo_48k.wav", source, services);
    ASSERT_EQ(source.channels, 2);
    std::vector<int16_t> first;
    for (const char* name : {"vagi_48k_i800.vag", "vagi_48k_i200.vag"}) {
        SCOPED_TRACE(name);
        auto pcm = ReadWhole(folder + "/" + name, in, services);
        EXPECT_EQ(in.format, FMT_VAGI);
        EXPECT_EQ(in.frequency, 48000);
        EXPECT_EQ(in.channels, 2);
        // Room for one 28-sample block in both channels on top of the source; the comparison below
        // needs it once those 28 frames are skipped.
        ASSERT_GE(pcm.size(), wav.size() + 2 * 28);
        for (int c = 0; c < 2; ++c) {
            // Each channel begins with one silent block of 28 samples the source does not have.
            auto reset = Channel(pcm, c, 2, 0);
            reset.resize(28);
            EXPECT_EQ(reset, std::vector<int16_t>(28, 0));
            // Skipping 28 frames lines the decoded audio up with the source; without it the shift
            // alone would ruin the ratio.
            double snr = testsupport::SnrDb(Channel(wav, c, 2, 0), Channel(pcm, c, 2, 28));
            std::printf("%s channel %d: %.1f dB SNR against the source\n", name, c, snr);
            EXPECT_GT(snr, 35.0);
        }
        // The interleave changes the layout, not the audio.
        if (first.empty())
            first = pcm;
        else
            EXPECT_EQ(pcm, first);
    }
    EXPECT_TRUE(services.errors.empty());
}

}  // namespace
}  // namespace quavern
