/*
 * Swaps the audio of a movie that lies inside a disc image by chaining three steps: the movie is
 * copied out, SwapAudio changes the copy, and ReplaceFile writes a new image with the result. Each
 * working file is removed as soon as the step that reads it has returned, whether or not that step
 * succeeded.
 */
#include "reelhound/pss_edit/disc_audio_swap.h"

#include "platform/system.h"
#include "reelhound/replace/disc_file_copy.h"

namespace reelhound::pss {

DiscAudioSwapResult SwapAudioOnDisc(const std::string& image, const AudioSwapRequest& request) {
    DiscAudioSwapResult result;
    // request.movie is a path on the disc, not a file of the system, so it is not compared.
    if (platform::SameFile(request.out, image) || platform::SameFile(request.out, request.with)) {
        result.error = "the output would overwrite an input: " + request.out;
        return result;
    }
    // Both working files beside the output, where there is room for the image too.
    const std::string movie = request.out + ".movie.pss", changed = request.out + ".changed.pss";
    uint64_t size = 0;
    if (!replace::CopyDiscFile(image, request.movie, movie, size, result.error)) return result;
    AudioSwapRequest swap = request;
    swap.movie = movie;
    swap.out = changed;
    result.swap = SwapAudio(swap);
    platform::RemoveFile(movie);
    if (!result.swap.ok) {
        // Named as the user knows it, not by the working copy.
        result.error = result.swap.error;
        for (size_t at = result.error.find(movie); at != std::string::npos; at = result.error.find(movie, at)) {
            result.error.replace(at, movie.size(), request.movie);
            // Moves past the inserted text, so a disc path that itself contained the working name
            // would not be replaced again without end.
            at += request.movie.size();
        }
        return result;
    }
    result.replaced = replace::ReplaceFile({image, request.movie, changed, request.out});
    platform::RemoveFile(changed);
    result.error = result.replaced.error;
    result.ok = result.replaced.ok;
    return result;
}

}  // namespace reelhound::pss
