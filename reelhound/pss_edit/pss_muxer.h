#pragma once
// A new movie for an old slot: a video elementary stream and a sound muxed in the original PSS's
// layout. Packs of the original's size, each holding one packet (video, or Sony audio in private
// stream 1 with the original's sub-stream header, PES header length and SS2 header kind), the
// original's system header in the first pack, audio and video packets in the order of their
// times, time stamps on the clock of the video's frame rate and the system clock reference on
// the muxing rate.

#include <cstdint>
#include <string>

#include "quavern/formats/audio_stream_desc.h"

namespace reelhound::pss {

struct MuxRequest {
    std::string video;  // MPEG video elementary stream or program stream
    std::string audio;  // any sound Quavern reads
    std::string like;   // the original PSS
    std::string out;
    int64_t maxSize = -1;  // bytes; negative: the original's size
};

struct MuxResult {
    bool ok = false;
    std::string error;                 // nothing is written then
    quavern::AudioStreamDesc shape{};  // of the audio stream written
    int audioStream = 0;
    int64_t packSize = 0;
    int64_t videoPacks = 0, audioPacks = 0;
    int64_t size = 0, maxSize = 0;
    int64_t videoBytes = 0, audioBytes = 0;
    double seconds = 0.0;  // of the video
};

MuxResult MuxMovie(const MuxRequest& request);

}  // namespace reelhound::pss
