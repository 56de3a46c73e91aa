// ffmpeg as an independent peer: it must read what we write, and we must read what it writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "quavern/engine/convert_file.h"
#include "quavern/engine/stream_copy.h"
#include "quavern/formats/byte_order.h"
#include "quavern/formats/detection.h"
#include "quavern/formats/messages.h"
#include "quavern/formats/show_status.h"
#include "quavern/formats/test/format_test_util.h"
#include "quavern/formats/test/pss_builder.h"
#include "tests/support/run_command.h"
#include "tests/support/signals.h"
#include "tests/support/temp_dir.h"

namespace quavern {
namespace {

using testsupport::RunCommand;
using testsupport::ShellQuote;
using test::RecordingServices;

class FfmpegPeer : public testing::Test {
protected:
    void SetUp() override {
        if (!testsupport::ToolAvailable("ffmpeg")) GTEST_SKIP() << "ffmpeg not installed";
    }
    // ffmpeg's decoding of a file as interleaved 16-bit PCM.
    std::vector<int16_t> FfmpegDecode(const std::string& path) {
        std::string raw = dir.File("ffmpeg.raw");
        auto r = RunCommand("ffmpeg -nostdin -loglevel error -y -i " + ShellQuote(path) + " -f s16le -acodec pcm_s16le " +
                            ShellQuote(raw));
        EXPECT_EQ(r.exitCode, 0) << path;
        return test::AsSamples(test::ReadBytes(raw));
    }
    // Our reading of the same file.
    std::vector<int16_t> OurDecode(const std::string& path, AudioStreamDesc* found = nullptr) {
        auto list = std::make_unique<StreamList>();
        AudioStreamDesc in{};
        PlayerSettings settings;
        EXPECT_TRUE(IdentifyInputFile(in, *list, path, "x", settings, services));
        if (found) *found = in;
        return test::AsSamples(test::ReadStream(in, 8192, services));
    }
    testsupport::TempDir dir;
    RecordingServices services;
};

TEST_F(FfmpegPeer, ReadsOurWavVagAndSs2AsWeDo) {
    struct Case {
        AudioFormatId format;
        uint16_t channels;
        uint32_t interleave;
        int rate;
        const char* name;
    };
    const Case cases[] = {
        {FMT_WAV, 2, 0, 44100, "a.wav"},        {FMT_WAV, 1, 0, 22050, "b.wav"},
        {FMT_VAG, 1, 0, 44100, "c.vag"},        {FMT_VAG, 1, 0, 22050, "d.vag"},
        {FMT_SS2_ADPCM, 2, 0x800, 48000, "e.ss2"}, {FMT_SS2_ADPCM, 2, 0x10, 44100, "g.ss2"},
        {FMT_SS2_ADPCM, 2, 0x200, 22050, "h.ss2"},
        // Mono SS2 carries a non-zero interleave field, which ffmpeg needs to read it at all.
        {FMT_SS2_ADPCM, 1, 0x10, 22050, "i.ss2"}, {FMT_SS2_PCM, 1, 0, 32000, "j.ss2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto pcm = testsupport::Sweep(100, 5000, c.rate, 1.0, c.channels);
        AudioStreamDesc out = test::Desc(c.format, c.rate, c.channels, c.interleave, dir.File(c.name));
        ASSERT_TRUE(test::WriteStream(out, test::AsBytes(pcm), 12345 * 4, services));
        auto theirs = FfmpegDecode(dir.File(c.name));
        auto ours = OurDecode(dir.File(c.name));
        ASSERT_FALSE(theirs.empty());
        if (c.format == FMT_WAV || c.format == FMT_SS2_PCM) {
            EXPECT_EQ(theirs, pcm);
            EXPECT_EQ(ours, pcm);
            continue;
        }
        if (c.format == FMT_VAG) {
            // ffmpeg takes the header's last 16 (zero) bytes for a first block: 28 silent samples.
            ASSERT_GT(theirs.size(), 28u);
            EXPECT_EQ(std::vector<int16_t>(theirs.begin(), theirs.begin() + 28), std::vector<int16_t>(28, 0));
            theirs.erase(theirs.begin(), theirs.begin() + 28);
        }
        // ffmpeg decodes up to the end of the data; we stop at the end block or the VAG size.
        size_t n = std::min(theirs.size(), ours.size());
        EXPECT_GE(n + 2u * 28 * c.channels, pcm.size());
        theirs.resize(n);
        ours.resize(n);
        // Two decoders of one bit stream: ffmpeg keeps a rounded integer history, ours an exact one.
        EXPECT_GT(testsupport::SnrDb(theirs, ours), 45.0);
        ours.resize(std::min(n, pcm.size()));  // past the input lies the zero padding of the last block
        EXPECT_GT(testsupport::SnrDb(std::vector<int16_t>(pcm.begin(), pcm.begin() + static_cast<std::ptrdiff_t>(ours.size())), ours), 20.0);
    }
}

TEST_F(FfmpegPeer, WeReadWavFilesFfmpegWrites) {
    for (int channels : {1, 2}) {
        std::string wav = dir.File("ff.wav"), raw = dir.File("ff.raw");
        std::string source = "-f lavfi -i \"sine=frequency=523:sample_rate=32000:duration=1.7\" -ac " + std::to_string(channels);
        ASSERT_EQ(RunCommand("ffmpeg -nostdin -loglevel error -y " + source +
                             " -fflags +bitexact -flags:a +bitexact " + ShellQuote(wav)).exitCode, 0);
        ASSERT_EQ(RunCommand("ffmpeg -nostdin -loglevel error -y " + source + " -f s16le " + ShellQuote(raw)).exitCode, 0);
        AudioStreamDesc in{};
        auto ours = OurDecode(wav, &in);
        EXPECT_EQ(in.frequency, 32000);
        EXPECT_EQ(in.channels, channels);
        EXPECT_EQ(ours, test::AsSamples(test::ReadBytes(raw)));
    }
}

// The samples of a raw file ffmpeg wrote, as 64-bit values (u8, s32le or f32le scaled to doubles).
std::vector<double> RawValues(const std::vector<uint8_t>& bytes, const std::string& kind) {
    std::vector<double> v;
    if (kind == "u8") {
        for (uint8_t b : bytes) v.push_back(b);
    } else if (kind == "s32le") {
        for (size_t i = 0; i + 4 <= bytes.size(); i += 4) v.push_back(static_cast<int32_t>(GetLe32(&bytes[i])));
    } else {
        for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
            uint32_t bits = GetLe32(&bytes[i]);
            float f;
            std::memcpy(&f, &bits, 4);
            v.push_back(f);
        }
    }
    return v;
}

// The written rule, computed here in floating point: nearest value (halves up for integers, to
// the even neighbour for float), clamped; float 1.0 is 32768.
int16_t RuleSample(double x, const std::string& codec) {
    double r;
    if (codec == "pcm_u8")
        r = (x - 128) * 256;
    else if (codec == "pcm_s24le")
        r = std::floor(std::trunc(x / 256) / 256 + 0.5);  // ffmpeg hands 24-bit samples over shifted up by 8
    else if (codec == "pcm_s32le")
        r = std::floor(x / 65536 + 0.5);
    else if (codec == "pcm_s16le")
        r = x / 65536;  // exact: ffmpeg widens 16-bit samples by 16 bits
    else if (codec == "pcm_f32le")
        r = std::nearbyint(x * 32768);
    else
        r = 0;
    return static_cast<int16_t>(std::min(32767.0, std::max(-32768.0, r)));
}

TEST_F(FfmpegPeer, WavOfEverySampleSizeFfmpegWritesReadsByTheRoundingRule) {
    struct Case {
        const char* codec;
        const char* fullKind;  // ffmpeg's raw output that keeps every bit
        uint16_t expectedTag;  // what ffmpeg puts in the format chunk
        int tolerance;         // against ffmpeg's own conversion to 16 bits
    };
    // ffmpeg writes WAVE_FORMAT_EXTENSIBLE above 16 bits; its 32-to-16 conversions truncate, so its
    // own 16-bit samples may differ from the rule by a step; its float conversion is the rule's.
    const Case cases[] = {
        {"pcm_u8", "u8", 1, 0},
        {"pcm_s16le", "s32le", 1, 0},
        {"pcm_s24le", "s32le", 0xFFFE, 1},
        {"pcm_s32le", "s32le", 0xFFFE, 1},
        {"pcm_f32le", "f32le", 0xFFFE, 0},
    };
    for (const Case& c : cases) {
        for (int channels : {1, 2}) {
            if (channels == 1 && std::string(c.codec) != "pcm_s24le") continue;  // ffmpeg runs are slow here
            SCOPED_TRACE(testing::Message() << c.codec << " channels " << channels);
            // Peaks above full scale: integer codecs clip them when writing, float keeps them.
            std::string expr = channels == 1 ? "1.2*sin(2*PI*440*t)+0.001*sin(2*PI*7*t)"
                                             : "1.2*sin(2*PI*440*t)|0.37*sin(2*PI*660*t+1)";
            std::string wav = dir.File("in.wav"), full = dir.File("full.raw"), s16 = dir.File("s16.raw");
            ASSERT_EQ(RunCommand("ffmpeg -nostdin -loglevel error -y -f lavfi -i \"aevalsrc=" + expr +
                                 ":s=32000:d=0.4\" -c:a " + c.codec + " " + ShellQuote(wav)).exitCode, 0);
            ASSERT_EQ(RunCommand("ffmpeg -nostdin -loglevel error -y -i " + ShellQuote(wav) + " -f " + c.fullKind +
                                 " -c:a pcm_" + c.fullKind + " " + ShellQuote(full)).exitCode, 0);
            ASSERT_EQ(RunCommand("ffmpeg -nostdin -loglevel error -y -i " + ShellQuote(wav) + " -f s16le -c:a pcm_s16le " +
                                 ShellQuote(s16)).exitCode, 0);
            auto bytes = test::ReadBytes(wav);
            ASSERT_GT(bytes.size(), 44u);
            EXPECT_EQ(GetLe16(&bytes[20]), c.expectedTag);
            // ffmpeg's default WAV has an information list before the audio.
            std::string text(bytes.begin(), bytes.begin() + 200);
            EXPECT_NE(text.find("LIST"), std::string::npos);
            EXPECT_LT(text.find("LIST"), text.find("data"));

            AudioStreamDesc in{};
            auto ours = OurDecode(wav, &in);
            EXPECT_EQ(in.channels, channels);
            EXPECT_EQ(in.frequency, 32000);
            EXPECT_EQ(in.bitsPerSample, 16);
            auto values = RawValues(test::ReadBytes(full), c.fullKind);
            ASSERT_EQ(ours.size(), values.size());
            std::vector<int16_t> rule;
            for (double x : values) rule.push_back(RuleSample(x, c.codec));
            EXPECT_EQ(ours, rule);
            auto theirs = test::AsSamples(test::ReadBytes(s16));
            ASSERT_EQ(theirs.size(), ours.size());
            int worst = 0;
            for (size_t i = 0; i < ours.size(); ++i) worst = std::max(worst, std::abs(ours[i] - theirs[i]));
            EXPECT_LE(worst, c.tolerance);
            if (std::string(c.codec) == "pcm_f32le") {  // the float peaks above 1.0 are clamped, not wrapped
                EXPECT_EQ(*std::max_element(ours.begin(), ours.end()), 32767);
            }
        }
    }
}

// ffmpeg's RF64 (64-bit sizes in a ds64 chunk) reads as the WAV it is, not as RAW noise.
TEST_F(FfmpegPeer, Rf64WavReadsAsFfmpegDecodesIt) {
    std::string wav = dir.File("rf64.wav");
    ASSERT_EQ(RunCommand("ffmpeg -nostdin -loglevel error -y -f lavfi -i \"sine=frequency=440:sample_rate=44100:duration=0.5\" "
                         "-ac 2 -rf64 always " + ShellQuote(wav)).exitCode, 0);
    auto bytes = test::ReadBytes(wav);
    ASSERT_GT(bytes.size(), 16u);
    ASSERT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RF64");
    AudioStreamDesc in{};
    auto ours = OurDecode(wav, &in);
    EXPECT_EQ(in.format, FMT_WAV);
    EXPECT_EQ(in.channels, 2);
    EXPECT_EQ(in.frequency, 44100);
    EXPECT_EQ(ours, FfmpegDecode(wav));
    EXPECT_EQ(ours.size(), 2u * 22050);
}

TEST_F(FfmpegPeer, SixChannelWavKeepsItsMessage) {
    std::string wav = dir.File("six.wav");
    ASSERT_EQ(RunCommand("ffmpeg -nostdin -loglevel error -y -f lavfi -i \"sine=frequency=440:sample_rate=32000:duration=0.2\" "
                         "-ac 6 -c:a pcm_s24le " + ShellQuote(wav)).exitCode, 0);
    auto list = std::make_unique<StreamList>();
    AudioStreamDesc in{};
    PlayerSettings settings;
    ASSERT_TRUE(IdentifyInputFile(in, *list, wav, "six.wav", settings, services));
    EXPECT_EQ(in.channels, 6);
    InputStream reader;
    EXPECT_FALSE(ShowStatus(OpenInputStream(reader, in), services));
    EXPECT_EQ(services.LastError(), msg::kUnsupportedChannels);
}

// ffmpeg's decoder agrees: the copied blocks decode as the input's, sample for sample.
TEST_F(FfmpegPeer, CopiedBlocksDecodeInFfmpegAsTheInput) {
    // ffmpeg reads no mono SS2 (it wants an interleave), so mono goes VAG to VAG, flags rewritten.
    struct Case {
        uint16_t channels;
        AudioFormatId format;
        uint32_t inInterleave, outInterleave;
        const char* inName;
        const char* name;
        size_t skip;  // ffmpeg's VAG reading starts with the header's last 16 bytes: 28 samples
    };
    const Case cases[] = {
        {2, FMT_SS2_ADPCM, 0x800, 0x200, "in.ss2", "a.ss2", 0},
        {2, FMT_SS2_ADPCM, 0x10, 0x800, "in.ss2", "b.ss2", 0},
        {1, FMT_VAG, 0, 0, "in.vag", "c.vag", 28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto pcm = testsupport::Sweep(100, 9000, 44100, 1.1, c.channels, 14000);
        AudioStreamDesc src = test::Desc(c.format, 44100, c.channels, c.inInterleave, dir.File(c.inName));
        ASSERT_TRUE(test::WriteStream(src, test::AsBytes(pcm), 30000, services));
        auto state = MakePlayerState();
        OurDecode(dir.File(c.inName), &state->input);
        state->output = state->input;
        state->output.format = c.format;
        state->output.interleave = c.outInterleave;
        test::SetPath(state->output, dir.File(c.name));
        ConversionNotes notes;
        ASSERT_TRUE(CopyAdpcmStream(*state, services, &notes));
        // The copy holds what our reader takes from the input: all of the audio, the last block
        // padded to its 28 samples.
        size_t n = static_cast<size_t>(notes.deliveredBytes / 2);
        EXPECT_GE(n, pcm.size());
        auto before = FfmpegDecode(dir.File(c.inName));
        auto after = FfmpegDecode(dir.File(c.name));
        ASSERT_GE(before.size(), c.skip);
        ASSERT_GE(after.size(), c.skip);
        before.erase(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(c.skip));
        after.erase(after.begin(), after.begin() + static_cast<std::ptrdiff_t>(c.skip));
        // Past the copied audio lie end and padding blocks, laid out differently.
        ASSERT_GE(before.size(), n);
        ASSERT_GE(after.size(), n);
        before.resize(n);
        after.resize(n);
        EXPECT_EQ(after, before);
        EXPECT_GT(testsupport::SnrDb(pcm, after), 20.0);
    }
    EXPECT_TRUE(services.errors.empty());
}

// An MPEG-2 program stream from ffmpeg with two audio streams woven in as private-stream packets.
TEST_F(FfmpegPeer, PssFromAnFfmpegProgramStreamListsAndReadsBothStreams) {
    std::string video = dir.File("v.mpg");
    ASSERT_EQ(RunCommand("ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=320x240:rate=25:duration=3 "
                         "-c:v mpeg2video -b:v 3M -f vob " + ShellQuote(video)).exitCode, 0);
    auto mpeg = test::ReadBytes(video);
    ASSERT_GT(mpeg.size(), 4096u);

    auto mono = test::AsBytes(testsupport::Tone(330, 22050, 0.4, 1));
    auto stereoFrames = testsupport::Tone(440, 44100, 0.3, 2);
    stereoFrames.resize(stereoFrames.size() - stereoFrames.size() % 256);  // whole 0x100 runs
    // Stored in runs of 0x100 bytes per channel.
    std::vector<int16_t> runs;
    for (size_t c = 0; c < stereoFrames.size(); c += 256)
        for (int side = 0; side < 2; ++side)
            for (size_t k = 0; k < 128; ++k) runs.push_back(stereoFrames[c + 2 * k + static_cast<size_t>(side)]);
    std::vector<uint8_t> s0 = test::Ss2Head(1, 22050, 1, 0, static_cast<uint32_t>(mono.size()));
    s0.insert(s0.end(), mono.begin(), mono.end());
    auto runBytes = test::AsBytes(runs);
    std::vector<uint8_t> s1 = test::Ss2Head(1, 44100, 2, 0x100, static_cast<uint32_t>(runBytes.size()));
    s1.insert(s1.end(), runBytes.begin(), runBytes.end());

    // Split ffmpeg's stream at its pack headers and put audio packets after each pack's packets.
    std::vector<size_t> packs;
    for (size_t p = 0; p + 4 <= mpeg.size(); ++p)
        if (mpeg[p] == 0 && mpeg[p + 1] == 0 && mpeg[p + 2] == 1 && mpeg[p + 3] == 0xBA) packs.push_back(p);
    test::PssBuilder pss;
    size_t p0 = 0, p1 = 0;
    for (size_t i = 0; i < packs.size(); ++i) {
        size_t end = i + 1 < packs.size() ? packs[i + 1] : mpeg.size();
        pss.bytes.insert(pss.bytes.end(), mpeg.begin() + static_cast<std::ptrdiff_t>(packs[i]), mpeg.begin() + static_cast<std::ptrdiff_t>(end));
        if (i + 1 == packs.size()) break;  // the last pack ends in padding up to the file's end
        for (auto [stream, pos, id] : {std::tuple{&s0, &p0, 0}, std::tuple{&s1, &p1, 1}}) {
            size_t n = std::min<size_t>(0x7E0, stream->size() - *pos);
            if (n == 0) continue;
            pss.Audio(0xA0, static_cast<uint8_t>(id), std::vector<uint8_t>(stream->begin() + static_cast<std::ptrdiff_t>(*pos), stream->begin() + static_cast<std::ptrdiff_t>(*pos + n)));
            *pos += n;
        }
    }
    ASSERT_EQ(p0, s0.size()) << "the video needs more packs to carry the audio";
    ASSERT_EQ(p1, s1.size());
    pss.End();
    test::WriteBytes(dir.File("movie.pss"), pss.bytes);

    auto list = std::make_unique<StreamList>();
    AudioStreamDesc in{};
    PlayerSettings settings;
    ASSERT_TRUE(IdentifyInputFile(in, *list, dir.File("movie.pss"), "movie.pss", settings, services));
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->ids[0], 0);
    EXPECT_EQ(list->ids[1], 1);
    AudioStreamDesc first = list->streams[0], second = list->streams[1];
    EXPECT_EQ(test::ReadStream(first, 3000, services), mono);
    EXPECT_EQ(test::AsSamples(test::ReadStream(second, 5000, services)), stereoFrames);
    EXPECT_TRUE(services.errors.empty());
}

}  // namespace
}  // namespace quavern
