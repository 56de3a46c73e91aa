// ADPCM to ADPCM by block copy: the output decodes exactly as the input, in every layout.
#include "quavern/engine/stream_copy.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "quavern/codec/adpcm_block.h"
#include "quavern/codec/adpcm_decoder.h"
#include "quavern/formats/byte_order.h"
#include "quavern/formats/detection.h"
#include "quavern/formats/test/format_test_util.h"
#include "quavern/formats/test/pss_builder.h"
#include "tests/support/signals.h"
#include "tests/support/temp_dir.h"

namespace quavern {
namespace {

using test::RecordingServices;

// Our encoder's blocks for a tone with noise, as the body of a stereo or mono ADPCM stream.
std::vector<uint8_t> EncodedBody(testsupport::TempDir& dir, uint16_t channels, uint32_t interleave, double seconds) {
    RecordingServices services;
    AudioStreamDesc out = test::Desc(FMT_RAW_ADPCM, 22050, channels, interleave, dir.File("body.raw"));
    auto tone = testsupport::Tone(523, 22050, seconds, channels, 9000);
    auto noise = testsupport::Noise(22050, seconds, channels, 7, 3000);
    // The noise makes repeated blocks unlikely, so a block that is swapped, dropped or doubled
    // shows up in the decoded samples.
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<int16_t>(tone[i] + noise[i]);
    EXPECT_TRUE(test::WriteStream(out, test::AsBytes(tone), 7777, services));
    return test::ReadBytes(dir.File("body.raw"));
}

// The first vector is taken by value, so appending leaves the caller's buffer alone. The encoded
// bodies and headers are reused across several cases.
std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Mono blocks from offset `from` to the first end block, through the decoder alone.
std::vector<int16_t> DecodeMonoBlocks(const std::vector<uint8_t>& file, size_t from) {
    // One decoder serves the whole run, because ADPCM predicts from the samples before it; a new
    // decoder per block would lose that history at each boundary.
    AdpcmDecoder decoder;
    std::vector<int16_t> pcm;
    int16_t block[kSamplesPerBlock];
    // The bound drops an incomplete block at the end of the file. A return of 0 from the decoder
    // ends the loop before that block's samples are appended.
    for (size_t at = from; at + kAdpcmBlockSize <= file.size(); at += kAdpcmBlockSize) {
        if (DecodeMonoChunk(decoder, &file[at], block) == 0) break;
        pcm.insert(pcm.end(), block, block + kSamplesPerBlock);
    }
    return pcm;
}

// Both fixture tests reuse one directory, recorder and player state across their rows. Each row
// must therefore set state->input and state->output again before copying, and recorded errors
// accumulate over the rows.
class StreamCopy : public testing::Test {
protected:
    AudioStreamDesc Identify(const std::string& path) {
        auto list = std::make_unique<StreamList>();
        AudioStreamDesc d{};
        EXPECT_TRUE(IdentifyInputFile(d, *list, path, "x", state->settings, services));
        return d;
    }
    testsupport::TempDir dir;
    RecordingServices services;
    std::unique_ptr<PlayerState> state = MakePlayerState();
};

TEST_F(StreamCopy, EveryLayoutDecodesBitForBitAsTheInput) {
    auto stereo800 = EncodedBody(dir, 2, 0x800, 1.3);
    auto stereo10 = EncodedBody(dir, 2, 0x10, 0.6);
    auto mono = EncodedBody(dir, 1, 0, 0.9);
    // A PSS movie whose stream 0 is stereo ADPCM at interleave 0x800, spread over 0x7E0-byte packets.
    auto pssStream = Concat(test::Ss2Head(16, 22050, 2, 0x800, static_cast<uint32_t>(stereo800.size())), stereo800);
    test::PssBuilder pss;
    // The 40-byte SS2 header travels in the first packet, so the packets do not line up with the
    // audio. The first holds 0x7E0 - 40 = 1976 audio bytes, or 123.5 blocks, and later boundaries
    // also fall in the middle of a block. The reader has to join blocks across packets.
    for (size_t at = 0; at < pssStream.size(); at += 0x7E0) {
        pss.Pack();
        if (at == 0) pss.Packet(0xBB, 12);
        // A video packet comes before the audio in each pack, so the reader must step over data
        // that is not part of the stream.
        pss.Packet(0xE0, 300);
        size_t n = std::min<size_t>(0x7E0, pssStream.size() - at);
        pss.Audio(0xA0, 0, std::vector<uint8_t>(pssStream.begin() + static_cast<std::ptrdiff_t>(at),
                                                pssStream.begin() + static_cast<std::ptrdiff_t>(at + n)));
    }
    pss.End();
    std::vector<uint8_t> vagi(0x800, 0);
    PutTag(&vagi[0], "VAGi");
    PutLe32(&vagi[8], 0x800);
    // The size field holds the bytes of one channel, half the stereo body. It is big-endian like
    // the rate, whereas the interleave at byte 8 is little-endian.
    PutBe32(&vagi[12], static_cast<uint32_t>(stereo800.size() / 2));
    PutBe32(&vagi[16], 22050);
    vagi[0x1E] = 2;
    vagi = Concat(vagi, stereo800);
    std::vector<uint8_t> vagHead(64, 0);
    PutTag(&vagHead[0], "VAGp");
    // The declared size is 16 bytes larger than the blocks that follow, and the copy is still
    // expected to report no missing bytes.
    PutBe32(&vagHead[12], static_cast<uint32_t>(mono.size() + 16));
    PutBe32(&vagHead[16], 22050);

    struct Case {
        const char* name;
        std::vector<uint8_t> input;
        AudioFormatId outFormat;
        uint32_t outInterleave;
    };
    // The rows cover an unchanged interleave, runs split into single blocks, and blocks gathered
    // into longer runs. The 0x30 row has three blocks per run, which is not a power of two, so the
    // position arithmetic needs real division.
    const Case cases[] = {
        {"SS2 0x800 to SS2 0x800", Concat(test::Ss2Head(16, 22050, 2, 0x800, static_cast<uint32_t>(stereo800.size())), stereo800), FMT_SS2_ADPCM, 0x800},
        {"SS2 0x800 to SS2 0x10", Concat(test::Ss2Head(16, 22050, 2, 0x800, static_cast<uint32_t>(stereo800.size())), stereo800), FMT_SS2_ADPCM, 0x10},
        {"SS2 0x10 to RAW 0x1000", Concat(test::Ss2Head(16, 22050, 2, 0x10, static_cast<uint32_t>(stereo10.size())), stereo10), FMT_RAW_ADPCM, 0x1000},
        {"SS2 0x10 to SS2 0x30", Concat(test::Ss2Head(16, 22050, 2, 0x10, static_cast<uint32_t>(stereo10.size())), stereo10), FMT_SS2_ADPCM, 0x30},
        {"PSS to SS2 0x200", pss.bytes, FMT_SS2_ADPCM, 0x200},
        {"VAGi to SS2 0x800", vagi, FMT_SS2_ADPCM, 0x800},
        {"VAG to mono SS2", Concat(vagHead, mono), FMT_SS2_ADPCM, 0},
        {"mono SS2 to VAG", Concat(test::Ss2Head(16, 22050, 1, 0, static_cast<uint32_t>(mono.size())), mono), FMT_VAG, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::WriteBytes(dir.File("in.bin"), c.input);
        state->input = Identify(dir.File("in.bin"));
        // The reference is read through a copy of the descriptor, so state->input reaches the
        // block copy just as Identify left it.
        AudioStreamDesc expectedIn = state->input;
        auto reference = test::AsSamples(test::ReadStream(expectedIn, 10000, services));
        // Without a minimum length, the equality checks below could pass by comparing two empty
        // results.
        ASSERT_GT(reference.size(), 1000u);
        // Starting from the whole input keeps rate and channel count equal, which
        // CanCopyAdpcmBlocks requires. Format, interleave and path are then replaced.
        state->output = state->input;
        state->output.format = c.outFormat;
        state->output.interleave = c.outInterleave;
        test::SetPath(state->output, dir.File("out.bin"));
        ASSERT_TRUE(CanCopyAdpcmBlocks(state->input, state->output));
        ConversionNotes notes;
        ASSERT_TRUE(CopyAdpcmStream(*state, services, &notes));
        // Delivered bytes are counted as decoded 16-bit PCM, not as ADPCM: one 16-byte block
        // counts as 28 samples, or 56 bytes.
        EXPECT_EQ(notes.deliveredBytes, static_cast<int64_t>(reference.size() * 2));
        EXPECT_EQ(notes.missingBytes, 0);
        auto out = test::ReadBytes(dir.File("out.bin"));
        if (c.outFormat == FMT_VAG) {
            // The blocks start after the 64-byte VAG header. Decoding them directly checks the
            // copied data without going through the file reader.
            EXPECT_EQ(DecodeMonoBlocks(out, 64), reference);
            EXPECT_EQ(std::vector<uint8_t>(out.end() - 16, out.end()), std::vector<uint8_t>(kEndBlock.begin(), kEndBlock.end()));
            EXPECT_EQ(out[64 + 1], 4);             // the first block
            // The end block takes up the last 16 bytes, so the last data block begins 32 bytes
            // before the end, and its flag is one byte further.
            EXPECT_EQ(out[out.size() - 32 + 1], 1);  // the last data block
        }
        // Read back as a user would open it: every sample of the input.
        AudioStreamDesc back = Identify(dir.File("out.bin"));
        if (c.outFormat == FMT_RAW_ADPCM) {  // headerless: the shape is the user's to give
            back.channels = state->output.channels;
            back.interleave = state->output.interleave;
            back.frequency = 22050;
        }
        EXPECT_EQ(test::AsSamples(test::ReadStream(back, 4321, services)), reference);
        if (state->output.channels == 2) {
            // Whole chunks; the position after the last data position holds both end blocks.
            size_t header = c.outFormat == FMT_SS2_ADPCM ? 40 : 0;
            // A position is one block per channel, so it decodes to 2 * 28 = 56 samples, and the
            // quotient is also the index of the position just after the data.
            size_t i = c.outInterleave, positions = reference.size() / 56;
            ASSERT_EQ((out.size() - header) % (2 * i), 0u);
            // Finds the chunk and the place within its run. With an interleave of 0x30 and 100
            // positions, a run has 3 blocks, so chunk is 33 and j is 1. After a 40-byte header,
            // left is 40 + 33 * 96 + 16 = 3224, and the right block lies 48 bytes later. When the
            // data fills its last chunk, j is 0 and the end blocks open a new one.
            size_t chunk = positions / (i / 16), j = positions % (i / 16);
            size_t left = header + chunk * 2 * i + 16 * j;
            EXPECT_EQ(std::vector<uint8_t>(out.begin() + static_cast<std::ptrdiff_t>(left), out.begin() + static_cast<std::ptrdiff_t>(left + 16)),
                      std::vector<uint8_t>(kEndBlock.begin(), kEndBlock.end()));
            // The right channel's block sits one interleave after the left one. Its flag is
            // compared here, while the left block is compared in full.
            EXPECT_EQ(out[left + i + 1], kEndBlockFlag);
            EXPECT_EQ(out[header + 1], 6);  // first position, stereo, extended flags
            EXPECT_EQ(out[header + i + 1], 6);
        }
        EXPECT_TRUE(services.errors.empty()) << services.LastError();
    }
}

TEST_F(StreamCopy, CutAndEmptyInputsAreCountedAndWriteNoStrayBlocks) {
    auto body = EncodedBody(dir, 2, 0x200, 0.5);
    struct Case {
        const char* name;
        uint32_t declared;
        size_t present;
        int64_t missing;
    };
    // The missing count is the declared size minus the bytes present. A stereo chunk is 0x400
    // bytes here, so cutting 0x700 from whole chunks leaves 0x100 bytes in the last one: sixteen
    // left blocks with no right partners.
    const Case cases[] = {
        // The cut leaves half of one channel's run of a chunk before the end blocks.
        {"cut inside the audio", static_cast<uint32_t>(body.size()), body.size() - 0x700, 0x700},
        {"no audio", 0, 0, 0},
        {"declared but absent", 0x800, 0, 0x800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The header's declared size is chosen separately from the bytes that follow, which is how
        // a row promises audio that the file lacks.
        auto file = Concat(test::Ss2Head(16, 22050, 2, 0x200, c.declared),
                           std::vector<uint8_t>(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(c.present)));
        test::WriteBytes(dir.File("in.ss2"), file);
        state->input = Identify(dir.File("in.ss2"));
        AudioStreamDesc copyIn = state->input;
        auto reference = test::AsSamples(test::ReadStream(copyIn, 10000, services));
        state->output = state->input;
        state->output.format = FMT_SS2_ADPCM;
        test::SetPath(state->output, dir.File("out.ss2"));
        ConversionNotes notes;
        // Short or absent audio is no failure: the copy returns true and the shortfall appears in
        // the notes.
        ASSERT_TRUE(CopyAdpcmStream(*state, services, &notes));
        EXPECT_EQ(notes.missingBytes, c.missing);
        EXPECT_EQ(notes.deliveredBytes, static_cast<int64_t>(reference.size() * 2));
        AudioStreamDesc back = Identify(dir.File("out.ss2"));
        EXPECT_EQ(test::AsSamples(test::ReadStream(back, 10000, services)), reference);
        // With no decoded samples there is no last data position, so end blocks must not be
        // written either.
        if (reference.empty()) {
            EXPECT_EQ(test::ReadBytes(dir.File("out.ss2")).size(), 40u);  // the header only
        }
    }
    EXPECT_TRUE(services.errors.empty()) << services.LastError();
}

// Relative to an accepted pair, the refusals change the rate, the channel count, the input coding
// or the output format. PSS and VAGi are accepted as sources, whereas VAS is refused as a target.
// The interleave is the same throughout; copying between different interleaves is covered by the
// layout test.
TEST(CanCopyAdpcmBlocks, OnlyAdpcmToAdpcmOfTheSameShape) {
    auto d = [](AudioFormatId f, int32_t rate, uint16_t ch) { return test::Desc(f, rate, ch, 0x800); };
    EXPECT_TRUE(CanCopyAdpcmBlocks(d(FMT_PSS_ADPCM, 48000, 2), d(FMT_SS2_ADPCM, 48000, 2)));
    EXPECT_TRUE(CanCopyAdpcmBlocks(d(FMT_VAGI, 48000, 2), d(FMT_RAW_ADPCM, 48000, 2)));
    EXPECT_FALSE(CanCopyAdpcmBlocks(d(FMT_SS2_ADPCM, 48000, 2), d(FMT_SS2_ADPCM, 44100, 2)));
    EXPECT_FALSE(CanCopyAdpcmBlocks(d(FMT_SS2_ADPCM, 48000, 2), d(FMT_SS2_ADPCM, 48000, 1)));
    EXPECT_FALSE(CanCopyAdpcmBlocks(d(FMT_SS2_PCM, 48000, 2), d(FMT_SS2_ADPCM, 48000, 2)));
    EXPECT_FALSE(CanCopyAdpcmBlocks(d(FMT_SS2_ADPCM, 48000, 2), d(FMT_WAV, 48000, 2)));
    EXPECT_FALSE(CanCopyAdpcmBlocks(d(FMT_SS2_ADPCM, 48000, 2), d(FMT_VAS, 48000, 2)));
}

}  // namespace
}  // namespace quavern
