#pragma once
// Sony ADPCM to Sony ADPCM at the same frequency and channel count without decoding: the blocks
// are copied, regrouped into the output's interleave, their flag bytes set as the writer sets them.
// The copy decodes exactly as the input does, where a re-encode would lose quality for nothing.

#include "quavern/engine/convert_file.h"
#include "quavern/engine/player_state.h"
#include "quavern/formats/user_services.h"

namespace quavern {

// Both descriptors Sony ADPCM, same frequency, same channels.
bool CanCopyAdpcmBlocks(const AudioStreamDesc& in, const AudioStreamDesc& out);

// Copies the input's blocks into the output file, with progress as ConvertFile reports it. Flags:
// with extended flagging the first position carries 4 and stereo blocks 2; the last data position
// carries 1; then come the end blocks and, in stereo, zero blocks up to a whole chunk, as the
// encoder ends a file. An input with a loop (HasLoop, from its flags) keeps every block's flags
// as they are, so the loop stays where it was. An input without audio writes no blocks at all.
bool CopyAdpcmStream(PlayerState& state, UserServices& services, ConversionNotes* notes = nullptr);

}  // namespace quavern
