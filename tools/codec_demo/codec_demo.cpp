// Encodes a few seconds of a generated tone to Sony ADPCM, decodes it back and prints the
// signal-to-noise ratio: a quick look at the codec without any file.

#include <cstdio>

#include "quavern/codec/test/adpcm_test_files.h"
#include "tests/support/signals.h"

int main() {
    const int rate = 44100;
    for (int channels : {1, 2}) {
        auto pcm = testsupport::Tone(440, rate, 3.0, channels);
        auto blocks = quavern::EncodeAdpcmFile(pcm, channels, 0x800, true);
        auto decoded = quavern::DecodeAdpcmFile(blocks, channels, 0x800);
        decoded.resize(pcm.size());
        std::printf("%s 440 Hz tone, 3 s at %d Hz: %zu bytes of PCM -> %zu bytes of ADPCM, SNR %.1f dB\n",
                    channels == 1 ? "mono" : "stereo", rate, pcm.size() * 2, blocks.size(),
                    testsupport::SnrDb(pcm, decoded));
    }
    return 0;
}
