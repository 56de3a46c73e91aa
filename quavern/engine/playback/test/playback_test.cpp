/*
 * Drives the playback functions against the fake device and compares what it received, byte for
 * byte, with what the input file holds. A test writes a file, starts playback and then either
 * pumps to the end or takes a counted number of steps to stop, abandon or fail at a known point.
 * The step counts rely on the fake's order: the first five steps deliver the posted notifications,
 * after which a step that finishes a buffer alternates with one that delivers its notification.
 * The fake's fault list covers the order of teardown.
 */
#include "quavern/engine/playback/playback.h"

#include <gtest/gtest.h>

#include <vector>

#include "quavern/engine/playback/test/fake_wave_out.h"
#include "quavern/formats/messages.h"
#include "quavern/formats/test/format_test_util.h"
#include "tests/support/temp_dir.h"

namespace quavern {
namespace {

using test::FakeWaveOut;
using test::RecordingServices;

// A plain PCM stream in a file: bytes 0,1,2,... so any lost, doubled or moved byte shows.
struct PcmFile {
    testsupport::TempDir dir;
    std::vector<uint8_t> bytes;
    AudioStreamDesc desc {};

    PcmFile(size_t size, uint16_t channels, int32_t frequency) : bytes(size) {
        // The values step by 7 and gain one more every 256 bytes, so byte 256 is 1 where byte 0 is
        // 0. A stream shifted by 256 bytes therefore differs too.
        for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 256);
        test::WriteBytes(dir.File("in.wav"), bytes);
        desc = test::Desc(FMT_WAV, frequency, channels, 0, dir.File("in.wav"));
        desc.dataOffset = 0;
        desc.dataSize = static_cast<int64_t>(size);
    }
};

// state holds references to device and services, so it is declared after them and destroyed before
// them.
struct Player {
    FakeWaveOut device;
    RecordingServices services;
    PlaybackState state {device, services};
};

// Fits a Player that has played once, since it expects exactly one ended message. The streamed
// front() is evaluated only when the check fails, and then the list has an entry.
void ExpectIdleAfterEnd(const FakeWaveOut& device, const PlaybackState& state) {
    EXPECT_FALSE(device.open);
    EXPECT_EQ(device.ended, 1);
    EXPECT_EQ(state.ReturnedCount, kPlaybackBufferCount);
    EXPECT_TRUE(device.faults.empty()) << device.faults.front();
    for (const auto& buffer : state.Buffers) EXPECT_EQ(buffer, nullptr);
}

TEST(PlaybackBuffers, SizeIsFifthOfBlockTimesChannelsTimesRateCutToWholeFrames) {
    struct Case {
        uint16_t channels;
        uint32_t frequency;
        uint32_t bytes;
    };
    const Case cases[] = {
        {2, 48000, 76800},  // 4 x 2 x 48000 / 5
        {1, 22050, 8820},   // 2 x 1 x 22050 / 5
        {1, 11034, 4412},   // 4413.6 truncated to 4413, cut to an even count
        {2, 11026, 17640},  // 17641.6 truncated to 17641, cut to a multiple of 4
    };
    for (const Case& c : cases) {
        AudioStreamDesc d = test::Desc(FMT_WAV, static_cast<int32_t>(c.frequency), c.channels, 0);
        const WaveFormat f = WaveFormatFor(d);
        // WaveFormatFor leaves the tag alone, so this checks the default of WaveFormat.
        EXPECT_EQ(f.formatTag, 1);
        EXPECT_EQ(f.blockAlign, c.channels * 2);
        EXPECT_EQ(f.avgBytesPerSec, c.channels * 2u * c.frequency);
        EXPECT_EQ(PlaybackBufferBytes(f), c.bytes) << c.channels << " x " << c.frequency;
    }
}

TEST(Playback, DeliversTheWholeStreamInOrderAndEndsOnce) {
    struct Case {
        size_t size;
        uint16_t channels;
        int32_t frequency;
    };
    // Sizes around whole buffers (8820 mono, 17640 stereo at these rates) and far beyond five.
    const Case cases[] = {{8820 * 12 + 2, 1, 22050}, {8820 * 5, 1, 22050}, {17640 * 7 + 4, 2, 11025}};
    // The first case ends with a refill of 2 bytes, a single mono frame; the second fills the five
    // buffers exactly once; the third ends with one stereo frame of 4 bytes.
    for (const Case& c : cases) {
        PcmFile file(c.size, c.channels, c.frequency);
        Player p;
        ASSERT_TRUE(StartPlayback(p.state, file.desc));
        EXPECT_EQ(p.device.lengths, std::vector<uint32_t>(5, PlaybackBufferBytes(WaveFormatFor(file.desc))));
        EXPECT_EQ(p.device.format.channels, c.channels);
        EXPECT_EQ(p.device.format.samplesPerSec, static_cast<uint32_t>(c.frequency));
        // The first filling waits for the posted notifications, one per header in order.
        EXPECT_EQ(p.device.writes, 0);
        EXPECT_EQ(p.device.messages, (std::deque<int> {0, 1, 2, 3, 4}));
        p.device.Pump(p.state);
        EXPECT_EQ(p.device.played, file.bytes) << c.size;
        ExpectIdleAfterEnd(p.device, p.state);
        EXPECT_TRUE(p.services.errors.empty());
    }
}

TEST(Playback, InputShorterThanOneBufferPlaysOnceAndTheOtherBuffersRetireUnplayed) {
    PcmFile file(1000, 1, 22050);
    Player p;
    ASSERT_TRUE(StartPlayback(p.state, file.desc));
    p.device.Pump(p.state);
    // The first notification reads all 1000 bytes and ends feeding, so the other four retire their
    // buffers. Buffer 0 comes back from the device last and is the fifth to retire, which closes
    // everything.
    EXPECT_EQ(p.device.writes, 1);
    EXPECT_EQ(p.device.played, file.bytes);
    ExpectIdleAfterEnd(p.device, p.state);
}

TEST(Playback, StartWhileOpenIsRefusedAndPlayingAgainAfterTheEndWorks) {
    PcmFile file(30000, 2, 22050);
    Player p;
    ASSERT_TRUE(StartPlayback(p.state, file.desc));
    // The refusal has to come before any state is touched, because the first playback goes on
    // using the same buffers and input.
    EXPECT_FALSE(StartPlayback(p.state, file.desc));
    EXPECT_EQ(p.device.opens, 1);
    p.device.Pump(p.state);
    ASSERT_TRUE(StartPlayback(p.state, file.desc));
    p.device.Pump(p.state);
    // The fake never clears played, so the second run is appended to the first.
    std::vector<uint8_t> twice = file.bytes;
    twice.insert(twice.end(), file.bytes.begin(), file.bytes.end());
    EXPECT_EQ(p.device.played, twice);
    EXPECT_EQ(p.device.ended, 2);
    EXPECT_TRUE(p.device.faults.empty());
}

TEST(Playback, StopResetsTheDeviceAndEveryBufferRetires) {
    PcmFile file(8820 * 40, 1, 22050);
    Player p;
    ASSERT_TRUE(StartPlayback(p.state, file.desc));
    // Five steps fill all the buffers, then headers 0, 1 and 2 are finished and refilled in two
    // steps apiece. The twelfth step leaves header 3 waiting as a notification, so the stop meets
    // both queued and already returned buffers.
    for (int i = 0; i < 12; ++i) p.device.Step(p.state);
    EXPECT_TRUE(p.state.Feeding);
    StopPlayback(p.state);
    EXPECT_EQ(p.device.resets, 1);
    EXPECT_FALSE(p.state.Feeding);
    p.device.Pump(p.state);
    ExpectIdleAfterEnd(p.device, p.state);
    EXPECT_LT(p.device.played.size(), file.bytes.size());
}

TEST(Playback, StopBeforeTheFirstFillingRetiresThePostedBuffers) {
    PcmFile file(8820 * 40, 1, 22050);
    Player p;
    ASSERT_TRUE(StartPlayback(p.state, file.desc));
    // Nothing is queued yet, so the reset returns no header; the five posted notifications alone
    // retire the buffers.
    StopPlayback(p.state);
    p.device.Pump(p.state);
    EXPECT_EQ(p.device.writes, 0);
    ExpectIdleAfterEnd(p.device, p.state);
}

TEST(Playback, StopAfterTheLastReadDoesNothingAndTheQueuedAudioFinishes) {
    PcmFile file(8820 * 3, 1, 22050);
    Player p;
    ASSERT_TRUE(StartPlayback(p.state, file.desc));
    for (int i = 0; i < 5; ++i) p.device.Step(p.state);  // the five posted notifications
    ASSERT_FALSE(p.state.Feeding);
    StopPlayback(p.state);
    // The fake records samples at Write, so played would be complete even after a reset. This
    // count is what shows that the queued audio was not cut off.
    EXPECT_EQ(p.device.resets, 0);
    p.device.Pump(p.state);
    EXPECT_EQ(p.device.played, file.bytes);
    ExpectIdleAfterEnd(p.device, p.state);
}

TEST(Playback, DeviceFailuresShowTheirCodeAndLeaveNothingOpen) {
    PcmFile file(30000, 1, 22050);
    {
        Player p;
        p.device.failOpen = 4;  // device busy
        EXPECT_FALSE(StartPlayback(p.state, file.desc));
        EXPECT_EQ(p.device.shownErrors, std::vector<uint32_t> {4});
        EXPECT_FALSE(p.device.open);
        for (const auto& buffer : p.state.Buffers) EXPECT_EQ(buffer, nullptr);
    }
    {
        Player p;
        // Headers 0 and 1 are prepared by then and header 2 is not, so exactly two have to be
        // unprepared before the close.
        p.device.failPrepareAt = 2;
        p.device.failPrepareCode = 7;
        EXPECT_FALSE(StartPlayback(p.state, file.desc));
        EXPECT_EQ(p.device.shownErrors, std::vector<uint32_t> {7});
        EXPECT_FALSE(p.device.open);
        EXPECT_EQ(p.device.closes, 1);
        EXPECT_TRUE(p.device.faults.empty()) << p.device.faults.front();  // 0 and 1 unprepared first
        // Notifications are posted only once the whole setup has succeeded; one left here would
        // reach the next attempt.
        EXPECT_TRUE(p.device.messages.empty());
        // A later attempt opens the device afresh.
        p.device.failPrepareAt = -1;
        ASSERT_TRUE(StartPlayback(p.state, file.desc));
        p.device.Pump(p.state);
        EXPECT_EQ(p.device.played, file.bytes);
    }
}

TEST(Playback, MissingInputFileShowsTheReaderMessageAndClosesTheDevice) {
    PcmFile file(30000, 1, 22050);
    AudioStreamDesc gone = file.desc;
    gone.path = file.dir.File("gone.wav");
    Player p;
    EXPECT_FALSE(StartPlayback(p.state, gone));
    ASSERT_EQ(p.services.errors.size(), 1u);
    EXPECT_EQ(p.services.errors[0].message, msg::kUnableOpenInput);
    EXPECT_FALSE(p.device.open);
    // The input is opened after the device, so this failure has to undo a complete device setup.
    EXPECT_EQ(p.device.closes, 1);
    EXPECT_TRUE(p.device.faults.empty());
    EXPECT_TRUE(p.device.messages.empty());
}

TEST(Playback, FormatWhoseBufferWouldBeEmptyIsRefusedBeforeTheDeviceOpens) {
    // 4 x 2 x 2^29 wraps to 0 in 32 bits; a zero channel count gives no frame at all.
    for (auto [channels, frequency] : {std::pair<uint16_t, int32_t> {2, 1 << 29}, {0, 22050}}) {
        PcmFile file(3000, 1, 22050);
        // Only the descriptor changes; the file stays readable, so the refusal can come only from
        // the format.
        file.desc.channels = channels;
        file.desc.frequency = frequency;
        Player p;
        EXPECT_FALSE(StartPlayback(p.state, file.desc));
        EXPECT_EQ(p.device.opens, 0);
        EXPECT_EQ(p.device.shownErrors, std::vector<uint32_t> {kBadWaveFormat});
    }
}

TEST(Playback, FailedResetShowsItsTextAndFeedingStaysCleared) {
    PcmFile file(8820 * 40, 1, 22050);
    Player p;
    ASSERT_TRUE(StartPlayback(p.state, file.desc));
    // Five fills, then header 0 is finished and refilled, and header 1 is left waiting as a
    // notification. Headers 2, 3, 4 and 0 are still queued when the reset fails.
    for (int i = 0; i < 8; ++i) p.device.Step(p.state);
    p.device.failReset = 5;
    StopPlayback(p.state);
    // Holds despite the error because StopPlayback clears the flag before it calls Reset.
    EXPECT_FALSE(p.state.Feeding);
    EXPECT_EQ(p.device.shownErrors, std::vector<uint32_t> {5});
    // The buffers still queued come back as the device finishes them.
    p.device.Pump(p.state);
    ExpectIdleAfterEnd(p.device, p.state);
}

}  // namespace
}  // namespace quavern

namespace quavern {
namespace {

TEST(Playback, AbandonedPlaybackClosesEverythingWithoutWaitingForNotifications) {
    PcmFile file(8820 * 40, 1, 22050);
    Player p;
    ASSERT_TRUE(StartPlayback(p.state, file.desc));
    // After nine steps headers 0 and 1 have been refilled, all five are queued and no notification
    // waits. The reset inside AbandonPlayback therefore leaves five late notifications for the
    // Pump below.
    for (int i = 0; i < 9; ++i) p.device.Step(p.state);
    AbandonPlayback(p.state);
    EXPECT_EQ(p.device.resets, 1);
    EXPECT_FALSE(p.device.open);
    EXPECT_EQ(p.device.ended, 0);
    EXPECT_TRUE(p.device.faults.empty()) << p.device.faults.front();
    for (const auto& buffer : p.state.Buffers) EXPECT_EQ(buffer, nullptr);
    // Late notifications for the retired headers change nothing.
    p.device.Pump(p.state);
    EXPECT_EQ(p.device.closes, 1);
    EXPECT_EQ(p.device.ended, 0);
}

// A 24-bit WAV stream plays as 16-bit samples: the device is opened for 16 bits and receives
// every stored sample rounded to 16 bits, across many buffers.
TEST(Playback, WiderStoredSamplesPlayAs16Bit) {
    testsupport::TempDir dir;
    const size_t samples = 8820 * 3 + 10;  // mono 22050 Hz: three buffers and a bit
    std::vector<uint8_t> stored(samples * 3);
    std::vector<uint8_t> expected;
    for (size_t k = 0; k < samples; ++k) {
        // The multiplier is odd, so different k below 2^24 give different 24-bit values; k = 0
        // gives the lowest, -8388608.
        int32_t v = static_cast<int32_t>((k * 2654435761u) & 0xFFFFFF) - 0x800000;  // every 24-bit value spread
        // Stored low byte first, three bytes to a sample.
        stored[3 * k] = static_cast<uint8_t>(v);
        stored[3 * k + 1] = static_cast<uint8_t>(v >> 8);
        stored[3 * k + 2] = static_cast<uint8_t>(v >> 16);
        // Division truncates toward zero, so negative values are rounded through their magnitude:
        // 128 gives 1, -128 gives 0 and -129 gives -1.
        int32_t r = v >= 0 ? (v + 128) / 256 : -((-v + 127) / 256);  // nearest, halves up, by hand
        // Values from 8388480 up would round to 32768, which does not fit in 16 bits.
        if (r > 32767) r = 32767;
        expected.push_back(static_cast<uint8_t>(r));
        expected.push_back(static_cast<uint8_t>(static_cast<uint32_t>(r) >> 8));
    }
    test::WriteBytes(dir.File("in.wav"), stored);
    AudioStreamDesc desc = test::Desc(FMT_WAV, 22050, 1, 0, dir.File("in.wav"));
    desc.storedSample = SAMPLE_S24;
    // Counts stored bytes, three per sample, whereas the playback buffers are measured in 16-bit
    // output.
    desc.dataSize = static_cast<int64_t>(stored.size());
    Player p;
    ASSERT_TRUE(StartPlayback(p.state, desc));
    EXPECT_EQ(p.device.format.bitsPerSample, 16);
    // The 26470 samples become 52940 bytes of output: six whole buffers of 8820 bytes and 20 bytes
    // more. Conversion thus has to carry on correctly from one refill to the next.
    p.device.Pump(p.state);
    EXPECT_EQ(p.device.played, expected);
    ExpectIdleAfterEnd(p.device, p.state);
}

}  // namespace
}  // namespace quavern
