/*
 * Builds the input files for the window tests in two ways. The VAG and SS2 files are a tone
 * encoded by the engine's own stream writer, while the PSS movie and the raw PCM are put together
 * in memory and written as plain bytes.
 */
#include "quavern/ui/test/audio_fixtures.h"

#include "quavern/formats/test/format_test_util.h"
#include "quavern/formats/test/pss_builder.h"
#include "tests/support/signals.h"

namespace quavern::ui::test {

namespace {

void WriteThroughEngine(const std::string& path, AudioFormatId format, int32_t rate, uint16_t channels,
                        uint32_t interleave) {
    // The descriptor and the tone must agree on rate and channel count, so both come from the same
    // parameters.
    AudioStreamDesc out = quavern::test::Desc(format, rate, channels, interleave, path);
    quavern::test::RecordingServices services;
    const auto pcm = quavern::test::AsBytes(testsupport::Tone(440, rate, 0.5, channels));
    quavern::test::WriteStream(out, pcm, 4096, services);
}

}  // namespace

void WriteVagFile(const std::string& path) { WriteThroughEngine(path, FMT_VAG, 22050, 1, 0x10); }

void WriteStereoSs2File(const std::string& path) { WriteThroughEngine(path, FMT_SS2_ADPCM, 44100, 2, 0x400); }

void WriteTwoStreamPssFile(const std::string& path) {
    std::vector<uint8_t> a0(0x2000), a1(0x1800);
    // The two patterns differ at every index (13i and 7i + 3 are never equal modulo 256), so data
    // taken from the wrong stream cannot match.
    for (size_t i = 0; i < a0.size(); ++i) a0[i] = static_cast<uint8_t>(i * 13);
    for (size_t i = 0; i < a1.size(); ++i) a1[i] = static_cast<uint8_t>(i * 7 + 3);
    std::vector<uint8_t> s0 = quavern::test::Ss2Head(1, 48000, 1, 0, static_cast<uint32_t>(a0.size()));
    std::vector<uint8_t> s1 = quavern::test::Ss2Head(1, 44100, 2, 0x200, static_cast<uint32_t>(a1.size()));
    s0.insert(s0.end(), a0.begin(), a0.end());
    s1.insert(s1.end(), a1.begin(), a1.end());
    quavern::test::PssBuilder b;
    b.Pack();
    b.Packet(0xBB, 12);
    size_t p0 = 0, p1 = 0;
    // Each pass adds one pack with a packet of another kind and up to 0x7E0 (2016) bytes of each
    // stream. The head goes first, in its stream's first packet. The 8192 bytes of a0 need more
    // than four packets; the shorter second stream runs out earlier, and the last packs carry only
    // 0x0A.
    while (p0 < s0.size() || p1 < s1.size()) {
        b.Pack();
        b.Packet(0xE0, 300);
        if (p0 < s0.size()) {
            const size_t n = std::min<size_t>(0x7E0, s0.size() - p0);
            b.Audio(0xA0, 0x0A, std::vector<uint8_t>(s0.begin() + static_cast<std::ptrdiff_t>(p0),
                                                     s0.begin() + static_cast<std::ptrdiff_t>(p0 + n)));
            p0 += n;
        }
        if (p1 < s1.size()) {
            const size_t n = std::min<size_t>(0x7E0, s1.size() - p1);
            b.Audio(0xA0, 0x1F, std::vector<uint8_t>(s1.begin() + static_cast<std::ptrdiff_t>(p1),
                                                     s1.begin() + static_cast<std::ptrdiff_t>(p1 + n)));
            p1 += n;
        }
    }
    b.End();
    quavern::test::WriteBytes(path, b.bytes);
}

// The file is 48000 * 2 seconds * 2 channels * 2 bytes = 384000 bytes long, a size the
// command-line tests check.
void WriteRawPcmFile(const std::string& path) {
    // Loud noise: no run of 16-byte blocks looks like ADPCM flag bytes.
    quavern::test::WriteBytes(path, quavern::test::AsBytes(testsupport::Noise(48000, 2.0, 2, 7, 20000)));
}

}  // namespace quavern::ui::test
