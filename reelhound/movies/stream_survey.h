#pragma once
// One walk over a program stream for what FFmpeg's demuxer does not tell about the audio of
// private stream 1: per Sony audio stream where its packets are, how many payload bytes it
// holds and the first time stamp with the bytes that came before it; and the AC-3 sub-streams.
// Pure: it reads through a callback and knows neither FFmpeg nor Quavern.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "media/program_stream.h"

namespace reelhound::movies {

inline constexpr int64_t kNoTime = -1;

struct SubStream {
    bool seen = false;
    uint8_t type = 0;              // Sony's type byte (0xA0, 0xA1, 0x90) or the AC-3 id (0x80..0x87)
    int64_t firstPts = kNoTime;    // 90 kHz, of the first packet that has one
    int64_t bytesBeforePts = 0;    // payload bytes (after the sub-stream header) before that packet
    int64_t payloadBytes = 0;      // all payload bytes after the sub-stream headers
    int64_t firstPayload = -1;     // file offset of the first packet's payload after its sub-stream header
    int64_t firstPayloadSize = 0;
    int packets = 0;
};

// A stream joined after a program end code (a file that runs into the next one): its Sony
// audio streams open with headers of their own. Quavern's reader, like the game, stops at an end
// code, so each of these is read from its own first packet.
struct JoinedPart {
    int64_t start = 0;                // file offset of the first unit after the end code
    std::map<int, SubStream> sony;    // by Sony stream number; only those the part holds
};

struct StreamSurvey {
    std::array<SubStream, 256> sony;  // by Sony stream number, up to the first program end code
    std::array<SubStream, 8> ac3;     // by AC-3 sub-stream id - 0x80
    std::vector<JoinedPart> joined;   // in file order; only parts with Sony audio
    bool readFailed = false;
};

// Walks units from the start to bytes that start no unit (what follows is not trusted, as for
// Quavern's reader); Sony audio past a program end code goes to the joined part it opens.
StreamSurvey SurveyProgramStream(const media::mpeg::ProgramStreamWalker::ReadAt& read, int64_t size);

// The audio's first time stamp when its first packets carry none: the first stamp of the
// stream less the time of the audio bytes before it (ADPCM: 16 bytes give 28 samples per
// channel; PCM: 2 bytes a sample). headerBytes of the first payload are no audio.
int64_t AudioStartPts(const SubStream& stream, int64_t headerBytes, bool adpcm, int channels, int rate);

}  // namespace reelhound::movies
