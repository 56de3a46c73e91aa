// Encoding speed of the ADPCM encoders on files of 16-bit little-endian mono PCM, in megabytes of
// input PCM per second of this process's processor time (a loaded machine slows the wall clock
// more than this).
//
//     encode_speed [--standard] FILE.raw...
//
// Each file is encoded in memory, block by block as the file writers do, again and again for at
// least half a second; one line per file: its name and the rate (MB = 10^6 bytes).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <vector>

#include "media/byte_order.h"
#include "quavern/codec/adpcm_block.h"
#include "quavern/codec/adpcm_encoder.h"

namespace {

double ProcessSeconds() {
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace quavern;
    AdpcmQuality quality = AdpcmQuality::High;
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "--standard") == 0) {
        quality = AdpcmQuality::Standard;
        first = 2;
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: encode_speed [--standard] FILE.raw...\n");
        return 2;
    }
    for (int a = first; a < argc; ++a) {
        std::ifstream file(argv[a], std::ios::binary);
        std::vector<char> bytes{std::istreambuf_iterator<char>(file), {}};
        if (!file.eof() && !file) {
            std::fprintf(stderr, "cannot read %s\n", argv[a]);
            return 1;
        }
        const size_t blocks = bytes.size() / kPcmBytesPerBlock;
        if (blocks == 0) {
            std::fprintf(stderr, "%s holds less than one block of PCM\n", argv[a]);
            return 1;
        }
        std::vector<int16_t> pcm(blocks * kSamplesPerBlock);
        for (size_t i = 0; i < pcm.size(); ++i)
            pcm[i] = static_cast<int16_t>(media::GetLe16(reinterpret_cast<const uint8_t*>(bytes.data()) + 2 * i));
        int16_t staging[kSamplesPerBlock];
        uint8_t block[kAdpcmBlockSize];
        unsigned sink = 0;
        size_t passes = 0;
        const double begin = ProcessSeconds();
        double spent = 0;
        do {
            AdpcmEncoder encoder;
            encoder.Reset(true, 0, quality);
            for (size_t b = 0; b < blocks; ++b) {
                std::memcpy(staging, pcm.data() + b * kSamplesPerBlock, sizeof staging);
                EncodeMonoChunk(encoder, staging, kPcmBytesPerBlock, block);
                sink += block[0];
            }
            ++passes;
            spent = ProcessSeconds() - begin;
        } while (spent < 0.5);
        std::printf("%s %.1f\n", argv[a], static_cast<double>(passes * blocks * kPcmBytesPerBlock) / spent / 1e6);
        if (sink == 0xFFFFFFFFu) std::printf("\n");  // keeps the work from being optimised away
    }
    return 0;
}
