/*
 * Checks the WAV, VAG and SS2 headers from both sides: parsing probes built in memory, and writing
 * files whose bytes are then compared field by field. The parsers get a bare pointer without a
 * length, so each probe is a full kHeaderProbeSize buffer, and their status goes through
 * ShowStatus so that messages can be counted. The writing tests run the whole open, write and
 * close path, because the size fields are final only after closing. The VAG test then feeds the
 * written header to the parser to show that both agree on the size.
 */
#include "quavern/formats/header_formats.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "quavern/formats/byte_order.h"
#include "quavern/formats/messages.h"
#include "quavern/formats/show_status.h"
#include "quavern/formats/test/format_test_util.h"
#include "tests/support/temp_dir.h"

namespace quavern {
namespace {

using test::RecordingServices;

// A 96-byte WAV probe built field by field: fmt chunk of fmtSize bytes, optionally a foreign
// chunk before "data".
std::vector<uint8_t> WavProbe(uint32_t fmtSize, uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits,
                              const char* chunkBeforeData = nullptr) {
    // Fields not set below stay zero, among them the RIFF size, the bytes per second and the block
    // size, so an accepted probe also shows that the parser does not depend on them.
    std::vector<uint8_t> b(kHeaderProbeSize, 0);
    PutTag(&b[0], "RIFF");
    PutTag(&b[8], "WAVE");
    PutTag(&b[12], "fmt ");
    PutLe32(&b[16], fmtSize);
    PutLe16(&b[20], tag);
    PutLe16(&b[22], channels);
    PutLe32(&b[24], rate);
    PutLe16(&b[34], bits);
    // 12 bytes of RIFF header and 8 of chunk header come before the format fields. With fmtSize 16
    // the "data" tag lies at 36 and the audio at 44. fmtSize must be small enough for the tags to
    // fit in the probe, as nothing here checks it.
    size_t at = 20 + fmtSize;
    if (chunkBeforeData) {
        PutTag(&b[at], chunkBeforeData);
        PutLe32(&b[at + 4], 4);
        // 8 bytes of chunk header and 4 of content, which moves the audio from 44 to 56.
        at += 12;
    }
    PutTag(&b[at], "data");
    PutLe32(&b[at + 4], 1000);
    return b;
}

TEST(ParseWavHeader, AcceptsAndRejectsAsTheFormatRulesSay) {
    struct Case {
        const char* name;
        std::vector<uint8_t> probe;
        const char* message;  // nullptr: accepted
        int64_t dataOffset;
        uint16_t channels;
        StoredSample stored = SAMPLE_S16;
    };
    auto noFmt = WavProbe(16, 1, 2, 44100, 16);
    PutTag(&noFmt[12], "junk");
    // The compressed case has a 4-bit sample size too, yet expects the message about compression,
    // so the format tag has to be judged before the sample size.
    const Case cases[] = {
        {"plain", WavProbe(16, 1, 2, 44100, 16), nullptr, 44, 2},
        {"18-byte format chunk", WavProbe(18, 1, 1, 22050, 16), nullptr, 46, 1},
        {"six channels pass the parser", WavProbe(16, 1, 6, 48000, 16), nullptr, 44, 6},
        // Other programs put chunks between the two; they are skipped.
        {"LIST before data", WavProbe(16, 1, 2, 44100, 16, "LIST"), nullptr, 56, 2},
        {"fact before data", WavProbe(16, 1, 2, 44100, 16, "fact"), nullptr, 56, 2},
        {"no fmt", noFmt, msg::kInvalidWav, 0, 0},
        {"8-bit", WavProbe(16, 1, 1, 8000, 8), nullptr, 44, 1, SAMPLE_U8},
        {"24-bit", WavProbe(16, 1, 2, 8000, 24), nullptr, 44, 2, SAMPLE_S24},
        {"32-bit float", WavProbe(16, 3, 2, 8000, 32), nullptr, 44, 2, SAMPLE_F32},
        {"12-bit", WavProbe(16, 1, 1, 8000, 12), msg::kWavSampleSize, 0, 0},
        {"64-bit float", WavProbe(16, 3, 1, 8000, 64), msg::kWavSampleSize, 0, 0},
        {"compressed", WavProbe(16, 2, 2, 44100, 4), msg::kWavCompressed, 0, 0},
        {"format chunk too long for the probe", WavProbe(16, 1, 2, 44100, 16), msg::kInvalidWav, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> probe = c.probe;
        // Patched in afterwards because WavProbe would place its "data" tag far outside the buffer
        // with such a size. In 32-bit arithmetic 20 + 0xFFFFFFF0 wraps to 4, which looks like a
        // valid place in the probe, so the parser must not be misled by the wrapped sum.
        if (std::string(c.name) == "format chunk too long for the probe") PutLe32(&probe[16], 0xFFFFFFF0u);
        AudioStreamDesc d{};
        RecordingServices services;
        bool ok = ShowStatus(ParseWavHeader(d, probe.data()), services);
        if (!c.message) {
            ASSERT_TRUE(ok);
            EXPECT_EQ(d.format, FMT_WAV);
            EXPECT_EQ(d.dataOffset, c.dataOffset);
            EXPECT_EQ(d.dataSize, 1000);
            EXPECT_EQ(d.channels, c.channels);
            // Stays 16 for every accepted width: an 8-bit file also reports 16 here, and only
            // storedSample tells how the samples lie in the file.
            EXPECT_EQ(d.bitsPerSample, 16);
            EXPECT_EQ(d.storedSample, c.stored);
            EXPECT_TRUE(services.errors.empty());
        } else {
            EXPECT_FALSE(ok);
            ASSERT_EQ(services.errors.size(), 1u);
            EXPECT_EQ(services.errors[0].message, c.message);
            EXPECT_FALSE(services.errors[0].withReason);
            EXPECT_EQ(d.dataSize, 0);  // size fields are set only after every check passed
        }
    }
}

TEST(ParseVagHeader, SizeFieldCountsSixteenBytesMore) {
    struct Case {
        uint32_t sizeField;
        int64_t dataSize;
    };
    // Below 16 the field would wrap to about 4 GB: such a file carries no audio.
    const Case cases[] = {{0x1010, 0x1000}, {16, 0}, {0, 0}, {15, 0}};
    // The four sizes are all accepted; a field too small to hold the extra 16 gives an empty
    // stream, not an error.
    for (const Case& c : cases) {
        std::vector<uint8_t> probe(kHeaderProbeSize, 0);
        PutTag(&probe[0], "VAGp");
        PutBe32(&probe[12], c.sizeField);
        PutBe32(&probe[16], 22050);
        AudioStreamDesc d{};
        RecordingServices services;
        ASSERT_TRUE(ShowStatus(ParseVagHeader(d, probe.data()), services));
        EXPECT_EQ(d.dataSize, c.dataSize) << c.sizeField;
        EXPECT_EQ(d.dataOffset, 64);
        EXPECT_EQ(d.frequency, 22050);
        // The probe has no channel count set, and the result is mono.
        EXPECT_EQ(d.channels, 1);
        EXPECT_EQ(d.format, FMT_VAG);
    }
}

TEST(ParseSs2Header, TypeAndBodyChecks) {
    // h is the length of the SShd content, so "SSbd" lies at 8 + h, its size at 12 + h and the
    // audio at 16 + h: 40 for h = 24 and 48 for h = 32. With body set, h must keep these inside
    // the probe; the case with a huge h leaves body off for that reason.
    auto probe = [](uint32_t type, uint32_t h, bool body) {
        std::vector<uint8_t> b(kHeaderProbeSize, 0);
        PutTag(&b[0], "SShd");
        PutLe32(&b[4], h);
        PutLe32(&b[8], type);
        PutLe32(&b[12], 48000);
        PutLe32(&b[16], 2);
        PutLe32(&b[20], 0x800);
        if (body) {
            PutTag(&b[8 + h], "SSbd");
            PutLe32(&b[12 + h], 0x12345);
        }
        return b;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;
        // Format and offset are compared only for accepted probes; in the refused cases they are
        // fillers. For type 0x10010 the low 16 bits are 0x10, which is 16 and therefore ADPCM.
        AudioFormatId format;
        int64_t offset;
    };
    const Case cases[] = {
        {"adpcm", probe(16, 24, true), nullptr, FMT_SS2_ADPCM, 40},
        {"pcm", probe(1, 24, true), nullptr, FMT_SS2_PCM, 40},
        {"longer body", probe(1, 32, true), nullptr, FMT_SS2_PCM, 48},
        {"type only 16 bits read", probe(0x10010, 24, true), nullptr, FMT_SS2_ADPCM, 40},
        {"unknown type", probe(3, 24, true), msg::kSs2UnknownType, FMT_WAV, 0},
        {"no SSbd", probe(16, 24, false), msg::kInvalidSs2, FMT_WAV, 0},
        {"body beyond the probe", probe(16, 0xFFFF0000u, false), msg::kInvalidSs2, FMT_WAV, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioStreamDesc d{};
        RecordingServices services;
        bool ok = ShowStatus(ParseSs2Header(d, c.bytes.data()), services);
        EXPECT_EQ(ok, c.message == nullptr);
        if (ok) {
            EXPECT_EQ(d.format, c.format);
            EXPECT_EQ(d.interleave, 0x800u);
            EXPECT_EQ(d.channels, 2);
            EXPECT_EQ(d.dataOffset, c.offset);
            // The size is taken as the header states it, although the probe itself is far shorter.
            EXPECT_EQ(d.dataSize, 0x12345);
        } else {
            EXPECT_EQ(services.LastError(), c.message);
        }
    }
}

TEST(MakeVagHeader, NameComesFromTheTitleUpToItsLastDot) {
    struct Case {
        const char* title;
        std::string name;  // the 16 bytes at offset 32
    };
    // Only the part after the last dot goes, so "Track01.final" keeps its inner dot and is filled
    // up to 16 bytes with zeros. A name of 16 or more characters fills the field with no
    // terminator. The explicit length 16 is needed because a string built from the literal alone
    // would stop at the first zero.
    const Case cases[] = {
        {"Track01.final.vag", std::string("Track01.final\0\0\0", 16)},
        {"abcdefghijklmnopqrst.vag", "abcdefghijklmnop"},
        {"noext", std::string("noext\0\0\0\0\0\0\0\0\0\0\0", 16)},
    };
    for (const Case& c : cases) {
        AudioStreamDesc out = test::Desc(FMT_VAG, 44100, 1, 0);
        out.fileTitle = c.title;
        auto h = MakeVagHeader(out, 3);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&h[32]), 16), c.name) << c.title;
        EXPECT_EQ(GetBe32(&h[4]), 3u);
        EXPECT_EQ(GetBe32(&h[16]), 44100u);
        for (size_t i = 48; i < 64; ++i) EXPECT_EQ(h[i], 0) << i;  // no terminator spills over
    }
}

TEST(WavFile, ThousandAudioBytesGiveRiffSize1098AndTheInfoList) {
    testsupport::TempDir dir;
    AudioStreamDesc out = test::Desc(FMT_WAV, 22050, 2, 0, dir.File("out.wav"));
    std::vector<uint8_t> pcm(1000);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<uint8_t>(i * 7);
    RecordingServices services;
    platform::LocalTime before = platform::CurrentLocalTime();
    // A portion of 1332 bytes is more than the 1000 there are, so the audio goes out in a single
    // write that is also the last.
    ASSERT_TRUE(test::WriteStream(out, pcm, 333 * 4, services));
    auto file = test::ReadBytes(dir.File("out.wav"));
    ASSERT_EQ(file.size(), 44u + 1000 + 62);
    // The RIFF size leaves out its own 8-byte chunk header: 44 + 1000 + 62 - 8 = 1098.
    EXPECT_EQ(GetLe32(&file[4]), 1098u);
    EXPECT_EQ(GetLe32(&file[40]), 1000u);
    EXPECT_EQ(GetLe32(&file[28]), 22050u * 4);  // bytes per second
    EXPECT_EQ(GetLe16(&file[32]), 4);           // block size
    EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), file.begin() + 44));
    const uint8_t* list = &file[1044];
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(list), 4), "LIST");
    // 4 for "INFO", 8 + 21 + 1 for the name and 8 + 11 + 1 for the date make 54. The chunk sizes
    // 21 and 11 include the closing zero of the text but not the pad byte that brings each chunk
    // to an even length.
    EXPECT_EQ(GetLe32(list + 4), 54u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(list + 8), 8), "INFOINAM");
    EXPECT_EQ(GetLe32(list + 16), 21u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(list + 20), 21), std::string("Generated by Quavern", 21));
    EXPECT_EQ(list[41], 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(list + 42), 4), "ICRD");
    EXPECT_EQ(GetLe32(list + 46), 11u);
    char date[16];
    std::snprintf(date, sizeof date, "%.4d-%.2d-%.2d", before.year, before.month, before.day);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(list + 50), 11), std::string(date, 11));
    EXPECT_EQ(list[61], 0);
}

TEST(Ss2AndVagFiles, SizeFieldsCompletedOnClose) {
    testsupport::TempDir dir;
    RecordingServices services;
    // 560 bytes serve both formats: 140 stereo frames for the SS2 file, and ten mono ADPCM blocks
    // of 28 samples, or 56 bytes, for the VAG.
    std::vector<uint8_t> pcm(56 * 10, 0x11);
    AudioStreamDesc ss2 = test::Desc(FMT_SS2_PCM, 32000, 2, 0x200, dir.File("a.ss2"));
    ASSERT_TRUE(test::WriteStream(ss2, pcm, 100, services));
    auto s = test::ReadBytes(dir.File("a.ss2"));
    ASSERT_GE(s.size(), 40u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&s[0]), 4), "SShd");
    EXPECT_EQ(GetLe32(&s[4]), 24u);
    EXPECT_EQ(GetLe32(&s[8]), 1u);
    EXPECT_EQ(GetLe32(&s[16]), 2u);
    EXPECT_EQ(GetLe32(&s[20]), 0x200u);
    EXPECT_EQ(GetLe32(&s[24]), 0xFFFFFFFFu);
    // The body size counts what was really written, padding included, and not the 560 bytes handed
    // in.
    EXPECT_EQ(GetLe32(&s[36]), s.size() - 40);
    EXPECT_EQ(s.size() - 40, 0x400u);  // 560 bytes fill one 0x400 chunk, zero-padded

    AudioStreamDesc vag = test::Desc(FMT_VAG, 44100, 1, 0, dir.File("b.vag"));
    ASSERT_TRUE(test::WriteStream(vag, pcm, 56, services));
    auto v = test::ReadBytes(dir.File("b.vag"));
    // 10 blocks of audio and the end block; the size field counts the body from offset 48, as in
    // VAGs from other encoders, so a reader gets every block back.
    ASSERT_EQ(v.size(), 64u + 11 * 16);
    // The file has 64 + 176 = 240 bytes, so the field holds 192. The parser takes 16 off again and
    // arrives at 176, the 11 blocks checked below.
    EXPECT_EQ(GetBe32(&v[12]), v.size() - 48);
    AudioStreamDesc back{};
    ASSERT_TRUE(ShowStatus(ParseVagHeader(back, v.data()), services));
    EXPECT_EQ(back.dataOffset, 64);
    EXPECT_EQ(back.dataSize, 11 * 16);
    EXPECT_TRUE(services.errors.empty());
}

}  // namespace
}  // namespace quavern
