#pragma once
// pss-audio on a movie inside a disc image in one step: the movie copied out beside OUT, its
// audio swapped, and the image written as replace writes it with the changed movie in the
// movie's own sectors. The movie keeps its size, so it always fits.

#include <string>

#include "reelhound/pss_edit/audio_swap.h"
#include "reelhound/replace/replace_job.h"

namespace reelhound::pss {

struct DiscAudioSwapResult {
    AudioSwapResult swap;
    replace::ReplaceResult replaced;
    std::string error;  // of either step; no output is left then
    bool ok = false;
};

// request.movie is the disc path of the movie on image; request.out the image to write.
DiscAudioSwapResult SwapAudioOnDisc(const std::string& image, const AudioSwapRequest& request);

}  // namespace reelhound::pss
