/*
 * Sends PCM through the output stream and reads the file back to check its exact layout: plain or
 * block-interleaved PCM, ADPCM blocks with their flags, and the end block. The order is open,
 * write in portions with a flag on the last one, then close; test::WriteStream does this for a
 * given portion size, while tests on empty portions and failures make the calls themselves.
 * Incomplete chunks stay staged between writes, so the last flag decides when they are completed
 * and written. The description also serves as a result, since its dataSize is compared with the
 * bytes on disk.
 */
#include "quavern/formats/output_stream.h"

#include <gtest/gtest.h>

#include <vector>

#include "quavern/codec/adpcm_block.h"
#include "quavern/formats/messages.h"
#include "quavern/formats/test/format_test_util.h"
#include "tests/support/temp_dir.h"

namespace quavern {
namespace {

using test::RecordingServices;

// Values differ from frame to frame and in sign between channels, so a shifted frame or swapped
// channels show up at once. Counts up to 32768 - 1000 + 1000 are not all usable: 1000 + k must
// stay within int16_t, which holds up to k = 31767.
std::vector<uint8_t> Frames(size_t count) {  // left samples 1000+k, right samples -1000-k
    std::vector<int16_t> s;
    for (size_t k = 0; k < count; ++k) {
        s.push_back(static_cast<int16_t>(1000 + k));
        s.push_back(static_cast<int16_t>(-1000 - static_cast<int>(k)));
    }
    return test::AsBytes(s);
}

TEST(OutputStream, RawPcmInterleaveTwoIsWrittenPlain) {
    testsupport::TempDir dir;
    RecordingServices services;
    auto pcm = Frames(300);
    // An interleave of 2 is one 16-bit sample per channel in turn, which is already the order of
    // the incoming frames.
    AudioStreamDesc out = test::Desc(FMT_RAW_PCM, 48000, 2, 2, dir.File("a.raw"));
    ASSERT_TRUE(test::WriteStream(out, pcm, 120, services));
    EXPECT_EQ(test::ReadBytes(dir.File("a.raw")), pcm);
    EXPECT_EQ(out.dataSize, static_cast<int64_t>(pcm.size()));
}

TEST(OutputStream, BlockInterleavedPcmPutsEachChannelInItsRun) {
    testsupport::TempDir dir;
    RecordingServices services;
    auto pcm = Frames(250);  // 1000 bytes: one full 0x200 chunk and a zero-completed one
    AudioStreamDesc out = test::Desc(FMT_RAW_PCM, 48000, 2, 0x100, dir.File("a.raw"));
    // Portions of 77 frames are 308 bytes and do not divide the 512-byte chunk, so the writer has
    // to stage samples across calls.
    ASSERT_TRUE(test::WriteStream(out, pcm, 77 * 4, services));
    auto file = test::AsSamples(test::ReadBytes(dir.File("a.raw")));
    ASSERT_EQ(file.size() * 2, 1024u);
    EXPECT_EQ(out.dataSize, 1024);
    for (size_t chunk = 0; chunk < 2; ++chunk) {
        for (size_t k = 0; k < 128; ++k) {
            size_t frame = chunk * 128 + k;
            // The second chunk covers frames 128 to 255 but the audio ends at frame 249, so the
            // last six samples of each run must be zero.
            int16_t left = frame < 250 ? static_cast<int16_t>(1000 + frame) : 0;
            int16_t right = frame < 250 ? static_cast<int16_t>(-1000 - static_cast<int>(frame)) : 0;
            // Each chunk is 256 samples, left run first. Frame 130 is k = 2 of chunk 1, so its
            // samples are at 258 and 386.
            EXPECT_EQ(file[chunk * 256 + k], left) << frame;
            EXPECT_EQ(file[chunk * 256 + 128 + k], right) << frame;
        }
    }
}

TEST(OutputStream, MonoAdpcmBlocksAndEndBlock) {
    struct Case {
        size_t pcmBytes;
        uint32_t extended;
        size_t fileBytes;
        uint8_t firstFlag;
    };
    // 56 bytes fill one block exactly (flag 0, or 4 with extended flags), then the end block;
    // 30 bytes make a zero-padded last block (flag 1, or 5) and then the end block.
    const Case cases[] = {{56, 0, 32, 0}, {56, 1, 32, 4}, {30, 0, 32, 1}, {30, 1, 32, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pcmBytes << " bytes, extended " << c.extended);
        testsupport::TempDir dir;
        RecordingServices services;
        std::vector<uint8_t> pcm(c.pcmBytes, 0x40);
        AudioStreamDesc out = test::Desc(FMT_RAW_ADPCM, 44100, 1, 16, dir.File("a.raw"));
        // The whole PCM goes in as one portion. For the 30-byte cases that is 15 samples, which
        // leaves 13 of the block's 28 to be padded.
        ASSERT_TRUE(test::WriteStream(out, pcm, c.pcmBytes, services, c.extended));
        auto file = test::ReadBytes(dir.File("a.raw"));
        ASSERT_EQ(file.size(), c.fileBytes);
        EXPECT_EQ(out.dataSize, static_cast<int64_t>(c.fileBytes));
        // The second byte of an ADPCM block holds its flags.
        EXPECT_EQ(file[1], c.firstFlag);
        EXPECT_TRUE(std::equal(kEndBlock.begin(), kEndBlock.end(), file.end() - 16));
    }
}

TEST(OutputStream, NothingWrittenWithoutAudioEvenWhenLast) {
    testsupport::TempDir dir;
    RecordingServices services;
    PlayerSettings settings;
    for (AudioFormatId f : {FMT_RAW_ADPCM, FMT_RAW_PCM}) {
        AudioStreamDesc out = test::Desc(f, 44100, 2, 0x100, dir.File("a.raw"));
        OutputStream writer;
        ASSERT_TRUE(OpenOutputStream(writer, out, settings, services));
        // The last flag alone must not produce an end block or a zero-completed chunk; both depend
        // on audio having been written before.
        ASSERT_TRUE(WriteOutputStream(writer, nullptr, 0, true));
        ASSERT_TRUE(CloseOutputStream(writer));
        EXPECT_EQ(test::ReadBytes(dir.File("a.raw")).size(), 0u) << f;
    }
}

// A stream that ends with an empty final portion (the reader often finishes that way) must
// still get its staged samples and the end block.
TEST(OutputStream, EmptyFinalPortionAfterAudioStillEndsTheFile) {
    testsupport::TempDir dir;
    RecordingServices services;
    PlayerSettings settings;
    auto pcm = Frames(100);  // 400 bytes
    struct Case {
        AudioFormatId format;
        size_t fileBytes;
    };
    // ADPCM stereo 0x10: 112 PCM bytes per 32-byte chunk; 400 = 3 full + 1 partial, then the end chunk.
    // PCM stereo 0x100: one 0x200 chunk, zero-completed.
    const Case cases[] = {{FMT_RAW_ADPCM, 5 * 32}, {FMT_RAW_PCM, 0x200}};
    for (const Case& c : cases) {
        AudioStreamDesc out = test::Desc(c.format, 44100, 2, c.format == FMT_RAW_ADPCM ? 0x10 : 0x100, dir.File("e.raw"));
        OutputStream writer;
        ASSERT_TRUE(OpenOutputStream(writer, out, settings, services));
        // Without the last flag the incomplete chunk stays staged: 400 - 3 * 112 = 64 bytes for
        // ADPCM, and all 400 bytes for PCM, whose chunk needs 512.
        ASSERT_TRUE(WriteOutputStream(writer, pcm.data(), pcm.size(), false));
        ASSERT_TRUE(WriteOutputStream(writer, nullptr, 0, true));
        ASSERT_TRUE(CloseOutputStream(writer));
        auto file = test::ReadBytes(dir.File("e.raw"));
        ASSERT_EQ(file.size(), c.fileBytes) << c.format;
        if (c.format == FMT_RAW_ADPCM) {
            // The end chunk has one 16-byte block per channel, so the left channel's end block
            // starts 32 bytes before the end of the file.
            EXPECT_TRUE(std::equal(kEndBlock.begin(), kEndBlock.end(), file.end() - 32));
        }
    }
}

TEST(OutputStream, UncreatableFileIsReportedAndNothingIsWritten) {
    testsupport::TempDir dir;
    RecordingServices services;
    PlayerSettings settings;
    // The parent folders do not exist, so creating the file fails.
    AudioStreamDesc out = test::Desc(FMT_WAV, 44100, 2, 0, dir.File("missing/folder/out.wav"));
    OutputStream writer;
    EXPECT_FALSE(OpenOutputStream(writer, out, settings, services));
    ASSERT_EQ(services.errors.size(), 1u);
    EXPECT_EQ(services.errors[0].message, msg::kUnableOpenOutput);
    EXPECT_TRUE(services.errors[0].withReason);
    // Only a nonzero code is required, because systems number a missing folder differently: 2 for
    // ENOENT, 3 for ERROR_PATH_NOT_FOUND.
    EXPECT_NE(services.errors[0].code, 0u);
    uint8_t pcm[4] = {};
    // After a failed open, both write and close must report failure, so a caller that went on
    // could not take the output for complete.
    EXPECT_FALSE(WriteOutputStream(writer, pcm, 4, true));
    EXPECT_FALSE(CloseOutputStream(writer));
}

TEST(OutputStream, ReadOnlyFormatsAreRefusedBeforeTheFileIsTouched) {
    testsupport::TempDir dir;
    PlayerSettings settings;
    // Opening this file for writing would truncate it, so its two bytes surviving shows that the
    // format is checked first.
    test::WriteBytes(dir.File("keep.pss"), {7, 7});
    for (AudioFormatId f : {FMT_PSS_PCM, FMT_PSS_ADPCM, FMT_VAS, FMT_STZ}) {
        RecordingServices services;
        AudioStreamDesc out = test::Desc(f, 44100, 2, 0x10, dir.File("keep.pss"));
        OutputStream writer;
        EXPECT_FALSE(OpenOutputStream(writer, out, settings, services));
        EXPECT_EQ(services.LastError(), msg::kNotWritable);
        EXPECT_EQ(test::ReadBytes(dir.File("keep.pss")), (std::vector<uint8_t>{7, 7}));
    }
}

}  // namespace
}  // namespace quavern
