#include "quavern/formats/detection.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "quavern/formats/byte_order.h"
#include "quavern/formats/messages.h"
#include "quavern/formats/test/format_test_util.h"
#include "tests/support/signals.h"
#include "tests/support/temp_dir.h"

namespace quavern {
namespace {

using test::RecordingServices;

struct Result {
    bool ok;
    AudioStreamDesc desc;
    uint16_t count;
    std::string error;
};

Result Detect(const std::string& path, const std::string& title) {
    auto list = std::make_unique<StreamList>();
    list->ids.assign(77, 0);  // a stale list from an earlier container
    list->streams.assign(77, AudioStreamDesc{});
    AudioStreamDesc desc{};
    desc.frequency = -5;  // stale input
    RecordingServices services;
    PlayerSettings settings;
    bool ok = IdentifyInputFile(desc, *list, path, title, settings, services);
    return {ok, desc, list->count(), services.LastError()};
}

// 16-byte blocks whose flag bytes are 0, except `flagged` offsets carrying flag 1.
std::vector<uint8_t> Blocks(size_t bytes, std::vector<size_t> flagged, size_t lead = 0) {
    std::vector<uint8_t> b(bytes, 0);
    for (size_t i = 0; i < lead; ++i) b[i] = 0xF3;  // lead-in bytes with high flag nibbles
    for (size_t at : flagged) b[at + 1] = 1;
    return b;
}

TEST(IdentifyInputFile, RawGuessesFromTheBytes) {
    testsupport::TempDir dir;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        AudioFormatId format;
        uint16_t channels;
        uint32_t interleave;
        int64_t offset;
        int32_t frequency;
    };
    // A mono loop: its end (3) inside the sound, the end block (7) at the end of the file.
    std::vector<uint8_t> monoLoop = Blocks(0x10000, {});
    monoLoop[0x2000 + 1] = 6;
    monoLoop[0x4000 + 1] = 3;
    monoLoop[0xFFF0 + 1] = 7;
    // Stereo whose two channels end their loops one interleave apart.
    std::vector<uint8_t> stereoLoop = Blocks(0x10000, {});
    stereoLoop[0x4000 + 1] = 3;
    stereoLoop[0x4800 + 1] = 3;
    std::vector<uint8_t> noisy(20000);
    for (size_t i = 0; i < noisy.size(); ++i) noisy[i] = static_cast<uint8_t>(0x35 + i * 31);
    const Case cases[] = {
        {"one byte short of the probe", std::vector<uint8_t>(16383, 0), FMT_RAW_PCM, 2, 0, 0, 48000},
        {"65536 zero bytes", std::vector<uint8_t>(65536, 0), FMT_RAW_ADPCM, 2, 16, 0, 44100},
        {"flags 0x1000 apart", Blocks(0x40000, {0x2000, 0x3000}), FMT_RAW_ADPCM, 2, 0x1000, 0, 44100},
        {"one flag, long run after it", Blocks(0x40000, {0x100}), FMT_RAW_ADPCM, 1, 16, 0, 44100},
        // A whole file with one flagged block is mono: stereo ends each channel with its own.
        {"one flag at the end", Blocks(0x10000, {0xFFF0}), FMT_RAW_ADPCM, 1, 16, 0, 44100},
        {"one flag, a short run after it", Blocks(0x10000, {0x8000}), FMT_RAW_ADPCM, 1, 16, 0, 44100},
        {"a mono loop", monoLoop, FMT_RAW_ADPCM, 1, 16, 0, 44100},
        {"a stereo loop", stereoLoop, FMT_RAW_ADPCM, 2, 0x800, 0, 44100},
        // Every start below 8192 sees some flag byte of 16 or more: PCM.
        {"no clean start", noisy, FMT_RAW_PCM, 2, 0, 0, 48000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::WriteBytes(dir.File("x.bin"), c.bytes);
        Result r = Detect(dir.File("x.bin"), "x.bin");
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.count, 0);
        EXPECT_EQ(r.desc.format, c.format);
        EXPECT_EQ(r.desc.channels, c.channels);
        EXPECT_EQ(r.desc.interleave, c.interleave);
        EXPECT_EQ(r.desc.dataOffset, c.offset);
        EXPECT_EQ(r.desc.frequency, c.frequency);
        EXPECT_EQ(r.desc.dataSize, static_cast<int64_t>(c.bytes.size()) - c.offset);
    }
}

// Our own RAW ADPCM reads back as written: the layout and every sample of a direct read.
TEST(IdentifyInputFile, OurRawAdpcmReadsBackAsWritten) {
    testsupport::TempDir dir;
    struct Case {
        uint16_t channels;
        uint32_t interleave;
        double seconds;
    };
    for (Case c : {Case{1, 0x10, 5.0}, Case{1, 0x10, 1.0}, Case{2, 0x10, 2.0}, Case{2, 0x800, 2.0}, Case{2, 0x200, 0.5}}) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, interleave " << c.interleave << ", " << c.seconds << " s");
        RecordingServices services;
        AudioStreamDesc out = test::Desc(FMT_RAW_ADPCM, 44100, c.channels, c.interleave, dir.File("o.raw"));
        auto pcm = testsupport::Tone(440, 44100, c.seconds, c.channels);
        ASSERT_TRUE(test::WriteStream(out, test::AsBytes(pcm), 44100, services));
        Result r = Detect(dir.File("o.raw"), "o.raw");
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.desc.format, FMT_RAW_ADPCM);
        EXPECT_EQ(r.desc.channels, c.channels);
        if (c.channels == 2) {
            EXPECT_EQ(r.desc.interleave, c.interleave);
        }
        AudioStreamDesc as = r.desc;
        as.channels = c.channels;
        as.interleave = c.interleave;
        auto expected = test::AsSamples(test::ReadStream(as, 8192, services));
        auto got = test::AsSamples(test::ReadStream(r.desc, 8192, services));
        EXPECT_EQ(got, expected);
        ASSERT_GE(got.size(), pcm.size());
        got.resize(pcm.size());
        EXPECT_GT(testsupport::SnrDb(pcm, got), 20.0);
    }
}

TEST(IdentifyInputFile, AdpcmStartIsTheFirstCleanOffset) {
    testsupport::TempDir dir;
    // Bytes 0..99 have flag nibbles set wherever a block of a start below 100 would look; from 100 on, clean.
    std::vector<uint8_t> b(40000, 0);
    for (size_t i = 0; i < 100; ++i) b[i] = 0xF0;
    test::WriteBytes(dir.File("x.raw"), b);
    Result r = Detect(dir.File("x.raw"), "x.raw");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.desc.format, FMT_RAW_ADPCM);
    EXPECT_EQ(r.desc.dataOffset, 99);  // block at 99 has its flag byte at 100, the first clean one
    EXPECT_EQ(r.desc.headerSkip, 99);
}

// The rule read literally: the first start below 8192 whose every block in the 16 KiB probe has
// a flag byte below 16.
int64_t FirstCleanStartByTheRule(const std::vector<uint8_t>& probe) {
    for (int64_t s = 0; s < 8192; ++s) {
        bool clean = true;
        for (int64_t b = s; b + 1 < 16384; b += 16) clean = clean && probe[static_cast<size_t>(b + 1)] < 16;
        if (clean) return s;
    }
    return -1;
}

TEST(IdentifyInputFile, AdpcmStartFollowsTheRuleWhereverHighFlagsLie) {
    testsupport::TempDir dir;
    struct Case {
        const char* name;
        std::vector<size_t> high;  // bytes set to 0xF0
        int64_t start;             // -1: PCM; kAnyStart: whatever the rule gives
    };
    constexpr int64_t kAnyStart = -2;
    std::vector<size_t> everyAlignmentLate, scattered;  // flag bytes
    for (size_t r = 0; r < 16; ++r) everyAlignmentLate.push_back(8192 + 1000 + r * 17);  // all starts < 8192 dirty
    for (size_t k = 0; k < 40; ++k) scattered.push_back((k * 7919 + 13) % 16384);
    // Blocks at 12000..12015 cover every alignment; alignment 15 is left clean after 8175.
    std::vector<size_t> at8191{8175 + 1};
    for (size_t b = 12000; b < 12016; ++b) {
        if (b % 16 != 15) at8191.push_back(b + 1);
    }
    const Case cases[] = {
        {"last probe byte high", {16383}, 0},
        {"clean start exactly at 8191", at8191, 8191},
        {"every alignment dirty below 8192", everyAlignmentLate, -1},
        {"scattered", scattered, kAnyStart},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes(20000, 0);
        for (size_t at : c.high) bytes[at] = 0xF0;
        const int64_t expected = FirstCleanStartByTheRule(bytes);
        if (c.start != kAnyStart) {
            ASSERT_EQ(expected, c.start);
        }
        test::WriteBytes(dir.File("x.raw"), bytes);
        Result r = Detect(dir.File("x.raw"), "x.raw");
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.desc.format, expected < 0 ? FMT_RAW_PCM : FMT_RAW_ADPCM);
        if (expected >= 0) {
            EXPECT_EQ(r.desc.dataOffset, expected);
        }
    }
}

TEST(IdentifyInputFile, MagicBeatsExtensionAndExtensionsIgnoreCase) {
    testsupport::TempDir dir;
    std::vector<uint8_t> vag(64 + 32, 0);
    PutTag(&vag[0], "VAGp");
    PutBe32(&vag[12], 48);
    PutBe32(&vag[16], 22050);
    test::WriteBytes(dir.File("a.vas"), vag);
    Result magic = Detect(dir.File("a.vas"), "a.vas");
    ASSERT_TRUE(magic.ok);
    EXPECT_EQ(magic.desc.format, FMT_VAG);

    std::vector<uint8_t> entry(2048 + 64, 0);
    PutLe32(&entry[0], 64);
    PutLe32(&entry[4], 11025);
    test::WriteBytes(dir.File("b.VAS"), entry);
    Result vas = Detect(dir.File("b.VAS"), "b.VAS");
    ASSERT_TRUE(vas.ok);
    EXPECT_EQ(vas.desc.format, FMT_VAS);
    EXPECT_EQ(vas.count, 1);

    test::WriteBytes(dir.File("c.vag"), std::vector<uint8_t>(100, 0));
    Result notVag = Detect(dir.File("c.vag"), "c.vag");
    ASSERT_TRUE(notVag.ok);
    EXPECT_EQ(notVag.desc.format, FMT_RAW_PCM);
}

TEST(IdentifyInputFile, FailuresLeaveTheOldInputInPlace) {
    testsupport::TempDir dir;
    std::vector<uint8_t> wav(96, 0);
    PutTag(&wav[0], "RIFF");
    PutTag(&wav[8], "WAVE");  // no "fmt "
    test::WriteBytes(dir.File("bad.wav"), wav);
    struct Case {
        std::string path;
        const char* message;
    };
    const Case cases[] = {{dir.File("bad.wav"), msg::kInvalidWav}, {dir.File("missing.wav"), msg::kUnableOpenInput}};
    for (const Case& c : cases) {
        Result r = Detect(c.path, "x");
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, c.message);
        EXPECT_EQ(r.desc.frequency, -5);
        EXPECT_EQ(r.count, 77);
    }
}

}  // namespace
}  // namespace quavern
