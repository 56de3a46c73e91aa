// Replacing one audio stream's sound inside a PSS movie made by ffmpeg with our Sony audio woven
// in: every byte outside that stream's audio payload stays (video, packs, the other stream, its
// SS2 header, the size), the stream reads back as the new sound, and blocks copied from another
// movie's stream of one shape give that movie's bytes.

#include "reelhound/pss_edit/audio_swap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "platform/byte_source.h"
#include "quavern/formats/detection.h"
#include "reelhound/pss_edit/pss_layout.h"
#include "reelhound/pss_edit/test/pss_movie_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace reelhound;
using psstest::Bytes;

// Stream number's 16-bit samples as Quavern's PSS reader gives them.
std::vector<int16_t> Decoded(const std::string& path, int number) {
    quavern::AudioStreamDesc in{};
    quavern::StreamList list;
    quavern::test::RecordingServices services;
    quavern::PlayerSettings settings;
    settings.PssFullScan = 1;
    if (!quavern::IdentifyInputFile(in, list, path, "movie.pss", settings, services)) return {};
    for (size_t i = 0; i < list.streams.size(); ++i) {
        if (list.ids[i] == number)
            return quavern::test::AsSamples(quavern::test::ReadStream(list.streams[i], 8192, services));
    }
    return {};
}

pss::Layout Learnt(const std::string& path) {
    uint32_t error = 0;
    auto source = platform::FileByteSource::Open(path, error);
    pss::Layout layout;
    std::string why;
    EXPECT_TRUE(source && pss::LearnLayout(*source, layout, why)) << why;
    return layout;
}

// Crossings of zero going up per second in one channel: a tone's frequency.
double Frequency(const std::vector<int16_t>& samples, int channels, int channel, size_t frames, int rate) {
    int rises = 0;
    for (size_t i = 1; i < frames; ++i) {
        if (samples[(i - 1) * channels + channel] < 0 && samples[i * channels + channel] >= 0) ++rises;
    }
    return rises * static_cast<double>(rate) / static_cast<double>(frames);
}

class AudioSwap : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testsupport::ToolAvailable("ffmpeg")) GTEST_SKIP() << "ffmpeg is needed";
        ASSERT_EQ(psstest::MakeVideoStream(dir.File("video.mpg"), 3), "");
        ASSERT_EQ(psstest::MakePss(dir.File("video.mpg"), kStreams, dir.File("movie.pss")), "");
    }
    const std::vector<psstest::SonyStream> kStreams = {{2, 24000, 0x200, 1.5, 200, 2000}, {1, 22050, 0, 1.0, 300, 900}};
    testsupport::TempDir dir;
};

TEST_F(AudioSwap, OnlyTheStreamsAudioChanges) {
    struct Case {
        const char* name;
        int rate, channels;
        double seconds;
        int stream;
    };
    // Shorter (padded), longer (cut); stereo at another rate into the stereo stream, mono at
    // another rate made stereo, and stereo made mono for the mono stream.
    const Case cases[] = {
        {"shorter", 44100, 2, 1.0, 0}, {"longer_mono", 16000, 1, 2.5, 0}, {"into_mono", 48000, 2, 0.6, 1}};
    const Bytes movie = quavern::test::ReadBytes(dir.File("movie.pss"));
    const pss::Layout layout = Learnt(dir.File("movie.pss"));
    ASSERT_EQ(layout.tracks.size(), 2u);
    const std::vector<int16_t> otherBefore = Decoded(dir.File("movie.pss"), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const pss::AudioTrack& track = layout.tracks[static_cast<size_t>(c.stream)];
        const std::string sound = dir.File(std::string(c.name) + ".wav");
        quavern::test::RecordingServices services;
        auto wav =
            quavern::test::Desc(quavern::FMT_WAV, c.rate, static_cast<uint16_t>(c.channels), 2u * c.channels, sound);
        ASSERT_TRUE(quavern::test::WriteStream(
            wav, quavern::test::AsBytes(testsupport::Tone(1000, c.rate, c.seconds, c.channels, 10000)), 8192,
            services));
        const std::string out = dir.File(std::string(c.name) + ".pss");
        pss::AudioSwapResult result = pss::SwapAudio({dir.File("movie.pss"), c.stream, sound, -1, out});
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_FALSE(result.copiedBlocks);
        EXPECT_EQ(result.audioBytes, track.audioBytes);
        const int rate = track.shape.frequency, channels = track.shape.channels;
        EXPECT_NEAR(static_cast<double>(result.newFrames), c.seconds * rate, 2.0);

        // Byte for byte outside the stream's audio payload.
        const Bytes changed = quavern::test::ReadBytes(out);
        ASSERT_EQ(changed.size(), movie.size());
        std::vector<bool> audio(movie.size(), false);
        for (const pss::ByteSpan& span : track.spans) {
            std::fill(audio.begin() + span.offset, audio.begin() + span.offset + span.length, true);
        }
        size_t differing = 0;
        for (size_t i = 0; i < movie.size(); ++i) {
            if (!audio[i]) {
                ASSERT_EQ(changed[i], movie[i]) << "byte " << i << " outside the audio changed";
            }
            differing += changed[i] != movie[i];
        }
        EXPECT_GT(differing, 1000u);

        // Read back: the new tone at the stream's rate in every channel, then silence.
        const std::vector<int16_t> decoded = Decoded(out, c.stream);
        // As long as before: the reader stops at the block the stream's flags end it with.
        ASSERT_EQ(decoded.size(), Decoded(dir.File("movie.pss"), c.stream).size());
        const size_t kept =
            std::min(decoded.size() / channels, static_cast<size_t>(std::min(result.streamFrames, result.newFrames))) -
            56;
        // The right channel of a stereo tone is a fifth above; a mix of both has no one frequency.
        for (int ch = 0; ch < channels; ++ch) {
            if (channels < c.channels) {
                double energy = 0;
                for (size_t i = 0; i < kept; ++i) energy += std::abs(decoded[i * channels + ch]);
                EXPECT_GT(energy / static_cast<double>(kept), 2000.0);
                continue;
            }
            const double expected = ch == 1 && c.channels == 2 ? 1500.0 : 1000.0;
            EXPECT_NEAR(Frequency(decoded, channels, ch, kept, rate), expected, 15.0) << "channel " << ch;
        }
        if (result.newFrames < result.streamFrames) {
            const size_t from = static_cast<size_t>(result.newFrames + 56) * channels;
            EXPECT_TRUE(std::all_of(decoded.begin() + static_cast<std::ptrdiff_t>(from), decoded.end(), [](int16_t s) {
                return std::abs(s) < 64;
            })) << "the padding is not silent";
        }
        if (c.stream == 0) {
            EXPECT_TRUE(Decoded(out, 1) == otherBefore);
        }
    }
}

// The undub: the same movie with another region's audio, same shape: its blocks are copied as
// they are, so the result is that movie byte for byte.
TEST_F(AudioSwap, BlocksFromAnotherMovieOfOneShapeAreCopied) {
    std::vector<psstest::SonyStream> other = kStreams;
    other[0].fromHz = 900;
    other[0].toHz = 400;
    ASSERT_EQ(psstest::MakePss(dir.File("video.mpg"), other, dir.File("other.pss")), "");
    const Bytes expected = quavern::test::ReadBytes(dir.File("other.pss"));
    ASSERT_FALSE(expected == quavern::test::ReadBytes(dir.File("movie.pss")));
    pss::AudioSwapResult result =
        pss::SwapAudio({dir.File("movie.pss"), 0, dir.File("other.pss"), 0, dir.File("undub.pss")});
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(result.copiedBlocks);
    EXPECT_EQ(result.newFrames, result.streamFrames);
    EXPECT_TRUE(quavern::test::ReadBytes(dir.File("undub.pss")) == expected);
}

// A stream of another shape (mono at 22050 Hz into stereo at 24000 Hz) is decoded and encoded.
TEST_F(AudioSwap, AStreamOfAnotherShapeIsEncodedAgain) {
    pss::AudioSwapResult result =
        pss::SwapAudio({dir.File("movie.pss"), 0, dir.File("movie.pss"), 1, dir.File("other.pss")});
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_FALSE(result.copiedBlocks);
    // Stream 1 decodes to its second and the blocks to a whole stereo run of our writer's end.
    EXPECT_NEAR(static_cast<double>(result.newFrames), 24000.0, 24000.0 * 0x200 / 16 * 28 / 22050);
    const std::vector<int16_t> decoded = Decoded(dir.File("other.pss"), 0);
    ASSERT_FALSE(decoded.empty());
    const std::vector<int16_t> source = Decoded(dir.File("movie.pss"), 1);
    // Mono made stereo: both channels alike, and the sweep's energy kept.
    double energy = 0, apart = 0, sourceEnergy = 0;
    for (size_t i = 0; i < 20000; ++i) {
        energy += std::abs(decoded[2 * i]);
        apart += std::abs(decoded[2 * i] - decoded[2 * i + 1]);
    }
    for (size_t i = 0; i < 20000 * 22050 / 24000; ++i) sourceEnergy += std::abs(source[i]);
    EXPECT_LT(apart, 0.05 * energy);
    EXPECT_NEAR(energy / 20000, sourceEnergy / (20000.0 * 22050 / 24000), 0.1 * sourceEnergy / 18375);
}

TEST_F(AudioSwap, RefusalsLeaveNoOutput) {
    quavern::test::WriteBytes(dir.File("noise.bin"), Bytes(5000, 0x42));
    const std::string movie = dir.File("movie.pss"), out = dir.File("out.pss");
    struct Case {
        pss::AudioSwapRequest request;
        std::string error;
    };
    const Case cases[] = {
        {{movie, 5, movie, 0, out}, movie + " has no audio stream 5 (it has 0, 1)"},
        {{dir.File("noise.bin"), 0, movie, 0, out},
         dir.File("noise.bin") + ": no MPEG unit starts at byte 0; not a PSS movie, or a damaged one"},
        {{movie, 0, dir.File("noise.bin"), -1, movie}, "the output would overwrite an input: " + movie},
    };
    const Bytes before = quavern::test::ReadBytes(movie);
    for (const Case& c : cases) {
        pss::AudioSwapResult result = pss::SwapAudio(c.request);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, c.error);
        EXPECT_FALSE(std::filesystem::exists(out));
        EXPECT_FALSE(std::filesystem::exists(out + ".part"));
    }
    EXPECT_TRUE(quavern::test::ReadBytes(movie) == before);
}

}  // namespace
