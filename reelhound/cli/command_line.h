#pragma once
// The command line of reelhound-cli, parsed and checked before any disc access.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace reelhound::cli {

enum class Command { Help, Version, Search, Extract, Range, Info, Ls, Movies, Replace, PssAudio, PssMux, Verify };

struct Options {
    Command command = Command::Help;
    std::string image;
    int method = 1;
    std::optional<std::string> first;
    std::optional<std::string> last;
    std::optional<std::string> list;
    std::optional<std::string> dest;
    std::optional<std::string> log;
    std::vector<std::string> rows;
    bool raw = false;
    bool names = false;  // extract: name files after the disc files holding the streams
    std::optional<std::string> file;  // movies: one extracted program stream instead of an image
    std::vector<std::string> operands;  // replace: the disc path and the new file after the image
    std::optional<std::string> out;     // replace: the copy to write
    bool json = false;  // search, ls, movies: one JSON object per line
    int jobs = 0;       // movies of a folder: images at a time (0: one per core)
    bool inPlace = false;               // replace: write into the image itself
    bool undo = false;                  // replace: put back what an interrupted --in-place changed
    std::optional<int> stream;          // pss-audio: the audio stream to change
    std::optional<std::string> with;    // pss-audio: the new sound, or a PSS with --from-stream
    std::optional<int> fromStream;      // pss-audio: copy this stream's blocks of the PSS --with
    std::optional<std::string> video;   // pss-mux: the video, the sound and the movie whose layout it takes
    std::optional<std::string> audio;
    std::optional<std::string> like;
    std::optional<int64_t> maxSize;     // pss-mux: the largest movie written, in bytes
};

// Empty error text on success.
std::string ParseCommandLine(const std::vector<std::string>& args, Options& options);

}  // namespace reelhound::cli
