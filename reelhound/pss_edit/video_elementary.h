#pragma once
// An MPEG-1/2 video elementary stream for muxing, taken as it is or out of a program stream (the
// payloads of its first video stream), with its pictures in decode order and their times.

#include <cstdint>
#include <string>
#include <vector>

namespace reelhound::pss {

struct VideoPicture {
    int64_t offset = 0;  // of its picture start code in the elementary stream
    int64_t dts = 0;     // decode and presentation times, 90 kHz, from the first picture's decode
    int64_t pts = 0;
};

struct VideoStream {
    std::vector<uint8_t> bytes;
    std::vector<VideoPicture> pictures;
    int64_t frameTicks = 0;  // 90 kHz ticks per picture, rounded
    double seconds = 0.0;    // pictures times their duration
};

// False and a message when path holds no MPEG video with a sequence header and pictures.
bool ReadVideoStream(const std::string& path, VideoStream& video, std::string& error);

}  // namespace reelhound::pss
