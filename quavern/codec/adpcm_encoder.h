#pragma once
// 16-bit PCM to Sony ADPCM. Open loop: the predictor is chosen from the input block alone, then
// the residuals are quantised with the quantisation error fed forward into the next sample.

#include <cstddef>
#include <cstdint>

namespace quavern {

// Which encoder makes the blocks: the written one (the default) or the high-quality one.
enum class AdpcmQuality { Standard, High };

// One channel's histories: a1/a2 the last two clamped input samples of the previous block
// (analysis), q1/q2 the error terms carried from the previous quantised samples. The
// high-quality encoder keeps the decoders' histories instead: d1/d2 ours, i1/i2 the integer one.
struct AdpcmEncoderState {
    double a1 = 0.0;
    double a2 = 0.0;
    double q1 = 0.0;
    double q2 = 0.0;
    double d1 = 0.0;
    double d2 = 0.0;
    int64_t i1 = 0;
    int64_t i2 = 0;
};

// Writer-wide encoder state, set up when an output file is opened.
struct AdpcmEncoder {
    AdpcmEncoderState mono, left, right;
    bool firstBlock = true;      // cleared once the first block was flagged (extended flags only)
    uint8_t flagByte = 0;        // copied into byte 1 of every block made
    bool extendedFlags = true;   // first-block (4) and stereo (2) flags
    uint32_t interleave = 0;     // stereo: bytes of one channel per chunk, a multiple of 16
    AdpcmQuality quality = AdpcmQuality::Standard;
    // A loop to flag, in blocks of one channel (-1: none): 6 (start, repeat) on the first, 3
    // (end, repeat) on the last. blockIndex counts the blocks made so far.
    int64_t loopStartBlock = -1, loopEndBlock = -1, blockIndex = 0;

    void Reset(bool extended, uint32_t interleaveBytes, AdpcmQuality chosen = AdpcmQuality::Standard) {
        *this = AdpcmEncoder{};
        extendedFlags = extended;
        interleave = interleaveBytes;
        quality = chosen;
    }
};

// The shift for a block whose smallest peak residual is peak (0..30720): the largest shift, up to
// 12, whose range still holds the peak. 0x4000 gives 0, 7 gives 11, 6 and below give 12.
int AdpcmShiftForPeak(int peak);

// Encodes 28 samples taken at the given stride (1 mono, 2 for one channel of interleaved stereo)
// into one 16-byte block carrying flagByte.
void EncodeAdpcmBlock(const int16_t* samples, ptrdiff_t stride, AdpcmEncoderState& state,
                      uint8_t flagByte, uint8_t* dest);

// The one call the chunk encoders use: one block with the encoder of the given quality. Flags,
// padding and end blocks are the chunk encoders' work and do not depend on the quality.
void EncodeAdpcmBlockWith(AdpcmQuality quality, const int16_t* samples, ptrdiff_t stride, AdpcmEncoderState& state,
                          uint8_t flagByte, uint8_t* dest);

// pcm: the 28-sample staging buffer, filled bytes of real audio (the rest is zeroed here).
// Writes one block to chunk; returns true when that block is the end block.
bool EncodeMonoChunk(AdpcmEncoder& encoder, int16_t* pcm, size_t filled, uint8_t* chunk);

// pcm: interleave/16 x 28 stereo frames, filled bytes of real audio. Writes 2 x interleave bytes:
// left block j at 16j, right block j at interleave + 16j. True when the chunk holds an end block.
bool EncodeStereoChunk(AdpcmEncoder& encoder, int16_t* pcm, size_t filled, uint8_t* chunk);

}  // namespace quavern
