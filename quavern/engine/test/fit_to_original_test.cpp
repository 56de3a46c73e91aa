// A new sound fitted to an original a game shipped (VAG, SS2 ADPCM, SS2 PCM made by our writer):
// the result has the original's size, header and block flag bytes, the original's sample count
// (cut or padded with silence), and reads back as the new sound in the original's shape.
#include "quavern/engine/fit_to_original.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "quavern/codec/adpcm_block.h"
#include "quavern/formats/detection.h"
#include "quavern/formats/format_table.h"
#include "quavern/formats/test/format_test_util.h"
#include "tests/support/signals.h"
#include "tests/support/temp_dir.h"

namespace quavern {
namespace {

using test::RecordingServices;

// The title is the text after the last slash. Without a slash, npos + 1 wraps to 0 and the whole
// path is used. A failed identification is recorded but does not stop the caller, which still
// receives the descriptor.
AudioStreamDesc Identified(const std::string& path) {
    AudioStreamDesc desc{};
    StreamList list;
    RecordingServices services;
    PlayerSettings settings;
    EXPECT_TRUE(IdentifyInputFile(desc, list, path, path.substr(path.find_last_of('/') + 1), settings, services))
        << path << ": " << services.LastError();
    return desc;
}

// A file written by our writer from pcm.
std::string Written(testsupport::TempDir& dir, const std::string& name, AudioStreamDesc desc,
                    const std::vector<int16_t>& pcm) {
    RecordingServices services;
    test::SetPath(desc, dir.File(name));
    EXPECT_TRUE(test::WriteStream(desc, test::AsBytes(pcm), 4096, services)) << services.LastError();
    return dir.File(name);
}

// Ratio of summed squares in decibels; both vectors must hold at least count samples. The noise is
// floored at 1.0, so identical inputs give a large finite number instead of a division by zero. A
// result of 25 dB means the error energy is about 1/316 of the signal energy.
double SignalToNoiseDb(const std::vector<int16_t>& expected, const std::vector<int16_t>& got, size_t count) {
    double signal = 0, noise = 0;
    for (size_t i = 0; i < count; ++i) {
        signal += double(expected[i]) * expected[i];
        noise += (double(expected[i]) - got[i]) * (double(expected[i]) - got[i]);
    }
    return 10 * std::log10(signal / std::max(noise, 1.0));
}

// The original is made at 22050 Hz in the test body, so the fields give a rate for the new sound
// alone. A row marked lossless must use that same rate, which the test asserts.
struct FitCase {
    const char* name;
    AudioFormatId format;
    uint16_t channels;
    uint32_t interleave;
    double originalSeconds;
    int newFrequency;
    uint16_t newChannels;
    double newSeconds;
    bool lossless;  // PCM at the same shape: the frames come back exactly
};

// The rows reach the three comparison branches at the end of the loop in this order: exact
// samples, signal-to-noise ratio, and left against right. The first and third pad a shorter sound,
// and the second cuts 0.9 seconds down to 0.5.
const FitCase kCases[] = {
    {"ss2_pcm_stereo_padded", FMT_SS2_PCM, 2, 0x200, 1.0, 22050, 2, 0.6, true},
    {"vag_cut", FMT_VAG, 1, 0, 0.5, 22050, 1, 0.9, false},
    {"ss2_adpcm_stereo_from_mono_44k", FMT_SS2_ADPCM, 2, 0x400, 0.8, 44100, 1, 0.5, false},
};

TEST(FitToOriginal, TheResultHasTheOriginalsShapeHeaderAndFlags) {
    for (const FitCase& c : kCases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const std::string originalPath = Written(dir, "original", test::Desc(c.format, 22050, c.channels, c.interleave),
                                                 testsupport::Tone(300, 22050, c.originalSeconds, c.channels, 8000));
        std::vector<uint8_t> originalBytes = test::ReadBytes(originalPath);
        AudioStreamDesc original = Identified(originalPath);
        ASSERT_EQ(original.format, c.format);
        // Loop points as a game's sound has them: loop start on block 3, loop end on block 9.
        if (IsAdpcmFormat(c.format)) {
            // The flag is the second byte of a 16-byte block, hence the + 1; block 3 starts 48
            // bytes into the audio. The edited bytes go back to disk so that the fit reads these
            // flags, and they stay in originalBytes for the comparison below.
            originalBytes[original.dataOffset + 3 * 16 + 1] = 6;
            originalBytes[original.dataOffset + 9 * 16 + 1] = 3;
            test::WriteBytes(originalPath, originalBytes);
        }
        const std::vector<int16_t> fresh = testsupport::Tone(700, c.newFrequency, c.newSeconds, c.newChannels, 9000);
        const std::string newPath =
            Written(dir, "new.wav", test::Desc(FMT_WAV, c.newFrequency, c.newChannels, 2u * c.newChannels), fresh);

        RecordingServices services;
        FitNotes notes;
        PlayerSettings settings;
        settings.Quality = AdpcmQuality::High;
        ASSERT_TRUE(FitToOriginal(original, Identified(newPath), dir.File("out"), settings, services, notes))
            << services.LastError();
        const std::vector<uint8_t> out = test::ReadBytes(dir.File("out"));
        // Stops the test on a size mismatch, because the header and flag checks below index out
        // with offsets taken from the original.
        ASSERT_EQ(out.size(), originalBytes.size());
        EXPECT_TRUE(std::equal(originalBytes.begin(), originalBytes.begin() + original.dataOffset, out.begin()))
            << "the header changed";
        const int64_t frameBytes = 2 * c.channels;
        if (IsAdpcmFormat(c.format)) {
            // Each 16-byte block decodes to 28 samples of one channel. For example, 2048 stereo
            // bytes are 128 blocks, 64 per channel, which gives 1792 frames.
            EXPECT_EQ(notes.targetFrames, original.dataSize / 16 / c.channels * 28);
            for (int64_t b = 0; b < original.dataSize; b += 16) {
                ASSERT_EQ(out[original.dataOffset + b + 1], originalBytes[original.dataOffset + b + 1])
                    << "block at " << b;
            }
        } else {
            EXPECT_EQ(notes.targetFrames, original.dataSize / frameBytes);
        }
        // Frame count after conversion to the original's 22050 Hz: 22050 mono samples at 44100 Hz
        // become 11025 frames. The check below allows a difference of two frames for rounding in
        // the rate conversion.
        const int64_t newFrames = static_cast<int64_t>(fresh.size() / c.newChannels) * 22050 / c.newFrequency;
        EXPECT_NEAR(static_cast<double>(notes.newFrames), static_cast<double>(newFrames), 2.0);

        // Read back in the original's shape: the new sound, then silence where it was padded.
        AudioStreamDesc back = Identified(dir.File("out"));
        EXPECT_EQ(back.frequency, 22050);
        EXPECT_EQ(back.channels, c.channels);
        EXPECT_EQ(back.interleave, original.interleave);
        const std::vector<int16_t> decoded = test::AsSamples(test::ReadStream(back, 4096, services));
        // ReadStream yields bytes, so halving its size gives the number of 16-bit samples. Both
        // files are read the same way, so an end flag that stops the reader early affects both
        // sides alike.
        EXPECT_EQ(decoded.size(), test::ReadStream(original, 4096, services).size() / 2)
            << "another length than the original";
        // The reader stops at the block flagged as the end (the last one of our writer's files).
        const size_t kept =
            std::min(decoded.size(), static_cast<size_t>(std::min(notes.targetFrames, notes.newFrames)) * c.channels);
        if (c.lossless) {
            ASSERT_EQ(c.newFrequency, 22050);
            EXPECT_TRUE(std::equal(fresh.begin(), fresh.begin() + static_cast<std::ptrdiff_t>(kept), decoded.begin()));
            // From the end of the new sound up to the original's frame count, the padding must be
            // exact zeros.
            EXPECT_TRUE(std::all_of(decoded.begin() + static_cast<std::ptrdiff_t>(kept),
                                    decoded.begin() + notes.targetFrames * c.channels,
                                    [](int16_t s) { return s == 0; }));
        } else if (c.newFrequency == 22050 && c.newChannels == c.channels) {
            // ADPCM loses detail, so closeness is measured instead of equality. Rate and channels
            // match here, which lets the samples be compared index by index.
            EXPECT_GT(SignalToNoiseDb(fresh, decoded, kept), 25.0);
        } else {
            // Mono made stereo: both channels carry the same tone.
            double left = 0, right = 0, apart = 0;
            // Steps over left and right pairs; the i + 1 bound keeps the right sample inside the
            // kept range.
            for (size_t i = 0; i + 1 < kept; i += 2) {
                left += std::abs(decoded[i]);
                right += std::abs(decoded[i + 1]);
                apart += std::abs(decoded[i] - decoded[i + 1]);
            }
            // The mean absolute level of the left channel rules out silence, which would pass the
            // next check's left-right comparison only by its strictness. That next check limits
            // the summed difference to 5 percent of the combined level, so small coding
            // differences are tolerated.
            EXPECT_GT(left / (kept / 2.0), 3000.0);
            EXPECT_LT(apart, 0.05 * (left + right));
        }
    }
}

TEST(FitToOriginal, AnOriginalThatCannotBeMatchedIsRefused) {
    // The size 0x8000 is a whole number of 0x800-byte runs, so the container format is what gets
    // this descriptor refused.
    AudioStreamDesc pss = test::Desc(FMT_PSS_ADPCM, 48000, 2, 0x400);
    pss.dataSize = 0x8000;
    EXPECT_EQ(FitProblem(pss),
              "the original must be a file Quavern writes (VAG, SS2, WAV, RAW), not a container stream");
    AudioStreamDesc ragged = test::Desc(FMT_SS2_ADPCM, 48000, 2, 0x400);
    // One run is 0x400 bytes for each of two channels, 2048 bytes together. 0x900 is 2304, leaving
    // 256 bytes over, while 0x800 below is exactly one run.
    ragged.dataSize = 0x900;
    EXPECT_EQ(FitProblem(ragged), "the original's audio (2304 bytes) is not made of whole runs of 2048 bytes");
    ragged.dataSize = 0x800;
    EXPECT_EQ(FitProblem(ragged), "");

    testsupport::TempDir dir;
    RecordingServices services;
    FitNotes notes;
    // A refused fit must report the same text as FitProblem and leave no file at the output path.
    EXPECT_FALSE(FitToOriginal(pss, pss, dir.File("out"), PlayerSettings{}, services, notes));
    EXPECT_EQ(services.LastError(), FitProblem(pss));
    EXPECT_FALSE(std::filesystem::exists(dir.File("out")));
}

}  // namespace
}  // namespace quavern
