// A new movie muxed in an original's layout from ffmpeg's video and a sound: packs of 2048 bytes
// holding one packet each, the original's system header and audio form; ffmpeg reads the video
// back byte for byte and finds the time stamps in order; Quavern reads the sound back.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "platform/byte_source.h"
#include "quavern/formats/detection.h"
#include "reelhound/pss_edit/pss_layout.h"
#include "reelhound/pss_edit/pss_muxer.h"
#include "reelhound/pss_edit/test/pss_movie_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace reelhound;
using psstest::Bytes;
using testsupport::RunCommand;
using testsupport::ShellQuote;

class PssMux : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testsupport::ToolAvailable("ffmpeg")) GTEST_SKIP() << "ffmpeg is needed";
        ASSERT_EQ(psstest::MakeVideoStream(dir.File("old.mpg"), 4), "");
        ASSERT_EQ(psstest::MakePss(dir.File("old.mpg"), {{2, 24000, 0x400, 1.5, 200, 2000}}, dir.File("original.pss")),
                  "");
        // The new video as an elementary stream with B pictures, and a sound at another rate.
        ASSERT_EQ(RunCommand("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=176x144:rate=25:duration=2.4 "
                             "-c:v mpeg2video -bf 2 -g 12 -q:v 5 -f mpeg2video " +
                             ShellQuote(dir.File("new.m2v")) + " 2>&1")
                      .exitCode,
                  0);
        quavern::test::RecordingServices services;
        auto wav = quavern::test::Desc(quavern::FMT_WAV, 44100, 2, 4, dir.File("new.wav"));
        ASSERT_TRUE(quavern::test::WriteStream(
            wav, quavern::test::AsBytes(testsupport::Tone(1000, 44100, 2.4, 2, 9000)), 8192, services));
    }
    testsupport::TempDir dir;
};

TEST_F(PssMux, TheNewMovieHasTheOriginalsLayoutAndReadsBack) {
    pss::MuxResult result = pss::MuxMovie(
        {dir.File("new.m2v"), dir.File("new.wav"), dir.File("original.pss"), dir.File("new.pss"), 100 << 20});
    ASSERT_TRUE(result.ok) << result.error;
    const Bytes movie = quavern::test::ReadBytes(dir.File("new.pss"));
    ASSERT_EQ(static_cast<int64_t>(movie.size()), result.size);
    ASSERT_EQ((movie.size() - 4) % 2048, 0u);

    uint32_t error = 0;
    auto source = platform::FileByteSource::Open(dir.File("new.pss"), error);
    pss::Layout layout;
    std::string why;
    ASSERT_TRUE(pss::LearnLayout(*source, layout, why)) << why;
    EXPECT_EQ(layout.packSize, 2048);
    EXPECT_EQ(layout.packs, static_cast<int64_t>(movie.size() - 4) / 2048);
    EXPECT_EQ(layout.packs, result.videoPacks + result.audioPacks);
    EXPECT_TRUE(layout.programEnd);
    ASSERT_EQ(layout.tracks.size(), 1u);
    EXPECT_EQ(layout.tracks[0].shape.frequency, 24000);
    EXPECT_EQ(layout.tracks[0].shape.channels, 2);
    EXPECT_EQ(layout.tracks[0].shape.interleave, 0x400u);
    EXPECT_EQ(layout.tracks[0].shape.format, quavern::FMT_PSS_ADPCM);
    EXPECT_EQ(layout.tracks[0].shape.dataSize, result.audioBytes) << "the SS2 header's size";
    EXPECT_EQ(layout.tracks[0].audioBytes, result.audioBytes);

    // ffmpeg: the video elementary stream byte for byte, no complaint about the time stamps.
    auto copied = RunCommand("ffmpeg -nostdin -v error -y -i " + ShellQuote(dir.File("new.pss")) +
                             " -map 0:v:0 -c copy -f mpeg2video " + ShellQuote(dir.File("back.m2v")) + " 2>&1");
    ASSERT_EQ(copied.exitCode, 0) << copied.output;
    EXPECT_TRUE(quavern::test::ReadBytes(dir.File("back.m2v")) == quavern::test::ReadBytes(dir.File("new.m2v")));
    auto decoded =
        RunCommand("ffmpeg -nostdin -v warning -i " + ShellQuote(dir.File("new.pss")) + " -map 0:v:0 -f null - 2>&1");
    EXPECT_EQ(decoded.exitCode, 0);
    std::istringstream warnings(decoded.output);
    for (std::string line; std::getline(warnings, line);) {
        // Sony audio is no codec ffmpeg knows: what it says about that stream is expected.
        const bool aboutSony = line.find("stream 1") != std::string::npos || line.find("mlp") != std::string::npos ||
                               line.find("Consider increasing") != std::string::npos;
        EXPECT_TRUE(aboutSony) << "ffmpeg warns: " << line;
    }
    // ffprobe's decode times of the video: one picture (3600 ticks at 25 per second) apart. A
    // picture that starts in a packet after another has no time stamp of its own ("N/A").
    std::istringstream stamps(
        RunCommand("ffprobe -v error -select_streams v:0 -show_entries packet=pts,dts -of csv=p=0 " +
                   ShellQuote(dir.File("new.pss")))
            .output);
    std::vector<long long> dts;
    for (std::string line; std::getline(stamps, line);) {
        long long p = 0, d = 0;
        if (std::sscanf(line.c_str(), "%lld,%lld", &p, &d) == 2) {
            EXPECT_GE(p, d);
        } else {
            ASSERT_EQ(std::sscanf(line.c_str(), "N/A,%lld", &d), 1) << line;
        }
        dts.push_back(d);
    }
    ASSERT_EQ(dts.size(), 60u);
    for (size_t i = 1; i < dts.size(); ++i) EXPECT_EQ(dts[i] - dts[i - 1], 3600) << "picture " << i;

    // Quavern: the sound at the stream's rate, as long as the new sound.
    quavern::AudioStreamDesc in{};
    quavern::StreamList list;
    quavern::test::RecordingServices services;
    quavern::PlayerSettings settings;
    ASSERT_TRUE(quavern::IdentifyInputFile(in, list, dir.File("new.pss"), "new.pss", settings, services));
    const std::vector<int16_t> sound = quavern::test::AsSamples(quavern::test::ReadStream(in, 8192, services));
    EXPECT_NEAR(static_cast<double>(sound.size() / 2), 2.4 * 24000, 2 * 28.0 * 64);
    int rises = 0;
    for (size_t i = 1; i < 24000; ++i) rises += sound[2 * (i - 1)] < 0 && sound[2 * i] >= 0;
    EXPECT_NEAR(rises, 1000, 3);
}

TEST_F(PssMux, TooLargeIsRefusedWithTheRateThatWouldFit) {
    pss::MuxResult result =
        pss::MuxMovie({dir.File("new.m2v"), dir.File("new.wav"), dir.File("original.pss"), dir.File("new.pss"), 40000});
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error.rfind("the movie would be " + std::to_string(result.size) + " bytes, " +
                                     std::to_string(result.size - 40000) + " over the limit of 40000; ",
                                 0),
              0u)
        << result.error;
    EXPECT_FALSE(std::filesystem::exists(dir.File("new.pss")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("new.pss.part")));

    // The default limit is the original's size.
    pss::MuxResult roomy =
        pss::MuxMovie({dir.File("new.m2v"), dir.File("new.wav"), dir.File("original.pss"), dir.File("new.pss"), -1});
    EXPECT_EQ(roomy.maxSize, static_cast<int64_t>(std::filesystem::file_size(dir.File("original.pss"))));
    EXPECT_EQ(roomy.ok, roomy.size <= roomy.maxSize) << roomy.error;
}

}  // namespace
