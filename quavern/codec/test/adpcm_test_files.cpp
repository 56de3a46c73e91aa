/*
 * Turns whole PCM buffers into ADPCM chunk streams and back by driving the codec's chunk functions
 * in a loop. One encoder or decoder lives for the whole call and carries its state from chunk to
 * chunk, so a stream has to be handled from its start and in order. Both directions derive the
 * same chunk sizes from the channel count and interleave, which therefore have to match between
 * the two calls.
 */
#include "quavern/codec/test/adpcm_test_files.h"

#include <algorithm>
#include <cstring>

#include "quavern/codec/adpcm_decoder.h"
#include "quavern/codec/adpcm_encoder.h"

namespace quavern {

std::vector<uint8_t> EncodeAdpcmFile(const std::vector<int16_t>& pcm, int channels, uint32_t interleave,
                                     bool extendedFlags, AdpcmQuality quality) {
    AdpcmEncoder encoder;
    encoder.Reset(extendedFlags, interleave, quality);
    std::vector<uint8_t> out;
    // Mono works in blocks of 16 bytes for 56 PCM bytes. A stereo chunk holds one interleave per
    // side: 0x20 takes 224 PCM bytes and gives 64.
    const size_t chunkPcmBytes = channels == 1 ? 56 : interleave / 16 * 112;
    const size_t chunkBytes = channels == 1 ? 16 : 2 * interleave;
    std::vector<int16_t> staging(chunkPcmBytes / 2);
    std::vector<uint8_t> chunk(chunkBytes);
    size_t offset = 0;
    const size_t total = pcm.size() * 2;
    for (;;) {
        const size_t filled = std::min(chunkPcmBytes, total - offset);
        // Staging still holds the previous chunk, so it is cleared to leave silence behind a short
        // last read.
        std::fill(staging.begin(), staging.end(), int16_t{0});
        std::memcpy(staging.data(), reinterpret_cast<const uint8_t*>(pcm.data()) + offset, filled);
        offset += filled;
        bool end = channels == 1 ? EncodeMonoChunk(encoder, staging.data(), filled, chunk.data())
                                 : EncodeStereoChunk(encoder, staging.data(), filled, chunk.data());
        out.insert(out.end(), chunk.begin(), chunk.end());
        // The encoder decides where the stream ends; once the PCM is used up, rounds go on with
        // filled = 0 until it says so.
        if (end) break;
    }
    return out;
}

std::vector<int16_t> DecodeAdpcmFile(const std::vector<uint8_t>& blocks, int channels, uint32_t interleave) {
    AdpcmDecoder decoder;
    std::vector<int16_t> out;
    const size_t chunkBytes = channels == 1 ? 16 : 2 * interleave;
    const size_t fullOutput = channels == 1 ? 56 : interleave / 16 * 112;
    std::vector<int16_t> buffer(fullOutput / 2);
    for (size_t at = 0; at + chunkBytes <= blocks.size(); at += chunkBytes) {
        size_t got = channels == 1 ? DecodeMonoChunk(decoder, blocks.data() + at, buffer.data())
                                   : DecodeStereoChunk(decoder, blocks.data() + at, interleave, buffer.data());
        out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<ptrdiff_t>(got / 2));
        if (got < fullOutput) break;
    }
    return out;
}

}  // namespace quavern
