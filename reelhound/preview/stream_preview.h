#pragma once
// A preview of one MPEG program stream: its first picture and a line of facts (duration,
// resolution, audio kind). It reads through a callback only as far as the first picture needs
// (at most kHeadCap bytes), then the last kTailBytes for the last video time stamp.

#include <cstdint>
#include <string>

#include "media/program_stream.h"
#include "reelhound/preview/picture_fit.h"

namespace reelhound::preview {

inline constexpr int64_t kHeadCap = 4 << 20;
inline constexpr int64_t kTailBytes = 256 << 10;
// Once the picture is out, the walk goes on this far for the first packets of the audio.
inline constexpr int64_t kAudioLookAhead = 256 << 10;

struct AudioKind {
    enum class Kind { None, SonyAdpcm, SonyPcm, MpegAudio, Ac3 } kind = Kind::None;
    int channels = 0;  // 0 when not known
    int rate = 0;      // Hz; 0 when not known
    int otherStreams = 0;  // audio streams besides the first one described
};

struct StreamPreview {
    bool ok = false;
    std::string problem;  // set when ok is false: what the area shows instead of a picture
    YuvPicture picture;
    double seconds = -1.0;  // -1 when the stamps do not tell
    AudioKind audio;
    int64_t bytesRead = 0;  // of the stream, head and tail together
};

// Reads the stream of length bytes through read (offsets from the stream's first byte).
StreamPreview MakePreview(const media::mpeg::ProgramStreamWalker::ReadAt& read, int64_t length);

// "0:12.5", "1:02:03.0"; msg::kUnknownDuration for a negative duration.
std::string DurationText(double seconds);
// "Sony ADPCM stereo 48 kHz", "MPEG audio mono 22.05 kHz", "no audio"; " (+1 more)" for others.
std::string AudioText(const AudioKind& audio);
// "0:12.5  640x448  Sony ADPCM stereo 48 kHz"
std::string FactsLine(const StreamPreview& preview);

}  // namespace reelhound::preview
