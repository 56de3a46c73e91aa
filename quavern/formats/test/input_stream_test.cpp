/*
 * Writes small files into a temporary directory, describes them with an AudioStreamDesc and checks
 * the PCM bytes the input stream delivers. Most cases go through test::ReadStream, which can hand
 * back the byte count of each call and the final cursor; others open, read and close the stream
 * themselves to look at its state between calls. ADPCM input comes from one encoding helper, and
 * where samples matter they are compared with the codec's own decoding. Refusals come back from
 * the open call as a status, which ShowStatus turns into an error recorded by the services.
 */
#include "quavern/formats/input_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "quavern/codec/adpcm_block.h"
#include "quavern/codec/adpcm_decoder.h"
#include "quavern/codec/adpcm_encoder.h"
#include "quavern/formats/messages.h"
#include "quavern/formats/show_status.h"
#include "quavern/formats/stream_rules.h"
#include "quavern/formats/test/format_test_util.h"
#include "tests/support/signals.h"
#include "tests/support/temp_dir.h"

namespace quavern {
namespace {

using test::RecordingServices;

// The rate is fixed at 44100, so a test that needs another one overwrites frequency afterwards.
// Offset and size are not compared with the file here, which lets tests declare far more data than
// exists.
AudioStreamDesc InputOf(const std::string& path, AudioFormatId format, uint16_t channels, uint32_t interleave,
                        int64_t offset, int64_t size) {
    AudioStreamDesc d = test::Desc(format, 44100, channels, interleave, path);
    d.dataOffset = offset;
    d.dataSize = size;
    return d;
}

// Mono ADPCM blocks of a tone, encoded block by block, followed by `tail` extra bytes.
std::vector<uint8_t> MonoBlocks(size_t blocks, bool endBlock) {
    // The tone must hold at least blocks * 28 samples, because the copy in the loop does no bounds
    // check.
    auto pcm = testsupport::Tone(440, 44100, 1.0, 1);
    AdpcmEncoder encoder;
    // Reset once, outside the loop: the blocks form one continuous stream, and a decoder that runs
    // through them in order carries its state across them in the same way.
    encoder.Reset(false, 16);
    std::vector<uint8_t> out;
    for (size_t b = 0; b < blocks; ++b) {
        uint8_t block[16];
        int16_t staging[28];
        // Block b takes samples 28b to 28b + 27, so block 2 starts at sample 56. Those 28 samples
        // are the 56 bytes passed to the encoder, which turns them into 16.
        std::copy(pcm.begin() + static_cast<std::ptrdiff_t>(b * 28), pcm.begin() + static_cast<std::ptrdiff_t>(b * 28 + 28), staging);
        EncodeMonoChunk(encoder, staging, 56, block);
        out.insert(out.end(), block, block + 16);
    }
    // The only possible tail is the end block, so MonoBlocks(2, true) gives 48 bytes.
    if (endBlock) out.insert(out.end(), kEndBlock.begin(), kEndBlock.end());
    return out;
}

TEST(InputStream, PlainStreamDeliversWhatIsAskedAndFinishesOnTheLastBytes) {
    testsupport::TempDir dir;
    // The audio is the ten bytes from offset 2. The pairs of 9 around it would show up in the
    // result if the reader started early or ran on.
    std::vector<uint8_t> bytes = {9, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 9, 9};
    test::WriteBytes(dir.File("a.wav"), bytes);
    AudioStreamDesc in = InputOf(dir.File("a.wav"), FMT_WAV, 1, 0, 2, 10);
    // Each request gets exactly its size until the audio runs out, odd sizes included.
    struct Case {
        size_t wanted;
        std::vector<size_t> counts;
    };
    for (const Case& c : {Case{4, {4, 4, 2}}, Case{3, {3, 3, 3, 1}}, Case{1, std::vector<size_t>(10, 1)}}) {
        SCOPED_TRACE(c.wanted);
        RecordingServices services;
        std::vector<size_t> counts;
        auto got = test::ReadStream(in, c.wanted, services, &counts);
        // Comparing the whole list also rules out a trailing 0: the stream must count as finished
        // once the tenth byte is out, without another empty call.
        EXPECT_EQ(counts, c.counts);
        EXPECT_EQ(got, std::vector<uint8_t>(bytes.begin() + 2, bytes.begin() + 12));
    }
}

TEST(InputStream, LargeRequestGetsTheRestAndFinishes) {
    testsupport::TempDir dir;
    test::WriteBytes(dir.File("a.raw"), std::vector<uint8_t>(1000, 3));
    AudioStreamDesc in = InputOf(dir.File("a.raw"), FMT_RAW_PCM, 2, 0, 0, 1000);
    RecordingServices services;
    std::vector<size_t> counts;
    test::ReadStream(in, 48000, services, &counts);
    // A single count means that the short delivery and the finished state arrive together,
    // although 48000 bytes were asked for.
    EXPECT_EQ(counts, std::vector<size_t>{1000});
}

TEST(InputStream, MonoAdpcmKeepsUndeliveredBytesForTheNextCall) {
    testsupport::TempDir dir;
    auto blocks = MonoBlocks(4, false);
    test::WriteBytes(dir.File("a.raw"), blocks);
    AudioStreamDesc in = InputOf(dir.File("a.raw"), FMT_RAW_ADPCM, 1, 16, 0, static_cast<int64_t>(blocks.size()));
    RecordingServices services;
    InputStream reader;
    ASSERT_TRUE(ShowStatus(OpenInputStream(reader, in), services));
    std::vector<uint8_t> first(100), rest(200);
    // A block decodes to 56 bytes, so 100 bytes need two blocks, 112 bytes, and 12 are left over.
    EXPECT_EQ(ReadInputStream(reader, first.data(), 100), 100u);
    EXPECT_EQ(reader.cursor.pos, 32);  // two blocks taken, 12 bytes kept
    // Both the two unread blocks and the 12 kept bytes are still owed at this point.
    EXPECT_FALSE(InputStreamFinished(reader));
    EXPECT_EQ(ReadInputStream(reader, rest.data(), 200), 124u);  // 12 kept + two more blocks
    EXPECT_TRUE(InputStreamFinished(reader));
    CloseInputStream(reader);

    // Reference: the codec's own decoding of the four blocks.
    AdpcmDecoder decoder;
    std::vector<int16_t> expected(4 * 28);
    // One decoder runs through all four blocks because ADPCM prediction depends on the samples
    // before. Byte 100 falls inside the second block, so a byte lost or repeated between the two
    // calls would shift everything after it.
    for (size_t b = 0; b < 4; ++b) DecodeMonoChunk(decoder, &blocks[b * 16], &expected[b * 28]);
    std::vector<uint8_t> all(first);
    all.insert(all.end(), rest.begin(), rest.begin() + 124);
    EXPECT_EQ(test::AsSamples(all), expected);
}

TEST(InputStream, EndBlockFinishesTheStreamAndNothingAfterItIsDelivered) {
    testsupport::TempDir dir;
    auto blocks = MonoBlocks(2, true);
    auto junk = MonoBlocks(3, false);  // audio after the end block must not be delivered
    blocks.insert(blocks.end(), junk.begin(), junk.end());
    test::WriteBytes(dir.File("a.raw"), blocks);
    // The declared size covers the junk too, so only the end block can stop the reader before it.
    AudioStreamDesc in = InputOf(dir.File("a.raw"), FMT_RAW_ADPCM, 1, 16, 0, static_cast<int64_t>(blocks.size()));
    RecordingServices services;
    std::vector<size_t> counts;
    // 112 bytes are exactly two decoded blocks, so the first call is satisfied without reaching
    // the end block.
    auto got = test::ReadStream(in, 112, services, &counts);
    EXPECT_EQ(got.size(), 112u);
    // The end block is read in the second call, which delivers nothing and finishes.
    EXPECT_EQ(counts, (std::vector<size_t>{112, 0}));
}

TEST(InputStream, StereoRawPcmRunsBecomeFrames) {
    testsupport::TempDir dir;
    std::vector<int16_t> file;
    for (int chunk = 0; chunk < 2; ++chunk) {
        for (int k = 0; k < 256; ++k) file.push_back(static_cast<int16_t>(chunk * 1000 + k));        // left run
        for (int k = 0; k < 256; ++k) file.push_back(static_cast<int16_t>(-(chunk * 1000 + k)));     // right run
    }
    test::WriteBytes(dir.File("a.raw"), test::AsBytes(file));
    AudioStreamDesc in = InputOf(dir.File("a.raw"), FMT_RAW_PCM, 2, 0x200, 0, 0x800);
    RecordingServices services;
    // 1000 bytes are 250 frames while a chunk holds 256, so the requests do not line up with the
    // chunks and frames must carry over between calls.
    auto frames = test::AsSamples(test::ReadStream(in, 1000, services));
    ASSERT_EQ(frames.size(), 1024u);
    for (int chunk = 0; chunk < 2; ++chunk) {
        for (int k = 0; k < 256; ++k) {
            // For chunk 1 and k = 3 this is frame 259, whose samples 518 and 519 must be 1003 and
            // -1003.
            size_t f = static_cast<size_t>(chunk * 256 + k);
            EXPECT_EQ(frames[2 * f], chunk * 1000 + k);
            EXPECT_EQ(frames[2 * f + 1], -(chunk * 1000 + k));
        }
    }
}

TEST(InputStream, StereoAdpcmWithPartialLastChunkEndsAfterIt) {
    testsupport::TempDir dir;
    // Three chunks of 2 x 0x20 bytes on file; the data size says two and a half.
    std::vector<uint8_t> file = MonoBlocks(12, false);
    test::WriteBytes(dir.File("a.raw"), file);
    // 160 of the 192 bytes on file. The third chunk starts inside the declared size, at 128, and
    // is therefore read whole.
    AudioStreamDesc in = InputOf(dir.File("a.raw"), FMT_RAW_ADPCM, 2, 0x20, 0, 0x40 * 2 + 0x20);
    RecordingServices services;
    ReadCursor end;
    auto got = test::ReadStream(in, 1000, services, nullptr, &end);
    EXPECT_EQ(got.size(), 3u * 2 * 2 * 56);  // three chunks of 2 blocks per channel, each block 28 frames
    EXPECT_EQ(end.pos, 3 * 0x40);            // it did not read on
}

// The largest interleave the reader takes, on a file holding a few left blocks: one chunk of
// zero-completed blocks, the left channel's blocks decoded, everything after them silent. One
// step more is refused.
TEST(InputStream, LargestInterleaveReadsOneZeroCompletedChunk) {
    testsupport::TempDir dir;
    const std::vector<uint8_t> file = MonoBlocks(4, false);
    test::WriteBytes(dir.File("a.raw"), file);
    // The huge declared size leaves the end of the file as the only limit.
    AudioStreamDesc in = InputOf(dir.File("a.raw"), FMT_RAW_ADPCM, 2, kMaxInterleave, 0, int64_t{1} << 40);
    RecordingServices services;
    auto frames = test::AsSamples(test::ReadStream(in, 65536, services));
    EXPECT_TRUE(services.errors.empty());
    // Each channel's run holds kMaxInterleave / 16 blocks of 28 frames, and each frame has two
    // samples.
    ASSERT_EQ(frames.size(), 2 * (kMaxInterleave / 16) * 28);
    AdpcmDecoderState state;
    for (size_t b = 0; b < 4; ++b) {
        int16_t expected[28];
        DecodeAdpcmBlock(file.data() + 16 * b, state, expected, 1);
        // Left samples sit at the even positions, so sample k of block b is at 2 * (28b + k).
        for (size_t k = 0; k < 28; ++k) ASSERT_EQ(frames[2 * (28 * b + k)], expected[k]) << b << " " << k;
    }
    EXPECT_TRUE(std::all_of(frames.begin() + 2 * 4 * 28, frames.end(), [](int16_t v) { return v == 0; }));
    // The right run starts kMaxInterleave bytes into the chunk, past the 64 bytes on file, so it
    // is silent even where the left channel has audio.
    for (size_t f = 0; f < 4 * 28; ++f) ASSERT_EQ(frames[2 * f + 1], 0);

    // A step of 16 is one whole ADPCM block, so the value is refused for its size and not for its
    // alignment.
    in.interleave = kMaxInterleave + 16;
    InputStream reader;
    EXPECT_FALSE(ShowStatus(OpenInputStream(reader, in), services));
    EXPECT_EQ(services.LastError(), msg::kUnsupportedInterleave);
}

// Declared sizes larger than the file: the stream ends at the end of the file, nothing invented
// beyond the zero-filled remainder of a last cut-off chunk.
TEST(InputStream, DeclaredSizeBeyondTheFileStopsAtItsEnd) {
    testsupport::TempDir dir;
    test::WriteBytes(dir.File("a.bin"), std::vector<uint8_t>(100, 0x21));
    struct Case {
        AudioFormatId format;
        uint16_t channels;
        uint32_t interleave;
        size_t expected;
    };
    const Case cases[] = {
        {FMT_WAV, 2, 0, 100},
        {FMT_RAW_PCM, 2, 0x20, 128},     // 100 bytes make two chunks of 0x40, the second zero-completed
        {FMT_RAW_ADPCM, 1, 16, 7 * 56},  // 6 whole blocks and one cut-off block
        {FMT_VAG, 1, 0, 7 * 56},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        AudioStreamDesc in = InputOf(dir.File("a.bin"), c.format, c.channels, c.interleave, 0, int64_t{1} << 40);
        RecordingServices services;
        auto got = test::ReadStream(in, 4096, services);
        EXPECT_EQ(got.size(), c.expected);
        // Running into the end of the file counts as a normal end, not as a failed read.
        EXPECT_TRUE(services.errors.empty());
    }
}

TEST(InputStream, RefusesShapesTheReaderCannotHandle) {
    testsupport::TempDir dir;
    // The file exists and holds the declared 100 bytes, so each refusal can only come from the
    // shape.
    test::WriteBytes(dir.File("a.wav"), std::vector<uint8_t>(100, 0));
    struct Case {
        uint16_t channels;
        int32_t frequency;
        AudioFormatId format;
        uint32_t interleave;
        const char* message;
    };
    // 0xFFFFFFF0 is a multiple of 16, so an alignment check alone would let it pass, and doubling
    // it for two channels overflows 32 bits.
    const Case cases[] = {
        {6, 44100, FMT_WAV, 0, msg::kUnsupportedChannels},
        {0, 44100, FMT_WAV, 0, msg::kUnsupportedChannels},
        {2, 0, FMT_WAV, 0, msg::kUnsupportedFrequency},
        {2, 44100, FMT_SS2_ADPCM, 0, msg::kUnsupportedInterleave},
        {2, 44100, FMT_SS2_ADPCM, 0xFFFFFFF0u, msg::kUnsupportedInterleave},
    };
    for (const Case& c : cases) {
        AudioStreamDesc in = InputOf(dir.File("a.wav"), c.format, c.channels, c.interleave, 0, 100);
        in.frequency = c.frequency;
        RecordingServices services;
        InputStream reader;
        EXPECT_FALSE(ShowStatus(OpenInputStream(reader, in), services));
        // A refused stream counts as finished, so a loop that reads until the end stops at once.
        EXPECT_TRUE(InputStreamFinished(reader));
        EXPECT_EQ(services.LastError(), c.message);
    }
}

TEST(InputStream, MissingFileIsReportedWithItsReason) {
    testsupport::TempDir dir;
    AudioStreamDesc in = InputOf(dir.File("gone.wav"), FMT_WAV, 2, 0, 44, 100);
    RecordingServices services;
    InputStream reader;
    EXPECT_FALSE(ShowStatus(OpenInputStream(reader, in), services));
    // Opening only returns the status; the one recorded error is the one ShowStatus makes from it.
    ASSERT_EQ(services.errors.size(), 1u);
    EXPECT_EQ(services.errors[0].message, msg::kUnableOpenInput);
    EXPECT_TRUE(services.errors[0].withReason);
    EXPECT_EQ(services.errors[0].code, 2u);  // ENOENT and ERROR_FILE_NOT_FOUND are both 2
}

}  // namespace
}  // namespace quavern
