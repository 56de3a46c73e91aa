#pragma once
// Loop points of Sony ADPCM audio, kept in the blocks' flag bytes: bit 2 marks the block where a
// loop starts, bits 0 and 1 together (loop end, repeat) the block that jumps back to it. Flag 7
// is the end block that stops playback, not a loop. A loop end without a start loops from the
// first block, as the sound chip does.

#include <cstdint>

#include "quavern/formats/audio_stream_desc.h"
#include "quavern/formats/read_status.h"

namespace quavern {

inline constexpr uint8_t kFlagLoopEnd = 1;
inline constexpr uint8_t kFlagRepeat = 2;
inline constexpr uint8_t kFlagLoopStart = 4;

// Follows the flags block by block (one channel's, or the left one's in stereo).
class AdpcmLoopScan {
public:
    // False once the loop end has been met: later blocks do not matter.
    bool Next(uint8_t flag) {
        if (flag != 7) {
            if (flag & kFlagLoopStart) startBlock_ = block_;
            if ((flag & (kFlagLoopEnd | kFlagRepeat)) == (kFlagLoopEnd | kFlagRepeat)) {
                endBlock_ = block_;
                return false;
            }
        }
        ++block_;
        return true;
    }
    bool Found() const { return endBlock_ >= 0; }
    int64_t StartSample() const { return startBlock_ < 0 ? 0 : startBlock_ * 28; }
    int64_t EndSample() const { return (endBlock_ + 1) * 28; }

private:
    int64_t block_ = 0, startBlock_ = -1, endBlock_ = -1;
};

// Reads the blocks of an ADPCM input (any ADPCM format the reader takes) and sets its loopStart
// and loopEnd from their flags; leaves them as they are when no loop is flagged. Reading fails
// as the reader does.
ReadStatus FindAdpcmLoop(AudioStreamDesc& in);

// The blocks (one channel's numbering) a loop of samples lands on: start rounded down to its
// block, the last looped sample's block for the end.
inline int64_t LoopStartBlock(const AudioStreamDesc& d) { return d.loopStart / 28; }
inline int64_t LoopEndBlock(const AudioStreamDesc& d) { return (d.loopEnd - 1) / 28; }

}  // namespace quavern
