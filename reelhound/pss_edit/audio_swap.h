#pragma once
// A PSS movie with one audio stream's sound replaced and nothing else changed: the new sound is
// converted to the stream's frequency and channel count, encoded in its own form (Sony ADPCM with
// the high-quality encoder, or PCM) and laid into the same packets in the same amounts, each
// ADPCM block keeping its flag byte. Or, from another PSS stream of the same shape, its ADPCM
// blocks are copied as they are (a stream of another shape is decoded and encoded). Shorter
// sound is padded with silence, longer is cut.

#include <cstdint>
#include <string>

#include "quavern/formats/audio_stream_desc.h"

namespace reelhound::pss {

struct AudioSwapRequest {
    std::string movie;    // the PSS read
    int stream = 0;       // the number of its audio stream to change
    std::string with;     // the new sound: any file Quavern reads, or a PSS with fromStream
    int fromStream = -1;  // 0 and up: copy the blocks of this stream of the PSS `with`
    std::string out;      // the movie to write; never one of the inputs
};

struct AudioSwapResult {
    bool ok = false;
    std::string error;                 // why nothing was written
    quavern::AudioStreamDesc shape{};  // of the stream changed
    int64_t packets = 0;               // its packets
    int64_t audioBytes = 0;            // its payload bytes after the SS2 header
    int64_t streamFrames = 0;          // sample frames those bytes hold
    int64_t newFrames = 0;             // of the new sound at the stream's frequency
    bool copiedBlocks = false;         // ADPCM blocks copied, not encoded
};

AudioSwapResult SwapAudio(const AudioSwapRequest& request);

}  // namespace reelhound::pss
