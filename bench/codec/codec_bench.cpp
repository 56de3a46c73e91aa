// Throughput of the ADPCM codec, counted in bytes of PCM (decoder output, encoder input).
//   build/native/bin/codec_bench

#include <benchmark/benchmark.h>

#include <vector>

#include "quavern/codec/adpcm_decoder.h"
#include "quavern/codec/adpcm_encoder.h"
#include "tests/support/signals.h"

namespace {

using namespace quavern;

// Bytes of ADPCM each channel holds in a stereo chunk: 0x800 / 16 = 128 blocks. A whole chunk is
// then 4096 bytes and decodes to 128 * 112 = 14336 bytes of PCM.
constexpr uint32_t kInterleave = 0x800;

// Encodes a sweep once, outside the timed loops, to give the decoders their input. pcmBytes
// receives the PCM size of the chunks really encoded, and the callers size their output buffers
// from it.
std::vector<uint8_t> EncodedMusic(int channels, size_t* pcmBytes) {
    auto pcm = testsupport::Sweep(40, 15000, 44100, 4.0, channels);
    AdpcmEncoder encoder;
    encoder.Reset(true, kInterleave);
    // In bytes, not samples. A mono chunk is one block, 28 samples of 2 bytes = 56; a stereo block
    // pair covers 28 frames of 4 bytes = 112.
    const size_t chunkPcm = channels == 1 ? 56 : kInterleave / 16 * 112;
    const size_t chunkBytes = channels == 1 ? 16 : 2 * kInterleave;
    std::vector<uint8_t> out;
    std::vector<uint8_t> chunk(chunkBytes);
    // Rounds down, so a tail shorter than a chunk is dropped and the encoder gets full chunks
    // only.
    size_t whole = pcm.size() * 2 / chunkPcm;
    for (size_t i = 0; i < whole; ++i) {
        // i * chunkPcm is a byte offset; the division by 2 turns it into an offset in 16-bit
        // samples.
        if (channels == 1) EncodeMonoChunk(encoder, pcm.data() + i * chunkPcm / 2, chunkPcm, chunk.data());
        else EncodeStereoChunk(encoder, pcm.data() + i * chunkPcm / 2, chunkPcm, chunk.data());
        out.insert(out.end(), chunk.begin(), chunk.end());
    }
    *pcmBytes = whole * chunkPcm;
    return out;
}

void BM_DecodeMonoBlocks(benchmark::State& state) {
    size_t pcmBytes;
    auto blocks = EncodedMusic(1, &pcmBytes);
    std::vector<int16_t> out(pcmBytes / 2);
    for (auto _ : state) {
        // A new decoder for each iteration, so a pass does not start from the history the last one
        // left.
        AdpcmDecoder decoder;
        int16_t* dest = out.data();
        // 16 bytes in, 28 samples out. out holds 28 samples for each block, so dest ends exactly
        // at its end.
        for (size_t at = 0; at < blocks.size(); at += 16, dest += 28) DecodeMonoChunk(decoder, blocks.data() + at, dest);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * pcmBytes));
}
BENCHMARK(BM_DecodeMonoBlocks);

void BM_DecodeStereoChunks(benchmark::State& state) {
    size_t pcmBytes;
    auto blocks = EncodedMusic(2, &pcmBytes);
    std::vector<int16_t> out(pcmBytes / 2);
    // Samples of both channels together: 128 * 56 = 7168 per chunk, half of its 14336 bytes.
    const size_t perChunk = kInterleave / 16 * 56;
    for (auto _ : state) {
        AdpcmDecoder decoder;
        int16_t* dest = out.data();
        for (size_t at = 0; at < blocks.size(); at += 2 * kInterleave, dest += perChunk)
            DecodeStereoChunk(decoder, blocks.data() + at, kInterleave, dest);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * pcmBytes));
}
BENCHMARK(BM_DecodeStereoChunks);

// Arguments: channels, and the encoder (0 the written one, 1 the high-quality one).
void BM_Encode(benchmark::State& state) {
    const int channels = static_cast<int>(state.range(0));
    const AdpcmQuality quality = state.range(1) ? AdpcmQuality::High : AdpcmQuality::Standard;
    auto pcm = testsupport::Sweep(40, 15000, 44100, 2.0, channels);
    const size_t chunkPcm = channels == 1 ? 56 : kInterleave / 16 * 112;
    const size_t whole = pcm.size() * 2 / chunkPcm;
    std::vector<int16_t> staging(chunkPcm / 2);
    std::vector<uint8_t> chunk(channels == 1 ? 16 : 2 * kInterleave);
    for (auto _ : state) {
        AdpcmEncoder encoder;
        encoder.Reset(true, kInterleave, quality);
        for (size_t i = 0; i < whole; ++i) {
            // The encoder works on this copy, so pcm stays the same for every iteration. The copy
            // is part of the measured time.
            std::copy_n(pcm.data() + i * chunkPcm / 2, chunkPcm / 2, staging.data());
            if (channels == 1) EncodeMonoChunk(encoder, staging.data(), chunkPcm, chunk.data());
            else EncodeStereoChunk(encoder, staging.data(), chunkPcm, chunk.data());
        }
        benchmark::DoNotOptimize(chunk.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * whole * chunkPcm));
}
// Four runs: mono and stereo, each with both encoders.
BENCHMARK(BM_Encode)->ArgsProduct({{1, 2}, {0, 1}})->ArgNames({"channels", "high"});

// The high-quality encoder on the kinds of sound it finds hardest and easiest: white noise at
// -18 dBFS and a full-scale square (mono).
void BM_EncodeHighQualitySignals(benchmark::State& state) {
    const bool noise = state.range(0) == 0;
    // 4125 is 32768 * 10^(-18/20), the level that -18 dBFS stands for.
    auto pcm = noise ? testsupport::Noise(44100, 2.0, 1, 5, 4125 * 1.7) : testsupport::Square(441, 44100, 2.0);
    // One mono block takes 28 samples, which is the 56 bytes passed below.
    const size_t whole = pcm.size() / 28;
    uint8_t block[16];
    for (auto _ : state) {
        AdpcmEncoder encoder;
        encoder.Reset(true, 0, AdpcmQuality::High);
        for (size_t i = 0; i < whole; ++i) EncodeMonoChunk(encoder, pcm.data() + 28 * i, 56, block);
        benchmark::DoNotOptimize(block);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * whole * 56));
}
BENCHMARK(BM_EncodeHighQualitySignals)->Arg(0)->Arg(1)->ArgName("square");

}  // namespace

BENCHMARK_MAIN();
