/*
 * Checks conversion from the arithmetic up to whole files. The first tests feed descriptors
 * straight to the functions that choose a conversion type and size its buffers. The others go
 * through Files: a generated signal is written as a WAV, identified into the state's input, given
 * an output descriptor and converted, and then the output file, the progress and the errors are
 * compared with values worked out by hand or with the source signal. The input has to be made
 * before the conversion, which reads both descriptors from the same state. The last tests cover
 * refusals, and what must be left untouched by them.
 */
#include "quavern/engine/convert_file.h"

#include <gtest/gtest.h>

#include <cmath>

#include "quavern/formats/detection.h"
#include "quavern/formats/format_table.h"
#include "quavern/formats/messages.h"
#include "quavern/formats/test/format_test_util.h"
#include "tests/support/signals.h"
#include "tests/support/temp_dir.h"

namespace quavern {
namespace {

using test::RecordingServices;

// Sizes are bytes for one second of 16-bit audio, rate * channels * 2, at each stage; a stage the
// type doesn't use is 0.
TEST(ConversionType, ChosenFromRatesAndChannels) {
    struct Case {
        int32_t inRate;
        uint16_t inCh;
        int32_t outRate;
        uint16_t outCh;
        ConversionType type;
        ConversionSizes sizes;
    };
    // Resampling is done on the smaller channel count. 48000 stereo to 44100 mono mixes first:
    // 192000, then 96000 (mono, still 48000 Hz), then 88200. 22050 mono to 44100 stereo resamples
    // first: 44100, then 88200 (still mono), then 176400.
    const Case cases[] = {
        {44100, 2, 44100, 2, CONV_COPY, {176400, 0, 0}},
        {44100, 1, 44100, 2, CONV_CHANNELS, {88200, 176400, 0}},
        {48000, 2, 32000, 2, CONV_RATE, {192000, 128000, 0}},
        {48000, 2, 44100, 1, CONV_DOWNMIX_RATE, {192000, 96000, 88200}},
        {22050, 1, 44100, 2, CONV_RATE_UPMIX, {44100, 88200, 176400}},
    };
    for (const Case& c : cases) {
        AudioStreamDesc in = test::Desc(FMT_WAV, c.inRate, c.inCh, 0), out = test::Desc(FMT_WAV, c.outRate, c.outCh, 0);
        ConversionType type = ChooseConversionType(in, out);
        EXPECT_EQ(type, c.type);
        ConversionSizes s = FullSecondSizes(type, in, out);
        EXPECT_EQ(s.input, c.sizes.input) << c.type;
        EXPECT_EQ(s.middle, c.sizes.middle) << c.type;
        EXPECT_EQ(s.final, c.sizes.final) << c.type;
    }
}

// When the input's last read is short, the later buffers must shrink in the same proportion, or
// the output would end in stale or surplus audio.
TEST(ConversionType, LastShortRoundShrinksEveryBuffer) {
    AudioStreamDesc in = test::Desc(FMT_WAV, 48000, 2, 0), out = test::Desc(FMT_WAV, 44100, 1, 0);
    ConversionSizes full = FullSecondSizes(CONV_DOWNMIX_RATE, in, out);
    // 48000 of 192000 bytes is a quarter, so 96000 becomes 24000 and 88200 becomes 22050.
    ConversionSizes quarter = ShrunkSizes(CONV_DOWNMIX_RATE, in, out, full, 48000);
    EXPECT_EQ(quarter.input, 48000u);
    EXPECT_EQ(quarter.middle, 24000u);
    EXPECT_EQ(quarter.final, 22050u);
    // 0.1 s + one frame: 88200 x 9602 / 96000 = 8821.8 bytes, rounded down to whole samples.
    ConversionSizes odd = ShrunkSizes(CONV_DOWNMIX_RATE, in, out, full, 19204);
    EXPECT_EQ(odd.middle, 9602u);
    // Cutting off the fraction alone would give 8821, an odd count that ends in half a sample;
    // 8820 is 4410 mono samples.
    EXPECT_EQ(odd.final, 8820u);
}

// What a file test needs, in one object. The loops below that build a new one per case start with
// an empty folder, no errors and no progress.
struct Files {
    testsupport::TempDir dir;
    std::unique_ptr<PlayerState> state = MakePlayerState();
    RecordingServices services;

    // A WAV input written through the engine's writer, identified as the window would.
    void MakeInput(const std::vector<int16_t>& pcm, int rate, uint16_t channels, const std::string& name = "in.wav") {
        AudioStreamDesc wav = test::Desc(FMT_WAV, rate, channels, 0, dir.File(name));
        // A failed ASSERT leaves this function but not the calling test, which then goes on with
        // an input that was not identified; the test is still reported as failed.
        ASSERT_TRUE(test::WriteStream(wav, test::AsBytes(pcm), 10000, services));
        ASSERT_TRUE(IdentifyInputFile(state->input, state->streams, dir.File(name), name, state->settings, services));
    }
    // Replaces the whole descriptor, so nothing of an earlier conversion, such as its dataSize,
    // carries over.
    void SetOutput(AudioFormatId format, int rate, uint16_t channels, uint32_t interleave, const std::string& name) {
        state->output = test::Desc(format, rate, channels, interleave, dir.File(name));
    }
};

TEST(ConvertFile, RateAndChannelChangesGiveTheExpectedLengthIncludingTheShortLastSecond) {
    struct Case {
        int inRate;
        uint16_t inCh;
        int outRate;
        uint16_t outCh;
        double seconds;
        int64_t bytes;  // hand-computed: whole rounds plus the shrunk last round
    };
    // The durations are not whole seconds, so each case ends in a short round. For 48000 stereo to
    // 32000 stereo, 1.25 s is one round of 128000 bytes and a quarter round of 32000.
    const Case cases[] = {
        {44100, 2, 44100, 2, 1.5, 264600},
        {44100, 1, 44100, 2, 1.5, 264600},
        {48000, 2, 32000, 2, 1.25, 128000 + 32000},
        {48000, 2, 44100, 1, 1.25, 88200 + 22050},
        {22050, 1, 44100, 2, 1.5, 176400 + 88200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inRate << "/" << c.inCh << " -> " << c.outRate << "/" << c.outCh);
        Files f;
        f.MakeInput(testsupport::Tone(440, c.inRate, c.seconds, c.inCh), c.inRate, c.inCh);
        f.SetOutput(FMT_WAV, c.outRate, c.outCh, 0, "out.wav");
        ASSERT_TRUE(ConvertFile(*f.state, f.services));
        EXPECT_EQ(f.state->output.dataSize, c.bytes);
        EXPECT_TRUE(f.services.errors.empty());
        ASSERT_FALSE(f.services.progress.empty());
        EXPECT_EQ(f.services.progress.back(), 100);
        // Progress must rise strictly: a percentage reported twice fails as much as one that goes
        // back.
        for (size_t i = 1; i < f.services.progress.size(); ++i)
            EXPECT_GT(f.services.progress[i], f.services.progress[i - 1]);
    }
}

// The check is asked before each one-second round: stopping after n rounds leaves n seconds
// written (44100 Hz mono: 88200 bytes a round) and says so; a check that never stops, or none,
// converts everything.
TEST(RunConversion, ACancelCheckStopsBetweenRounds) {
    struct Case {
        int stopAfter;  // rounds let through; -1: never stops
        ConversionResult result;
        int asked;       // times the check is asked
        int64_t bytes;
    };
    // Five seconds of 44100 Hz mono are exactly five full rounds. In the last case the check is
    // not asked a sixth time, because the input has ended by then.
    const Case cases[] = {
        {0, ConversionResult::Cancelled, 1, 0},
        {1, ConversionResult::Cancelled, 2, 88200},
        {3, ConversionResult::Cancelled, 4, 3 * 88200},
        {-1, ConversionResult::Done, 5, 5 * 88200},  // five whole rounds, each asked before it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stopAfter);
        Files f;
        f.MakeInput(testsupport::Tone(440, 44100, 5.0, 1), 44100, 1);
        f.SetOutput(FMT_WAV, 44100, 1, 0, "out.wav");
        int asked = 0;
        const ConversionResult result = RunConversion(*f.state, f.services, [&] {
            ++asked;
            // With stopAfter 1, the first question is answered no and a round runs; the second is
            // answered yes. That makes two questions and 88200 bytes.
            return c.stopAfter >= 0 && asked > c.stopAfter;
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(f.state->output.dataSize, c.bytes);
        EXPECT_TRUE(f.services.errors.empty());
        // The progress stops where the conversion did.
        const int last = f.services.progress.empty() ? 0 : f.services.progress.back();
        // Three rounds of five give 60. With no round at all nothing is reported, which counts as
        // 0 here.
        EXPECT_EQ(last, static_cast<int>(c.bytes * 100 / (5 * 88200)));
    }
    Files f;
    f.MakeInput(testsupport::Tone(440, 44100, 2.0, 1), 44100, 1);
    f.SetOutput(FMT_WAV, 44100, 1, 0, "out.wav");
    EXPECT_EQ(RunConversion(*f.state, f.services, {}), ConversionResult::Done);
    EXPECT_EQ(f.state->output.dataSize, 2 * 88200);
}

TEST(ConvertFile, DownmixedAndResampledToneMatchesTheHandComputedSignal) {
    Files f;
    f.MakeInput(testsupport::Tone(1000, 48000, 1.0, 2), 48000, 2);  // left 1 kHz, right 1.5 kHz
    f.SetOutput(FMT_WAV, 24000, 1, 0, "out.wav");
    ASSERT_TRUE(ConvertFile(*f.state, f.services));
    auto out = test::AsSamples(test::ReadBytes(f.dir.File("out.wav")));
    // The 44-byte WAV header is 22 samples long; one second of mono at 24000 Hz follows it.
    std::vector<int16_t> audio(out.begin() + 22, out.begin() + 22 + 24000);
    // Halving the rate takes output frame i from input frame 2i + 1; mono is the mean of both sides.
    std::vector<int16_t> expected(24000);
    const double pi = std::acos(-1.0);
    for (size_t i = 0; i < expected.size(); ++i) {
        double n = 2.0 * static_cast<double>(i) + 1.0;
        // Each side is rounded before mixing because the input file holds 16-bit samples. For i =
        // 0, n is 1: left is 1566, right is 2341, and their mean of 1953.5 is rounded to 1954.
        double left = std::round(12000 * std::sin(2 * pi * 1000 * n / 48000));
        double right = std::round(12000 * std::sin(2 * pi * 1500 * n / 48000));
        expected[i] = static_cast<int16_t>(std::lround((left + right) / 2));
    }
    // Both tones lie far below the output's 12000 Hz limit, so resampling should keep them. A
    // threshold instead of equality leaves room for rounding differences.
    EXPECT_GT(testsupport::SnrDb(expected, audio), 60.0);
}

// Every writable format, mono and stereo, several rates and interleaves: what goes in comes back.
TEST(ConvertFile, RoundTripsThroughEveryWritableFormat) {
    struct Case {
        AudioFormatId format;
        uint16_t channels;
        int rate;
        uint32_t interleave;
    };
    const Case cases[] = {
        {FMT_WAV, 1, 22050, 0},         {FMT_WAV, 2, 48000, 0},
        {FMT_SS2_PCM, 1, 44100, 0},     {FMT_SS2_PCM, 2, 48000, 0x200},   {FMT_SS2_PCM, 2, 32000, 2},
        {FMT_RAW_PCM, 2, 44100, 0x800}, {FMT_RAW_PCM, 1, 11025, 0},
        {FMT_SS2_ADPCM, 1, 44100, 16},  {FMT_SS2_ADPCM, 2, 48000, 0x800}, {FMT_SS2_ADPCM, 2, 22050, 0x10},
        {FMT_VAG, 1, 44100, 0},         {FMT_VAG, 1, 22050, 0},
        {FMT_RAW_ADPCM, 2, 44100, 0x200}, {FMT_RAW_ADPCM, 1, 48000, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << FormatTable[c.format].displayName << " ch " << c.channels << " rate "
                                        << c.rate << " il 0x" << std::hex << c.interleave);
        Files f;
        // The sweep ends at 4000 Hz, below half of the lowest rate in the table (11025), and its
        // 1.3 s include a short last round.
        auto pcm = testsupport::Sweep(200, 4000, c.rate, 1.3, c.channels);
        f.MakeInput(pcm, c.rate, c.channels);
        f.SetOutput(c.format, c.rate, c.channels, c.interleave, "out.bin");
        ASSERT_TRUE(ConvertFile(*f.state, f.services));
        EXPECT_TRUE(f.services.errors.empty());

        // Read back: headed formats are identified, raw ones described by hand.
        AudioStreamDesc back{};
        auto list = std::make_unique<StreamList>();
        // A raw file has no header to identify, so the reader is told the format, and takes the
        // length from what the conversion recorded.
        if (c.format == FMT_RAW_PCM || c.format == FMT_RAW_ADPCM) {
            back = test::Desc(c.format, c.rate, c.channels, c.interleave, f.dir.File("out.bin"));
            back.dataSize = f.state->output.dataSize;
        } else {
            ASSERT_TRUE(IdentifyInputFile(back, *list, f.dir.File("out.bin"), "out.bin", f.state->settings, f.services));
            EXPECT_EQ(back.format, c.format);
            EXPECT_EQ(back.frequency, c.rate);
            EXPECT_EQ(back.channels, c.channels);
        }
        auto got = test::AsSamples(test::ReadStream(back, 4096, f.services));
        if (IsAdpcmFormat(c.format)) {
            // The allowance is two blocks of 28 samples per channel, which are the 32 bytes a mono
            // VAG lacks. It is added on the left because subtracting it from an unsigned size
            // could wrap around.
            ASSERT_GE(got.size() + 2 * 28 * c.channels, pcm.size());  // VAG reads back 32 bytes short
            got.resize(std::min(got.size(), pcm.size()));
            // ADPCM is lossy, so the signal is compared by its signal-to-noise ratio over the
            // length both have.
            EXPECT_GT(testsupport::SnrDb(std::vector<int16_t>(pcm.begin(), pcm.begin() + static_cast<std::ptrdiff_t>(got.size())), got), 20.0);
        } else {
            // PCM has to come back bit for bit. It may be longer: 1.3 s at 48000 Hz is 124800
            // bytes a side, and filling up to whole 0x200 runs adds 128.
            ASSERT_GE(got.size(), pcm.size());
            // Anything past the input is the zero completion of the last chunk.
            EXPECT_EQ(std::vector<int16_t>(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(pcm.size())), pcm);
            for (size_t i = pcm.size(); i < got.size(); ++i) EXPECT_EQ(got[i], 0);
        }
    }
}

TEST(ConvertFile, OutputNamingTheInputIsRefusedBeforeAnythingIsDeleted) {
    Files f;
    f.MakeInput(testsupport::Tone(440, 22050, 0.5, 1), 22050, 1);
    auto before = test::ReadBytes(f.dir.File("in.wav"));
    // The same file, by its own name and through a differently spelled path.
    for (std::string name : {"in.wav", "./in.wav"}) {
        f.SetOutput(FMT_WAV, 22050, 1, 0, "x");
        // Overwrites the placeholder path "x". The name is joined as it stands, so "./in.wav"
        // keeps its different spelling and a plain comparison of the two strings would not find
        // the match.
        test::SetPath(f.state->output, (f.dir.path() / name).string());
        // Without this, the second pass could succeed on the message left by the first.
        f.services.errors.clear();
        EXPECT_FALSE(ConvertFile(*f.state, f.services));
        EXPECT_EQ(f.services.LastError(), msg::kOutputIsInput);
        EXPECT_EQ(test::ReadBytes(f.dir.File("in.wav")), before);
    }
}

TEST(ConvertFile, UnusableInputIsRefusedAndTheOutputIsLeftAlone) {
    Files f;
    f.MakeInput(testsupport::Tone(440, 22050, 0.5, 2), 22050, 2);
    // Three bytes that are no WAV file stand for the user's existing output; any attempt to create
    // or replace it would show.
    test::WriteBytes(f.dir.File("keep.wav"), {1, 2, 3});
    struct Case {
        uint16_t channels;
        int32_t frequency;
        const char* message;
    };
    // 0x7FFFFFFF is the largest value the field holds; at 4 bytes a frame its byte rate would not
    // fit in 32 bits.
    const Case cases[] = {{6, 22050, msg::kUnsupportedChannels}, {2, 0, msg::kUnsupportedFrequency},
                          {2, 0x7FFFFFFF, msg::kUnsupportedFrequency}};
    for (const Case& c : cases) {
        AudioStreamDesc good = f.state->input;
        // The descriptor is altered after identification, so the values reach ConvertFile itself
        // and its own checks are what is tested. The good one is put back for the next case.
        f.state->input.channels = c.channels;
        f.state->input.frequency = c.frequency;
        f.SetOutput(FMT_WAV, 22050, 2, 0, "keep.wav");
        EXPECT_FALSE(ConvertFile(*f.state, f.services));
        EXPECT_EQ(f.services.LastError(), c.message);
        EXPECT_EQ(test::ReadBytes(f.dir.File("keep.wav")), (std::vector<uint8_t>{1, 2, 3}));
        f.state->input = good;
    }
}

TEST(ConvertFile, UncreatableOutputStopsAtOnce) {
    Files f;
    f.MakeInput(testsupport::Tone(440, 22050, 0.5, 1), 22050, 1);
    f.SetOutput(FMT_VAG, 22050, 1, 0, "no/such/folder/out.vag");
    EXPECT_FALSE(ConvertFile(*f.state, f.services));
    // Exactly one message: the failure to open must not be followed by further errors from reading
    // or closing.
    ASSERT_EQ(f.services.errors.size(), 1u);
    EXPECT_EQ(f.services.errors[0].message, msg::kUnableOpenOutput);
    // No progress shows that the conversion stopped before its first report.
    EXPECT_TRUE(f.services.progress.empty());
}

}  // namespace
}  // namespace quavern
