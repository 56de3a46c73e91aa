#pragma once
// Sony ADPCM to 16-bit PCM. The history is kept unrounded and unclamped in double precision; the
// output is the rounded value clamped to -32768..32767, so an overshoot past full scale saturates
// instead of wrapping, and streams that never overshoot decode exactly as without the clamp.

#include <cstddef>
#include <cstdint>

namespace quavern {

// History of one channel: the last two unrounded decoded values.
struct AdpcmDecoderState {
    double s1 = 0.0;
    double s2 = 0.0;
};

// The three channel histories of an input stream; zeroed whenever the stream is opened.
struct AdpcmDecoder {
    AdpcmDecoderState mono, left, right;
    void Reset() { *this = AdpcmDecoder{}; }
};

// Decodes one block into out[0], out[stride], ... out[27 * stride]. Returns false, writing nothing
// and keeping the history, when the block is an end block (flag byte 7).
// Filter indices above 4 are not defined by the format; they decode without prediction, as filter 0.
bool DecodeAdpcmBlock(const uint8_t* block, AdpcmDecoderState& state, int16_t* out, ptrdiff_t stride);

// One mono block: returns 56 (bytes of PCM written) or 0 for an end block.
size_t DecodeMonoChunk(AdpcmDecoder& decoder, const uint8_t* chunk, int16_t* out);

// A stereo chunk of 2 x interleave bytes (interleave/16 left blocks, then as many right blocks)
// into interleave/16 x 28 interleaved frames. Returns the counted bytes: 56 for every block of a
// channel before that channel's first end block in the chunk.
size_t DecodeStereoChunk(AdpcmDecoder& decoder, const uint8_t* chunk, uint32_t interleave, int16_t* out);

}  // namespace quavern
