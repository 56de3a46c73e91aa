#pragma once
// One extracted program stream (.mpg/.pss) turned into a Matroska movie that common players play:
// the MPEG video and MPEG audio copied with their timestamps, every Sony ADPCM/PCM stream of private
// stream 1 decoded by Quavern's PSS reader and stored as FLAC on the same clock.

#include <cstdint>
#include <string>
#include <vector>

namespace reelhound::movies {

struct MovieInfo {
    double durationSeconds = 0.0;  // from the earliest to the latest end of any stream
    int64_t videoBytes = 0;        // bytes of the copied video elementary stream
    int audioStreams = 0;          // MPEG audio copied plus Sony audio decoded
    std::vector<std::string> audio;  // one short description per audio stream ("PSS 0: 48000 Hz 2 ch")
    // Audio streams the movie goes without, each with why ("Sony audio stream 0: ..."); the
    // movie still has its video and the other streams.
    std::vector<std::string> leftOut;
    std::vector<std::string> warnings;  // what was read otherwise than the stream declared
};

struct MovieResult {
    bool ok = false;
    std::string error;  // set when ok is false
    MovieInfo info;
    // Written, but without some of its audio.
    bool Partly() const { return ok && !info.leftOut.empty(); }
};

// The sample rates Sony audio is taken at: what FLAC players take, and no absurd header value.
inline constexpr int kLowestSonyRate = 4000;
inline constexpr int kHighestSonyRate = 192000;

// Writes mkvPath + ".part" and renames it to mkvPath only when the movie is complete; on failure
// nothing is left under either name. The input file is only read.
MovieResult WriteMovie(const std::string& programStreamPath, const std::string& mkvPath);

// The first PTS (90 kHz) of every Sony audio stream's private-stream-1 packets, by stream number;
// -1 for numbers without one. Exposed for tests.
std::vector<int64_t> FirstSonyAudioPts(const std::string& programStreamPath);

}  // namespace reelhound::movies
