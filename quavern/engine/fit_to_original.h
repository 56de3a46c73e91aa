#pragma once
// A new sound made to take the place of one a game shipped: encoded in the original's format,
// frequency, channel count and interleave, to exactly its sample count, with its header bytes and
// the flag byte of every ADPCM block (the loop points) kept. The result has the original's size.

#include <cstdint>
#include <string>
#include <vector>

#include "quavern/engine/player_state.h"
#include "quavern/formats/audio_stream_desc.h"
#include "quavern/formats/player_settings.h"
#include "quavern/formats/user_services.h"

namespace quavern {

struct FitNotes {
    int64_t targetFrames = 0;  // sample frames of the original
    int64_t newFrames = 0;     // of the new sound at the original's frequency
    int32_t frequency = 0;
};

// The new sound converted to shape's frequency and channel count, cut or padded with silence to
// the frames data's whole runs hold, encoded over data in shape's layout (each ADPCM block keeps
// the flag byte it had); bytes after the last whole run become silence. Messages through services.
bool FitAudioInto(const AudioStreamDesc& shape, const AudioStreamDesc& newInput, const PlayerSettings& settings,
                  UserServices& services, std::vector<uint8_t>& data, FitNotes& notes);

// The whole new sound in shape's form: converted, encoded into as many whole runs as hold all
// its frames (the last run padded with silence), every ADPCM flag byte 0.
bool EncodeSoundLike(const AudioStreamDesc& shape, const AudioStreamDesc& newInput, const PlayerSettings& settings,
                     UserServices& services, std::vector<uint8_t>& data, FitNotes& notes);

// "" when original (an identified input) can be matched, else why not.
std::string FitProblem(const AudioStreamDesc& original);

// Writes outPath (beside it first, renamed when complete) from newInput (an identified input)
// shaped as original. On false the reason has been shown through services and no outPath is left.
bool FitToOriginal(const AudioStreamDesc& original, const AudioStreamDesc& newInput, const std::string& outPath,
                   const PlayerSettings& settings, UserServices& services, FitNotes& notes);

}  // namespace quavern
