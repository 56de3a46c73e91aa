// Mono VAG files as writers other than ours lay them out: where the audio starts.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "quavern/formats/byte_order.h"
#include "quavern/formats/detection.h"
#include "quavern/formats/header_formats.h"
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

}  // namespace
}  // namespace quavern
