// WAV files as other programs write them: chunks in any order, padding, extensible headers and
// samples of 8, 24 and 32 bits and float, all read as 16-bit PCM.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "quavern/formats/byte_order.h"
#include "quavern/formats/detection.h"
#include "quavern/formats/header_formats.h"
#include "quavern/formats/messages.h"
#include "quavern/formats/show_status.h"
#include "quavern/formats/test/format_test_util.h"
#include "quavern/formats/wav_samples.h"
#include "tests/support/temp_dir.h"

namespace quavern {
namespace {

using test::RecordingServices;

// Low byte first, cutting off what does not fit: Le(0xFFFF80, 3) gives 80 FF FF. bytes must not
// exceed 4, since shifting a 32-bit value by 32 or more is undefined.
std::vector<uint8_t> Le(uint32_t v, int bytes) {
    std::vector<uint8_t> b;
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return b;
}

// Input for Riff, which copies id as it stands, so it must be four characters long, trailing space
// included, as in "fmt ".
struct Chunk {
    std::string id;
    std::vector<uint8_t> body;
    bool pad = true;               // an odd body is followed by its pad byte
    // Negative means the real body size is written. The 64-bit type lets 0xFFFFFFFF be an override
    // and not be mistaken for -1.
    int64_t sizeOverride = -1;     // a size field that lies
};

// "fmt " body: tag, channels, rate, bits (block align and byte rate as they should be).
std::vector<uint8_t> FmtBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
    std::vector<uint8_t> b;
    auto add = [&](uint32_t v, int n) {
        auto x = Le(v, n);
        b.insert(b.end(), x.begin(), x.end());
    };
    // Multiplied before dividing, so sizes that are not whole bytes still give a usable value:
    // stereo at 4 bits gives 1, at 20 bits 5.
    uint16_t align = static_cast<uint16_t>(channels * bits / 8);
    // The comma operator runs left to right, so the fields land in file order and make up 16
    // bytes.
    add(tag, 2), add(channels, 2), add(rate, 4), add(rate * align, 4), add(align, 2), add(bits, 2);
    return b;
}

// WAVE_FORMAT_EXTENSIBLE: 40 bytes, sub-format code in the GUID's first two bytes.
std::vector<uint8_t> ExtensibleBody(uint16_t subFormat, uint16_t channels, uint32_t rate, uint16_t bits,
                                    bool waveGuid = true) {
    std::vector<uint8_t> b = FmtBody(0xFFFE, channels, rate, bits);
    auto add = [&](uint32_t v, int n) {
        auto x = Le(v, n);
        b.insert(b.end(), x.begin(), x.end());
    };
    // The 22 counts what follows it: 2 bytes of valid bits, a 4-byte speaker mask and the 16-byte
    // GUID. With the 16 bytes of the base and the 2 of this count that makes 40.
    add(22, 2), add(bits, 2), add(channels == 1 ? 4 : 3, 4), add(subFormat, 2);
    const uint8_t tail[14] = {0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    b.insert(b.end(), tail, tail + 14);
    // Changes the last GUID byte and leaves the sub-format code intact, so a reader that looked at
    // the code alone would wrongly accept the file.
    if (!waveGuid) b.back() ^= 0xFF;
    return b;
}

// Writes the chunks in the given order, then sets the RIFF size from the real file length, even
// where a chunk size is overridden. A test that wants another RIFF size must overwrite offset 4
// afterwards.
std::vector<uint8_t> Riff(const std::vector<Chunk>& chunks) {
    std::vector<uint8_t> f = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    for (const Chunk& c : chunks) {
        f.insert(f.end(), c.id.begin(), c.id.end());
        auto size = Le(c.sizeOverride >= 0 ? static_cast<uint32_t>(c.sizeOverride) : static_cast<uint32_t>(c.body.size()), 4);
        f.insert(f.end(), size.begin(), size.end());
        f.insert(f.end(), c.body.begin(), c.body.end());
        // Padding follows the real body length, not the overridden size. The pad byte is left out
        // of the chunk's own size but counts in the RIFF size.
        if (c.pad && c.body.size() % 2) f.push_back(0);
    }
    PutLe32(&f[4], static_cast<uint32_t>(f.size() - 8));
    return f;
}

std::vector<uint8_t> Samples16(const std::vector<int16_t>& s) { return test::AsBytes(s); }

TEST(StoredSampleTo16, RoundsToNearestAndClampsByHand) {
    struct Case {
        StoredSample kind;
        std::vector<uint8_t> bytes;
        int16_t expected;
    };
    // Copies the bit pattern of the float, which a cast would convert to an integer; Le then
    // stores it low byte first whatever the host's order.
    auto f32 = [](float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        return Le(bits, 4);
    };
    // Integer rows expect halves to round upwards: for 24 bits that is adding 0x80 and shifting
    // right by 8, so 0xFFFF80 (-128) gives 0 and 0xFFFF7F (-129) gives -1. Bytes are centred on
    // 128 and multiplied by 256, which is why 0xFF reaches just 32512. Floats are scaled by 32768,
    // rounded with halves to even and clamped; NaN becomes silence.
    const Case cases[] = {
        {SAMPLE_U8, {0x00}, -32768},
        {SAMPLE_U8, {0x80}, 0},
        {SAMPLE_U8, {0xFF}, 32512},
        {SAMPLE_U8, {0x81}, 256},
        {SAMPLE_S24, Le(0x7FFFFF, 3), 32767},          // 32767.996 rounds to 32768: clamped
        {SAMPLE_S24, Le(0x800000, 3), -32768},
        {SAMPLE_S24, Le(0x000080, 3), 1},              // 0.5 rounds up
        {SAMPLE_S24, Le(0x00007F, 3), 0},
        {SAMPLE_S24, Le(0xFFFF80, 3), 0},              // -0.5 rounds up to 0
        {SAMPLE_S24, Le(0xFFFF7F, 3), -1},             // -0.504
        {SAMPLE_S24, Le(0x123456, 3), 0x1234},         // 0x1234.56 -> 0x1234
        {SAMPLE_S24, Le(0x1234C0, 3), 0x1235},
        {SAMPLE_S32, Le(0x7FFFFFFF, 4), 32767},
        {SAMPLE_S32, Le(0x80000000u, 4), -32768},
        {SAMPLE_S32, Le(0x00008000, 4), 1},
        {SAMPLE_S32, Le(0x00007FFF, 4), 0},
        {SAMPLE_S32, Le(0xABCD7FFFu, 4), static_cast<int16_t>(0xABCD)},
        {SAMPLE_F32, f32(1.0f), 32767},                // 32768, clamped
        {SAMPLE_F32, f32(-1.0f), -32768},
        {SAMPLE_F32, f32(2.0f), 32767},
        {SAMPLE_F32, f32(-2.0f), -32768},
        {SAMPLE_F32, f32(0.5f), 16384},
        {SAMPLE_F32, f32(-0.5f), -16384},
        {SAMPLE_F32, f32(2.5f / 32768), 2},            // halves go to the even neighbour
        {SAMPLE_F32, f32(3.5f / 32768), 4},
        {SAMPLE_F32, f32(-2.5f / 32768), -2},
        {SAMPLE_F32, f32(0.3f / 32768), 0},
        {SAMPLE_F32, f32(1e-6f), 0},
        {SAMPLE_F32, f32(std::numeric_limits<float>::quiet_NaN()), 0},
        {SAMPLE_F32, f32(std::numeric_limits<float>::infinity()), 32767},
        {SAMPLE_F32, f32(-std::numeric_limits<float>::infinity()), -32768},
        {SAMPLE_S16, Le(0x8001, 2), -32767},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " expected " << c.expected);
        // Comes before the conversion so that a row with too few bytes ends the test and the
        // converter does not read past them.
        ASSERT_EQ(c.bytes.size(), StoredSampleBytes(c.kind));
        EXPECT_EQ(StoredSampleTo16(c.kind, c.bytes.data()), c.expected);
    }
}

class WavFiles : public testing::Test {
protected:
    // Identified as the window would, then read whole; message "" when accepted.
    std::string Open(const std::vector<uint8_t>& bytes, AudioStreamDesc& in, std::vector<int16_t>* pcm = nullptr) {
        // The same file is overwritten by each call, so a test can open one case after another in
        // its directory.
        std::string path = dir.File("t.wav");
        test::WriteBytes(path, bytes);
        auto list = std::make_unique<StreamList>();
        // A new recorder per call keeps an error of an earlier case out of the returned message.
        RecordingServices services;
        PlayerSettings settings;
        in = AudioStreamDesc{};
        // A refused file returns here with pcm untouched, so the caller's vector keeps what it
        // held before.
        if (!IdentifyInputFile(in, *list, path, "t.wav", settings, services)) return services.LastError();
        // The read gets the same recorder, so an error reported while reading also reaches the
        // returned message.
        if (pcm) *pcm = test::AsSamples(test::ReadStream(in, 1000, services));
        return services.LastError();
    }
    testsupport::TempDir dir;
};

TEST_F(WavFiles, ChunksInAnyOrderArePaddedAndSkipped) {
    const std::vector<int16_t> audio = {1, -2, 300, -32768, 32767, 7};
    const std::vector<uint8_t> fmt = FmtBody(1, 2, 22050, 16);
    // big puts the data chunk more than 1000 bytes into the file, so finding it means following
    // the chunk sizes a long way.
    const std::vector<uint8_t> odd(7, 'x'), big(1000, 0);
    struct Case {
        const char* name;
        std::vector<Chunk> chunks;
        int64_t dataOffset;
    };
    // dataOffset is the sum of all that comes before the samples: 12 bytes of RIFF head, 8 per
    // chunk head, and the bodies with their padding. For the first case that is 12 + (8 + 16) + (8
    // + 26) + 8 = 78. A 7-byte chunk takes 16 bytes with head and pad, and a 17-byte "fmt " takes
    // as much room as one of 18, hence 46 for both.
    const Case cases[] = {
        {"ffmpeg's LIST between", {{"fmt ", fmt}, {"LIST", std::vector<uint8_t>(26, 'l')}, {"data", Samples16(audio)}}, 78},
        {"data before fmt", {{"data", Samples16(audio)}, {"fmt ", fmt}}, 20},
        {"odd chunks padded", {{"JUNK", odd}, {"fmt ", fmt}, {"bext", odd}, {"data", Samples16(audio)}}, 76},
        {"many kinds", {{"fact", Le(3, 4)}, {"fmt ", fmt}, {"cue ", big}, {"smpl", odd}, {"id3 ", odd},
                        {"data", Samples16(audio)}, {"LIST", odd}}, 1096},
        {"18-byte fmt", {{"fmt ", [&] { auto b = fmt; b.push_back(0); b.push_back(0); return b; }()},
                         {"data", Samples16(audio)}}, 46},
        {"fmt of 17 bytes with its pad", {{"fmt ", [&] { auto b = fmt; b.push_back(0); return b; }()},
                                          {"data", Samples16(audio)}}, 46},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioStreamDesc in;
        std::vector<int16_t> pcm;
        EXPECT_EQ(Open(Riff(c.chunks), in, &pcm), "");
        EXPECT_EQ(in.format, FMT_WAV);
        EXPECT_EQ(in.frequency, 22050);
        EXPECT_EQ(in.channels, 2);
        EXPECT_EQ(in.dataOffset, c.dataOffset);
        // Six 16-bit samples; a chunk after the audio must not add to this.
        EXPECT_EQ(in.dataSize, 12);
        EXPECT_EQ(pcm, audio);
    }
}

TEST_F(WavFiles, BrokenChunksAndForeignCodingsKeepTheirMessages) {
    const std::vector<uint8_t> fmt = FmtBody(1, 2, 22050, 16), data(8, 1);
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        const char* message;
    };
    // The reader skips to the even offset 26 while "fmt " starts at 25. It then sees an id
    // beginning with "mt " and a size of 0x01000000, far past the end, so no format is found.
    auto unpadded = Riff({{"JUNK", std::vector<uint8_t>(5, 0), false}, {"fmt ", fmt}, {"data", data}});
    // Broken structure expects kInvalidWav, a coding other than PCM or float kWavCompressed, and a
    // known coding of an unsupported width kWavSampleSize. The width is judged together with the
    // tag: 16 bits is fine for tag 1 and refused for tag 3. A tag of 0xFFFE needs the GUID to name
    // its coding, so a body cut to 16 bytes counts as compressed.
    const Case cases[] = {
        {"no data", Riff({{"fmt ", fmt}, {"LIST", data}}), msg::kInvalidWav},
        {"no fmt", Riff({{"LIST", data}, {"data", data}}), msg::kInvalidWav},
        {"fmt shorter than 16", Riff({{"fmt ", std::vector<uint8_t>(fmt.begin(), fmt.begin() + 14)}, {"data", data}}),
         msg::kInvalidWav},
        {"chunk size past the end before fmt", Riff({{"JUNK", data, true, 0x7FFFFFF0}, {"fmt ", fmt}, {"data", data}}),
         msg::kInvalidWav},
        {"fmt size past the end", Riff({{"fmt ", fmt, true, 0x10000}, {"data", data}}), msg::kInvalidWav},
        {"odd chunk without its pad byte", unpadded, msg::kInvalidWav},
        {"only the RIFF head", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, msg::kInvalidWav},
        {"ADPCM tag", Riff({{"fmt ", FmtBody(2, 2, 22050, 4)}, {"data", data}}), msg::kWavCompressed},
        {"extensible, ADPCM sub-format", Riff({{"fmt ", ExtensibleBody(2, 2, 22050, 16)}, {"data", data}}),
         msg::kWavCompressed},
        {"extensible, foreign GUID", Riff({{"fmt ", ExtensibleBody(1, 2, 22050, 16, false)}, {"data", data}}),
         msg::kWavCompressed},
        {"extensible cut to 16 bytes", Riff({{"fmt ", FmtBody(0xFFFE, 2, 22050, 16)}, {"data", data}}),
         msg::kWavCompressed},
        {"20-bit", Riff({{"fmt ", FmtBody(1, 2, 22050, 20)}, {"data", data}}), msg::kWavSampleSize},
        {"16-bit float", Riff({{"fmt ", FmtBody(3, 2, 22050, 16)}, {"data", data}}), msg::kWavSampleSize},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioStreamDesc in;
        EXPECT_EQ(Open(c.file, in), c.message);
    }
}

TEST_F(WavFiles, EverySampleSizeReadsAs16BitUpToTheEndOfTheDataChunk) {
    // Stereo, three frames, then an odd byte the data chunk does not cover, then a LIST chunk
    // whose bytes must never be read as audio.
    struct Case {
        const char* name;
        std::vector<uint8_t> fmt;
        std::vector<uint8_t> data;
        std::vector<int16_t> expected;
        StoredSample stored;
    };
    // Keeps the low three bytes of each value, so negative samples are given as 24-bit two's
    // complement: 0xFFFF7F stands for -129.
    auto s24 = [](std::initializer_list<uint32_t> v) {
        std::vector<uint8_t> b;
        for (uint32_t x : v) {
            auto e = Le(x, 3);
            b.insert(b.end(), e.begin(), e.end());
        }
        return b;
    };
    auto s32 = [](std::initializer_list<uint32_t> v) {
        std::vector<uint8_t> b;
        for (uint32_t x : v) {
            auto e = Le(x, 4);
            b.insert(b.end(), e.begin(), e.end());
        }
        return b;
    };
    // Stores bit patterns, so 1.0f goes into the file as 0x3F800000 and not as the integer 1.
    auto f32 = [](std::initializer_list<float> v) {
        std::vector<uint8_t> b;
        for (float x : v) {
            uint32_t bits;
            std::memcpy(&bits, &x, 4);
            auto e = Le(bits, 4);
            b.insert(b.end(), e.begin(), e.end());
        }
        return b;
    };
    // Six samples make the three stereo frames. The plain and extensible rows for 24 bits and for
    // float share their data and expected values, so the kind of header must not change the
    // result. The floats of 1.5 and -1.5 check that values beyond full scale are clamped and do
    // not wrap.
    const Case cases[] = {
        {"u8", FmtBody(1, 2, 8000, 8), {0x80, 0x00, 0xFF, 0x81, 0x7F, 0x80}, {0, -32768, 32512, 256, -256, 0}, SAMPLE_U8},
        {"s24", FmtBody(1, 2, 8000, 24), s24({0x7FFFFF, 0x800000, 0x000080, 0xFFFF7F, 0x123456, 0}),
         {32767, -32768, 1, -1, 0x1234, 0}, SAMPLE_S24},
        {"s24 extensible", ExtensibleBody(1, 2, 8000, 24), s24({0x7FFFFF, 0x800000, 0x000080, 0xFFFF7F, 0x123456, 0}),
         {32767, -32768, 1, -1, 0x1234, 0}, SAMPLE_S24},
        {"s32 extensible", ExtensibleBody(1, 2, 8000, 32), s32({0x7FFFFFFF, 0x80000000u, 0x8000, 0x7FFF, 0x10000, 0}),
         {32767, -32768, 1, 0, 1, 0}, SAMPLE_S32},
        {"f32 tag 3", FmtBody(3, 2, 8000, 32), f32({1.0f, -1.0f, 1.5f, -1.5f, 0.5f, 0.0f}),
         {32767, -32768, 32767, -32768, 16384, 0}, SAMPLE_F32},
        {"f32 extensible", ExtensibleBody(3, 2, 8000, 32), f32({1.0f, -1.0f, 1.5f, -1.5f, 0.5f, 0.0f}),
         {32767, -32768, 32767, -32768, 16384, 0}, SAMPLE_F32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> data = c.data;
        data.push_back(0x55);  // part of a sample for all but 8 bits, where it is one more sample
        std::vector<int16_t> expected = c.expected;
        // 0x55 is 85, so this sample is (85 - 128) * 256 = -11008. It has no right-channel
        // partner, yet it is still expected: delivery goes by whole samples here, not by whole
        // frames.
        if (c.stored == SAMPLE_U8) expected.push_back((0x55 - 128) * 256);
        AudioStreamDesc in;
        std::vector<int16_t> pcm;
        // The data body is odd in all cases (7, 19 or 25 bytes), so Riff adds a pad byte before
        // LIST. Neither that byte nor the 0x7F bytes after it may show up in pcm.
        EXPECT_EQ(Open(Riff({{"fmt ", c.fmt}, {"data", data}, {"LIST", std::vector<uint8_t>(400, 0x7F)}}), in, &pcm), "");
        // bitsPerSample describes what the reader delivers, while storedSample keeps how the file
        // holds it; dataSize stays in stored bytes, stray byte included.
        EXPECT_EQ(in.bitsPerSample, 16);
        EXPECT_EQ(in.storedSample, c.stored);
        EXPECT_EQ(in.dataSize, static_cast<int64_t>(data.size()));
        EXPECT_EQ(pcm, expected);
    }
}

TEST_F(WavFiles, AnUnknownDataSizeRunsToTheEndOfTheFile) {
    // What a writer leaves when it cannot seek back: RIFF and data sizes of 0xFFFFFFFF.
    const std::vector<int16_t> audio = {5, -5, 1000, -1000, 32767, -32768, 3, 4};
    // The data chunk must come last here, since with no usable size the end of the file is the one
    // thing that marks the end of the audio.
    auto file = Riff({{"fmt ", FmtBody(1, 2, 44100, 16)}, {"LIST", std::vector<uint8_t>(26, 'l')},
                      {"data", Samples16(audio), true, 0xFFFFFFFF}});
    // Done after Riff, which has just written the real size at this offset.
    PutLe32(&file[4], 0xFFFFFFFF);
    AudioStreamDesc in;
    std::vector<int16_t> pcm;
    EXPECT_EQ(Open(file, in, &pcm), "");
    // The bytes left after the data chunk's head: eight samples of two bytes.
    EXPECT_EQ(in.dataSize, 16);
    EXPECT_EQ(pcm, audio);
}

// RF64: "RF64" for "RIFF", a "ds64" chunk first with the 64-bit RIFF and data sizes, 32-bit size
// fields of all ones. The data size comes from ds64, so a chunk after the audio stays out of it.
TEST_F(WavFiles, Rf64TakesItsDataSizeFromTheDs64Chunk) {
    const std::vector<int16_t> audio = {5, -5, 1000, -1000, 32767, -32768};
    // 64-bit RIFF size (ignored), data size 12, sample count 3, then a table length of 0.
    std::vector<uint8_t> ds64;
    // Seven 32-bit words with the low half of each 64-bit field first, 28 bytes in all; the 12 is
    // the low half of the data size.
    for (uint32_t v : {0u, 0u, 12u, 0u, 3u, 0u, 0u}) {
        auto x = Le(v, 4);
        ds64.insert(ds64.end(), x.begin(), x.end());
    }
    // The trailing chunk tells the two rules apart: running to the end of the file would give 12 +
    // 8 + 64 = 84 bytes of audio, the ds64 size gives 12.
    auto file = Riff({{"ds64", ds64}, {"fmt ", FmtBody(1, 2, 44100, 16)},
                      {"data", Samples16(audio), true, 0xFFFFFFFF}, {"junk", std::vector<uint8_t>(64, 0x7F)}});
    // Patches the finished file, because Riff always begins with "RIFF" and fills in a real size.
    std::memcpy(file.data(), "RF64", 4);
    PutLe32(&file[4], 0xFFFFFFFF);
    AudioStreamDesc in;
    std::vector<int16_t> pcm;
    EXPECT_EQ(Open(file, in, &pcm), "");
    EXPECT_EQ(in.format, FMT_WAV);
    EXPECT_EQ(in.dataSize, 12);
    EXPECT_EQ(pcm, audio);
}

TEST_F(WavFiles, ACutFileDeliversWhatIsThereAndCountsTheRest) {
    for (uint16_t bits : {16, 24}) {
        SCOPED_TRACE(bits);
        // 1000 stereo frames: 4000 bytes for 16 bits, 6000 for 24. Both are even and the chunk is
        // last, so there is no pad byte and the cut below removes audio alone.
        std::vector<uint8_t> data(bits / 8 * 2 * 1000, 0);
        for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
        auto file = Riff({{"fmt ", FmtBody(1, 2, 8000, bits)}, {"data", data}});
        const size_t cut = 501;  // not a whole frame, not a whole sample
        file.resize(file.size() - cut);
        std::string path = dir.File("cut.wav");
        test::WriteBytes(path, file);
        auto list = std::make_unique<StreamList>();
        RecordingServices services;
        PlayerSettings settings;
        AudioStreamDesc in{};
        ASSERT_TRUE(IdentifyInputFile(in, *list, path, "cut.wav", settings, services));
        // The size stays as the header states it; the shortfall does not show until the file is
        // read.
        EXPECT_EQ(in.dataSize, static_cast<int64_t>(data.size()));
        // Opened by hand and not through Open, because the counters checked below belong to the
        // stream itself.
        InputStream reader;
        ASSERT_TRUE(ShowStatus(OpenInputStream(reader, in), services));
        std::vector<uint8_t> buffer(4096);
        // InputStreamFinished ends the loop, not a short count, so a call may return less than a
        // full buffer without cutting the total short.
        size_t total = 0;
        while (!InputStreamFinished(reader)) total += ReadInputStream(reader, buffer.data(), buffer.size());
        // For 16 bits 3499 bytes remain and pass through as they are. For 24 bits 5499 remain,
        // which is 1833 samples of three bytes and so 3666 bytes delivered.
        size_t storedThere = data.size() - cut;
        size_t bytesPerSample = bits / 8;
        // 16-bit samples pass as bytes; converted ones only as whole stored samples.
        EXPECT_EQ(total, bits == 16 ? storedThere : storedThere / bytesPerSample * 2);
        // missingBytes counts bytes as stored and deliveredBytes counts converted output, so for
        // 24 bits the two do not add up to dataSize: 501 and 3666 against 6000.
        EXPECT_EQ(reader.missingBytes, static_cast<int64_t>(cut));
        EXPECT_EQ(reader.deliveredBytes, static_cast<int64_t>(total));
        CloseInputStream(reader);
        // A cut file is accepted without a message: neither identifying nor opening it reports an
        // error, and missingBytes carries the loss.
        EXPECT_TRUE(services.errors.empty());
    }
}

}  // namespace
}  // namespace quavern
