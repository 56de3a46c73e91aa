// Mono VAG files as writers other than ours lay them out: where the audio starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "quavern/formats/byte_order.h"
#include "quavern/formats/detection.h"
#include "quavern/formats/header_formats.h"
#include "quavern/formats/messages.h"
#include "quavern/formats/test/format_test_util.h"
#include "tests/support/signals.h"
#include "tests/support/temp_dir.h"

namespace quavern {
namespace {

using test::RecordingServices;

// The 48-byte header of the public descriptions: magic, version, size of the body from 48, rate, name.
std::vector<uint8_t> VagHead(uint32_t bodySize, uint32_t rate) {
    std::vector<uint8_t> h(48, 0);
    PutTag(&h[0], "VAGp");
    PutBe32(&h[4], 0x20);
    PutBe32(&h[12], bodySize);
    PutBe32(&h[16], rate);
    return h;
}

AudioStreamDesc Identify(const std::string& path, RecordingServices& services) {
    auto list = std::make_unique<StreamList>();
    PlayerSettings settings;
    AudioStreamDesc d{};
    EXPECT_TRUE(IdentifyInputFile(d, *list, path, "x.vag", settings, services));
    return d;
}

// Blocks of our own encoder put in a VAG with and without the silent block in front: both read
// as the same samples; without it the first block is audio and is not skipped.
TEST(VagFile, AudioInTheFirstBlockIsKeptAndTheSilentResetBlockSkipped) {
    testsupport::TempDir dir;
    RecordingServices services;
    AudioStreamDesc ours = test::Desc(FMT_VAG, 22050, 1, 0, dir.File("ours.vag"));
    auto pcm = testsupport::Tone(440, 22050, 0.2, 1);
    ASSERT_TRUE(test::WriteStream(ours, test::AsBytes(pcm), 4000, services));
    auto written = test::ReadBytes(dir.File("ours.vag"));
    std::vector<uint8_t> blocks(written.begin() + 64, written.end());  // audio and end block
    ASSERT_NE(blocks[0] | blocks[1] | blocks[2], 0);

    struct Case {
        bool resetBlock;
        int64_t dataOffset;
    };
    std::vector<uint8_t> expected;
    for (Case c : {Case{true, 64}, Case{false, 48}}) {
        SCOPED_TRACE(c.resetBlock);
        std::vector<uint8_t> body = blocks;
        if (c.resetBlock) body.insert(body.begin(), 16, 0);
        auto file = VagHead(static_cast<uint32_t>(body.size()), 22050);
        file.insert(file.end(), body.begin(), body.end());
        test::WriteBytes(dir.File("t.vag"), file);
        AudioStreamDesc in = Identify(dir.File("t.vag"), services);
        EXPECT_EQ(in.dataOffset, c.dataOffset);
        auto got = test::ReadStream(in, 4096, services);
        EXPECT_GE(got.size(), pcm.size() * 2);
        if (expected.empty()) expected = got;
        EXPECT_EQ(got, expected);
    }
    EXPECT_TRUE(services.errors.empty());
}

// Header variants as the public catalogues lay them out, built byte by byte: the versions share
// the size at 12 and the rate at 16; "pGAV" reverses the magic and every number; version 3 on
// has a channel byte at 0x1E (0 or 1 mono, 2 stereo) and a name of up to 32 characters.
TEST(ParseVagHeader, VersionsByteOrderChannelsAndName) {
    struct Case {
        const char* label;
        const char* magic;
        uint32_t version;
        uint8_t channelByte;
        uint32_t interleave;  // at 8, little-endian
        const char* name;
        uint16_t channels;
        std::string expectedName;
        const char* refusal;
    };
    const std::string longName = "s11_03/MD_twenty_nine_chars_ok";  // 30 characters
    const Case cases[] = {
        {"version 0", "VAGp", 0, 0, 0, "plain", 1, "plain", nullptr},
        {"version 2", "VAGp", 2, 0, 0, "abcdefghijklmnopqrst", 1, "abcdefghijklmnop", nullptr},
        {"version 3, long name", "VAGp", 3, 0, 0, longName.c_str(), 1, longName, nullptr},
        {"version 3, channel byte 1", "VAGp", 3, 1, 0, "one", 1, "one", nullptr},
        {"version 4", "VAGp", 4, 0, 0, "four", 1, "four", nullptr},
        {"version 6", "VAGp", 6, 0, 0, "six", 1, "six", nullptr},
        {"version 0x20", "VAGp", 0x20, 1, 0, "abcdefghijklmnopqrst", 1, "abcdefghijklmnop", nullptr},
        {"little-endian", "pGAV", 3, 0, 0, "le", 1, "le", nullptr},
        {"stereo", "VAGp", 3, 2, 0x800, "two", 2, "two", nullptr},
        {"stereo, little-endian", "pGAV", 0x20, 2, 0x200, "two", 2, "two", nullptr},
        {"stereo without interleave", "VAGp", 3, 2, 0, "bad", 2, "", msg::kVagStereoInterleave},
        {"stereo, interleave 0x18", "VAGp", 3, 2, 0x18, "bad", 2, "", msg::kVagStereoInterleave},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const bool little = std::string(c.magic) == "pGAV";
        auto put = [&](uint8_t* at, uint32_t v) { little ? PutLe32(at, v) : PutBe32(at, v); };
        std::vector<uint8_t> probe(kHeaderProbeSize, 0);
        std::memcpy(&probe[0], c.magic, 4);
        put(&probe[4], c.version);
        PutLe32(&probe[8], c.interleave);
        put(&probe[12], 0x1010);
        put(&probe[16], 32000);
        probe[0x1E] = c.channelByte;
        std::memcpy(&probe[0x20], c.name, std::min<size_t>(std::strlen(c.name), 32));
        // The first block after 48 stays zero where the name ends early: the silent reset block.
        if (std::strlen(c.name) <= 16) std::memset(&probe[0x30], 0, 16);
        AudioStreamDesc d{};
        ReadStatus status = ParseVagHeader(d, probe.data());
        if (c.refusal) {
            EXPECT_FALSE(status.ok());
            EXPECT_EQ(status.message, c.refusal);
            continue;
        }
        ASSERT_TRUE(status.ok()) << status.message;
        EXPECT_EQ(d.format, FMT_VAG);
        EXPECT_EQ(d.frequency, 32000);
        EXPECT_EQ(d.channels, c.channels);
        EXPECT_EQ(d.name, c.expectedName);
        if (c.channels == 2) {
            EXPECT_EQ(d.interleave, c.interleave);
        }
        if (std::strlen(c.name) <= 16) {
            EXPECT_EQ(d.dataOffset, 64);
            EXPECT_EQ(d.dataSize, 0x1000);
        }
    }
}

// A stereo VAG holding our SS2 writer's blocks reads as the SS2 file does; its name shows.
TEST(VagFile, StereoVagReadsLikeTheSameBlocksInAnSs2File) {
    testsupport::TempDir dir;
    RecordingServices services;
    for (uint32_t interleave : {0x10u, 0x800u}) {
        SCOPED_TRACE(interleave);
        AudioStreamDesc ss2 = test::Desc(FMT_SS2_ADPCM, 32000, 2, interleave, dir.File("a.ss2"));
        auto pcm = testsupport::Sweep(200, 4000, 32000, 0.5, 2);
        ASSERT_TRUE(test::WriteStream(ss2, test::AsBytes(pcm), 9000, services));
        auto ss2Bytes = test::ReadBytes(dir.File("a.ss2"));
        std::vector<uint8_t> body(ss2Bytes.begin() + 40, ss2Bytes.end());
        auto file = VagHead(static_cast<uint32_t>(body.size() + 16), 32000);
        PutBe32(&file[4], 3);
        PutLe32(&file[8], interleave);
        file[0x1E] = 2;
        std::memcpy(&file[0x20], "both", 4);
        file.resize(64, 0);
        file.insert(file.end(), body.begin(), body.end());
        test::WriteBytes(dir.File("t.vag"), file);
        AudioStreamDesc in = Identify(dir.File("t.vag"), services);
        EXPECT_EQ(in.channels, 2);
        EXPECT_EQ(in.name, "both");
        AudioStreamDesc fromSs2 = Identify(dir.File("a.ss2"), services);
        EXPECT_EQ(test::ReadStream(in, 4096, services), test::ReadStream(fromSs2, 4096, services));
    }
    EXPECT_TRUE(services.errors.empty());
}

}  // namespace
}  // namespace quavern
