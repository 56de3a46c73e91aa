// Truncated, corrupted and oversized files of every format, through detection and conversion:
// each ends in a clear error or a correct result, never a crash, a hang or invented audio.
#include <gtest/gtest.h>

#include <memory>

#include "quavern/engine/convert_file.h"
#include "quavern/formats/byte_order.h"
#include "quavern/formats/detection.h"
#include "quavern/formats/test/format_test_util.h"
#include "quavern/formats/test/pss_builder.h"
#include "tests/support/signals.h"
#include "tests/support/temp_dir.h"

namespace quavern {
namespace {

using test::RecordingServices;

// Well-formed files of each kind, written by the engine (or built here for the containers).
struct Samples {
    // The folder belongs to the caller and has to outlive this struct.
    testsupport::TempDir& dir;
    // A 300 Hz tone of 0.3 s goes through the engine's own writer and the finished file's bytes
    // are handed back. The next call reuses the name "sample", which is fine because the earlier
    // bytes are already in memory.
    std::vector<uint8_t> Written(AudioFormatId format, uint16_t channels, uint32_t interleave) {
        RecordingServices services;
        AudioStreamDesc out = test::Desc(format, 22050, channels, interleave, dir.File("sample"));
        EXPECT_TRUE(test::WriteStream(out, test::AsBytes(testsupport::Tone(300, 22050, 0.3, channels)), 5000, services));
        return test::ReadBytes(dir.File("sample"));
    }
    // The audio is split over two packets: the first carries a 40-byte header and 0x400 bytes, the
    // second another 0x400, together the 0x800 that the header declares. A reader has to join them
    // across a pack header to get it all.
    std::vector<uint8_t> Pss() {
        test::PssBuilder b;
        b.Pack();
        b.Packet(0xBB, 12);
        auto payload = test::Ss2Head(16, 22050, 2, 0x10, 0x800);
        payload.resize(40 + 0x400, 0);
        b.Audio(0xA0, 0, payload);
        b.Pack();
        b.Audio(0xA0, 0, std::vector<uint8_t>(0x400, 0));
        b.End();
        return b.bytes;
    }
    // A 2048-byte header with the entry's size at offset 0 and its frequency at offset 4, then
    // 0x400 zero bytes of audio: 3072 bytes in all.
    std::vector<uint8_t> Vas() {
        std::vector<uint8_t> v(2048 + 0x400, 0);
        PutLe32(&v[0], 0x400);
        PutLe32(&v[4], 22050);
        return v;
    }
    std::vector<uint8_t> Stz() {
        std::vector<uint8_t> v(3 * 2048, 0);
        PutLe32(&v[4], 22050);
        v[2048 + 48] = 1;
        v[4096 + 48] = 1;
        return v;
    }
};

// apply edits the bytes in place. It is a plain function pointer, so the lambdas in the table
// can't capture anything.
struct Mutation {
    const char* name;
    void (*apply)(std::vector<uint8_t>&);
};

// The size is tested first, so fewer than 4 bytes match no tag instead of being read past their
// end.
bool Starts(const std::vector<uint8_t>& b, const char* tag) { return b.size() >= 4 && HasTag(b.data(), tag); }
// A field that doesn't fit whole is left alone: a write at offset 40 needs at least 44 bytes.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    if (b.size() >= at + 4) PutLe32(&b[at], v);
}

// Mutations don't add up, since each starts from a fresh copy of the sample. One aimed at a tag
// the sample lacks may change nothing, and the intact file is then converted again. The flips
// start at byte 4 to keep the tag, and their step of 7 shares no factor with the 16-byte ADPCM
// block, so they wander over all positions in a block.
const Mutation kMutations[] = {
    {"intact", [](std::vector<uint8_t>&) {}},
    {"cut to 3 bytes", [](std::vector<uint8_t>& b) { b.resize(std::min<size_t>(b.size(), 3)); }},
    {"cut to 50 bytes", [](std::vector<uint8_t>& b) { b.resize(std::min<size_t>(b.size(), 50)); }},
    {"cut in half", [](std::vector<uint8_t>& b) { b.resize(b.size() / 2); }},
    {"cut by one byte", [](std::vector<uint8_t>& b) { b.resize(b.size() - 1); }},
    {"declared sizes maxed", [](std::vector<uint8_t>& b) {
         if (Starts(b, "RIFF")) Put32(b, 40, 0xFFFFFFFFu);
         else if (Starts(b, "SShd")) Put32(b, 36, 0xFFFFFFFFu);
         else if (Starts(b, "VAGp")) Put32(b, 12, 0xFFFFFFFFu);
         else Put32(b, 0, 0xFFFFFFFFu);  // VAS entry size; other kinds become headerless
     }},
    {"frequency zero", [](std::vector<uint8_t>& b) {
         // The fallback, offset 4, is where the VAS and STZ samples keep their frequency; in the
         // raw sample the same write lands in the audio.
         Put32(b, Starts(b, "RIFF") ? 24 : Starts(b, "SShd") ? 12 : Starts(b, "VAGp") ? 16 : 4, 0);
     }},
    {"six channels", [](std::vector<uint8_t>& b) {
         // The channel count is a little-endian 16-bit field whose high byte is already 0, so
         // setting the low byte is enough.
         if (Starts(b, "RIFF") && b.size() > 22) b[22] = 6;
         if (Starts(b, "SShd")) Put32(b, 16, 6);
     }},
    {"interleave huge", [](std::vector<uint8_t>& b) { if (Starts(b, "SShd")) Put32(b, 20, 0x7FFFFFF0u); }},
    {"header body pointing far away", [](std::vector<uint8_t>& b) { if (Starts(b, "SShd")) Put32(b, 4, 0x10000); }},
    {"bytes flipped", [](std::vector<uint8_t>& b) { for (size_t i = 4; i < b.size(); i += 7) b[i] ^= 0xA5; }},
};

TEST(BadInput, EveryFormatEndsInAClearErrorOrACorrectResult) {
    testsupport::TempDir dir;
    Samples make{dir};
    struct Source {
        const char* name;
        const char* title;
        std::vector<uint8_t> bytes;
    };
    const Source sources[] = {
        {"wav", "in.wav", make.Written(FMT_WAV, 2, 0)},
        {"ss2 pcm", "in.ss2", make.Written(FMT_SS2_PCM, 2, 0x100)},
        {"ss2 adpcm", "in.ss2", make.Written(FMT_SS2_ADPCM, 2, 0x200)},
        {"vag", "in.vag", make.Written(FMT_VAG, 1, 0)},
        {"raw adpcm", "in.raw", make.Written(FMT_RAW_ADPCM, 2, 0x800)},
        {"pss", "in.pss", make.Pss()},
        {"vas", "in.vas", make.Vas()},
        {"stz", "in.stz", make.Stz()},
    };
    for (const Source& source : sources) {
        for (const Mutation& m : kMutations) {
            SCOPED_TRACE(testing::Message() << source.name << ", " << m.name);
            std::vector<uint8_t> bytes = source.bytes;
            m.apply(bytes);
            std::string path = dir.File(source.title);
            test::WriteBytes(path, bytes);
            auto state = MakePlayerState();
            RecordingServices services;
            // Being refused at detection is an accepted ending, provided that a message was shown.
            if (!IdentifyInputFile(state->input, state->streams, path, source.title, state->settings, services)) {
                EXPECT_FALSE(services.errors.empty());  // refused with a message
                continue;
            }
            state->output = test::Desc(FMT_WAV, state->input.frequency, 2, 0, dir.File("out.wav"));
            // The output rate is fixed whatever the mutation did to the input's, so the length
            // bound below can use 22050 * 4 bytes a second.
            state->output.frequency = 22050;
            bool converted = ConvertFile(*state, services);
            // This catches both a silent failure and a success that showed an error.
            EXPECT_EQ(converted, services.errors.empty());
            EXPECT_EQ(test::ReadBytes(path), bytes);  // the input is never touched
            if (!converted) continue;
            // Nothing invented: at most what the file's bytes can decode to, resampled to 22050 Hz stereo.
            double inputSeconds = static_cast<double>(bytes.size()) * 3.5 /
                                  (2.0 * state->input.channels * std::max(state->input.frequency, 1));
            // The factor 3.5 is the ADPCM expansion, 16 bytes to 28 samples or 56 bytes, and is
            // generous for PCM; one more second is slack. The intact WAV has 44 + 26460 = 26504
            // bytes, so 1.05 s plus 1 s allows 180964 bytes, against 26460 of real audio.
            EXPECT_LE(static_cast<double>(state->output.dataSize), (inputSeconds + 1.0) * 22050 * 4) << bytes.size();
        }
    }
}

}  // namespace
}  // namespace quavern
